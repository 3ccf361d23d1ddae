'use strict';
// Two orvex instances with GNU Go play a whole 9x9 game through the simulator, end it with the
// forced count, go back to the lobby and start a second game.

const test = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');

const ACCOUNTS = {alpha: 'alpha-pw', beta: 'beta-pw'};

test('two engines play a game to its count, then start another', async (t) => {
  await h.runScenario(t, 'full_game', async (run) => {
    // Numbers come as numbers or as numeric text, as the platform may send them.
    await run.startSimulator(ACCOUNTS, ['--mixed-forms']);
    for (const [account, password] of Object.entries(ACCOUNTS)) {
      run.startOrvex({account, password});
    }

    const first = await run.game((g) => g.status === 3, 'first game to end', 180);
    run.note(`game ${first.room}: ${first.handsCount} moves, ${first.result.resultDesc}`);
    const score = await h.checkCountedGame(first);
    run.note(`forced count: cn ${score.cn}`);

    const second = await run.game(
        (g) => g.room !== first.room && g.status === 2 && g.handsCount > 0, 'second game', 60);
    assert.deepEqual(h.playerNames(second).sort(), h.playerNames(first).sort());
    for (const name of Object.keys(ACCOUNTS)) await h.checkBackToLobby(name, first.room);
    await h.checkNoRefusals(Object.keys(ACCOUNTS));
    run.note(`game ${second.room} started with ${second.handsCount} move(s) played`);
  });
});
