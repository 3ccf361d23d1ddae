'use strict';
// SIGTERM and SIGINT drain orvex: in the lobby it ends at once; during a game it plays the game to
// its end, then ends with status 0 and its engine reaped; a second request ends it at once.

const test = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');

const ACCOUNTS = {alpha: 'alpha-pw', beta: 'beta-pw'};

/** The GNU Go process orvex started. */
function enginePid(orvex) {
  const engines = h.childProcesses(orvex.pid).filter((p) => p.command === 'gnugo');
  assert.equal(engines.length, 1, `orvex runs ${engines.length} engines`);
  return engines[0].pid;
}

async function matchCount(who) {
  return h.received(await h.admin.events(who), 'match').length;
}

/** Starts the two players and waits for their game to be under way. */
async function gameUnderWay(run) {
  const players = Object.entries(ACCOUNTS).map(([account, password]) =>
    run.startOrvex({account, password}));
  const game = await run.game((g) => g.status === 2 && g.handsCount >= 2, 'a game under way', 90);
  return {players, game};
}

test('a stop in the lobby ends orvex at once, without another "match"', async (t) => {
  await h.runScenario(t, 'stop_in_lobby', async (run) => {
    await run.startSimulator({alpha: ACCOUNTS.alpha});
    const alpha = run.startOrvex({account: 'alpha', password: ACCOUNTS.alpha});
    await run.until(async () => await matchCount('alpha') > 0, 'a "match" from alpha', 60);
    const engine = enginePid(alpha);
    alpha.mustRun = false;
    const matches = await matchCount('alpha');
    alpha.signal('SIGTERM');
    const exit = await alpha.exitWithin(1000);
    assert.ok(exit, 'orvex still runs 1 s after SIGTERM in the lobby');
    assert.equal(exit.code, 0);
    assert.equal(h.processExists(engine), false, 'the engine outlived orvex');
    assert.equal(await matchCount('alpha'), matches, 'a "match" after SIGTERM');
    run.note(`ended ${exit.ms} ms after SIGTERM`);
  });
});

test('a stop during a game lets the game end, then ends orvex with its engine', async (t) => {
  await h.runScenario(t, 'stop_after_game', async (run) => {
    await run.startSimulator(ACCOUNTS);
    const {players: [alpha], game} = await gameUnderWay(run);
    const engine = enginePid(alpha);
    alpha.mustRun = false;
    alpha.signal('SIGTERM');
    const ended = await run.game((g) => g.room === game.room && g.status === 3, 'the game to end',
                                 180);
    await h.checkCountedGame(ended);
    await h.checkNoRefusals(Object.keys(ACCOUNTS));
    const exit = await alpha.exitWithin(10000);
    assert.ok(exit, 'orvex still runs 10 s after its game ended');
    assert.equal(exit.code, 0);
    assert.equal(h.processExists(engine), false, 'the engine outlived orvex');
    const games = (await h.admin.games()).filter((g) => h.playerNames(g).includes('alpha'));
    assert.deepEqual(games.map((g) => g.room), [game.room], 'alpha started another game');
    run.note(`game ${ended.room}: ${ended.handsCount} moves after SIGTERM at move ${game.handsCount}`);
  });
});

for (const signal of ['SIGTERM', 'SIGINT']) {
  test(`a second ${signal} during a game ends orvex at once`, async (t) => {
    await h.runScenario(t, `stop_twice_${signal}`, async (run) => {
      await run.startSimulator(ACCOUNTS);
      const {players: [alpha], game} = await gameUnderWay(run);
      const engine = enginePid(alpha);
      alpha.mustRun = false;
      alpha.signal(signal);
      await run.until(() => alpha.stderr().includes('stopping once the game in progress is over'),
                      'the drain to begin', 10);
      alpha.signal(signal);
      const exit = await alpha.exitWithin(3000);
      assert.ok(exit, `orvex still runs 3 s after the second ${signal}`);
      assert.equal(exit.code, 0);
      assert.equal(h.processExists(engine), false, 'the engine outlived orvex');
      assert.match(alpha.stderr(), new RegExp(`game in room ${game.room}, which is abandoned`));
      run.note(`ended ${exit.ms} ms after the second ${signal}`);
    });
  });
}
