'use strict';
// Engines that stop answering, against the simulator's running clocks: one that hangs once is
// replaced and its game goes on to the count; one that hangs on every move resigns before its
// clock falls, and the healthy engine configured meanwhile plays the next game.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const h = require('./harness');

const ACCOUNTS = {eta: 'eta-pw', theta: 'theta-pw'};
const HANGING_ENGINE = path.join(__dirname, 'hanging_engine.js');

/** GNU Go behind the relay that hangs on its `at`th "genmove", logging each hang to `hangLog`. */
function hangingEngine(at, hangLog, {once}) {
  const flags = ['--at', String(at), '--hang-log', hangLog, ...(once ? ['--once'] : [])];
  return [process.execPath, HANGING_ENGINE, ...flags, '--', h.GNUGO].join(' ');
}

/** When the relay began hanging, in milliseconds since the epoch, each time it did. */
function hangTimes(hangLog) {
  if (!fs.existsSync(hangLog)) return [];
  return fs.readFileSync(hangLog, 'utf8').trim().split('\n').map(Number);
}

/** When the simulator received the first `event` from `who` at or after `since` (ms). */
async function receivedAfter(who, event, since) {
  const found = h.received(await h.admin.events(who), event).find(
      (e) => Date.parse(e.time) >= since);
  return found && Date.parse(found.time);
}

test('an engine that hangs once is replaced and its game goes on to the count', async (t) => {
  const CAP_S = 5;
  await h.runScenario(t, 'engine_hangs_once', async (run) => {
    await run.startSimulator(
        ACCOUNTS, ['--clocks', '--main-time', '60', '--byo-yomi', '10', '--byo-yomi-periods', '1']);
    const hangLog = path.join(run.dir, 'eta-hangs');
    const eta = run.startOrvex({
      account: 'eta', password: ACCOUNTS.eta, gtp: hangingEngine(3, hangLog, {once: true}),
      more: {move_deadline_cap: CAP_S},
    });
    run.startOrvex({account: 'theta', password: ACCOUNTS.theta});

    const game = await run.game((g) => g.status === 3, 'the game to end', 240);
    const [hungAt] = hangTimes(hangLog);
    assert.ok(hungAt, 'eta\'s engine never hung');
    const nextMove = await receivedAfter('eta', 'gen_move', hungAt);
    assert.ok(nextMove, 'eta sent no move after its engine hung');
    run.note(`eta's next move came ${((nextMove - hungAt) / 1000 - CAP_S).toFixed(2)} s after ` +
             `the ${CAP_S} s deadline`);
    assert.match(eta.stderr(), /did not answer "genmove (black|white)" within 5s/);
    assert.doesNotMatch(eta.stderr(), /the game is (resigned|counted)/);
    await h.checkCountedGame(game);
    await h.checkNoRefusals(Object.keys(ACCOUNTS));
  });
});

test('an engine that always hangs resigns in time; the engine configured meanwhile plays on',
    async (t) => {
      const MAIN_S = 10;
      await h.runScenario(t, 'engine_always_hangs', async (run) => {
        await run.startSimulator(ACCOUNTS, [
          '--clocks', '--main-time', String(MAIN_S), '--byo-yomi', '0', '--byo-yomi-periods', '0',
        ]);
        const hangLog = path.join(run.dir, 'eta-hangs');
        const settings = {
          account: 'eta', password: ACCOUNTS.eta, gtp: hangingEngine(1, hangLog, {once: false}),
        };
        const eta = run.startOrvex(settings);
        run.startOrvex({account: 'theta', password: ACCOUNTS.theta});

        await run.until(() => hangTimes(hangLog).length > 0, 'eta\'s engine to hang', 60);
        const file = path.join(run.orvexDir(settings), 'config.json');
        const config = JSON.parse(fs.readFileSync(file, 'utf8'));
        config.gtp = h.GNUGO;
        fs.writeFileSync(file, JSON.stringify(config));
        eta.signal('SIGHUP');
        await run.until(() => eta.stderr().includes('configuration changed: gtp'), 'the reload', 5);

        const first = await run.game((g) => g.status === 3, 'the first game to end', 60);
        assert.equal(first.result.endedBy, 'give_up', 'eta did not resign in time');
        const [hungAt] = hangTimes(hangLog);
        const resigned = await receivedAfter('eta', 'give_up', hungAt);
        run.note(`eta resigned ${((resigned - hungAt) / 1000).toFixed(2)} s after asking its ` +
                 `engine, with ${MAIN_S} s on its clock`);
        assert.match(eta.stderr(), /too little time is left to ask a new engine; the game is resigned/);

        const second = await run.game((g) => g.room !== first.room && g.status === 3,
                                      'the next game to end', 120);
        await h.checkCountedGame(second);
        assert.equal(hangTimes(hangLog).length, 1, 'the engine configured meanwhile hung');
        await h.checkNoRefusals(Object.keys(ACCOUNTS));
      });
    });
