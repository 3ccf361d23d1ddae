'use strict';
// GNU Go is killed in the middle of a game: orvex reaps it, starts a new engine, replays the game
// into it and plays on to the count.

const test = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');

const ACCOUNTS = {epsilon: 'epsilon-pw', zeta: 'zeta-pw'};
const KILL_AFTER_MOVES = 10;

/** The engine processes orvex started: its GNU Go children, with their states. */
function engineChildren(pid) {
  return h.childProcesses(pid).filter((child) => child.command === 'gnugo');
}

test('an engine killed mid-game is restarted and the game goes on', async (t) => {
  await h.runScenario(t, 'engine_restart', async (run) => {
    await run.startSimulator(ACCOUNTS);
    const players = Object.fromEntries(Object.entries(ACCOUNTS).map(
        ([account, password]) => [account, run.startOrvex({account, password})]));

    const playing = await run.game((g) => g.status === 2 && g.handsCount >= KILL_AFTER_MOVES,
                                   `${KILL_AFTER_MOVES} moves`, 90);
    const victim = playing.white.name;
    const orvex = players[victim];
    const [engine] = engineChildren(orvex.pid);
    assert.ok(engine, `no GNU Go child of ${victim}`);
    process.kill(engine.pid, 'SIGKILL');
    run.note(`killed ${victim}'s engine (pid ${engine.pid}) after move ${playing.handsCount}`);

    const game = await run.game((g) => g.room === playing.room && g.status === 3, 'end of the game',
                                150);
    run.note(`game ${game.room}: ${game.handsCount} moves, ${game.result.resultDesc}`);
    assert.ok(game.handsCount > playing.handsCount + 2, 'the game went on after the kill');
    assert.match(orvex.stderr(), /the engine has ended; restarting it/);
    // A new engine that did not know the position would soon answer with occupied points.
    assert.doesNotMatch(orvex.stderr(), /not a playable move/);
    const engines = engineChildren(orvex.pid);
    assert.equal(engines.length, 1, `engines of ${victim}: ${JSON.stringify(engines)}`);
    assert.notEqual(engines[0].pid, engine.pid);
    assert.notEqual(engines[0].state, 'Z', 'the new engine is running');
    await h.checkCountedGame(game);
    await h.checkNoRefusals(Object.keys(ACCOUNTS));
  });
});
