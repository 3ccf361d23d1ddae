'use strict';
// Engines that stop answering, against the simulator's running clocks: one that is slow but in
// time, hangs once and then ignores SIGTERM is killed, reaped and replaced, and its game goes on
// to the count; one that hangs on every move resigns before its clock falls, and the healthy
// engine configured meanwhile plays the next game.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const h = require('./harness');

const ACCOUNTS = {eta: 'eta-pw', theta: 'theta-pw'};
const HANGING_ENGINE = path.join(__dirname, 'hanging_engine.js');

/**
 * GNU Go behind the relay that hangs on its `at`th "genmove", logging each hang to `hangLog`;
 * `flags` are the relay's others.
 */
function hangingEngine(at, hangLog, flags = []) {
  const all = ['--at', String(at), '--hang-log', hangLog, ...flags];
  return [process.execPath, HANGING_ENGINE, ...all, '--', h.GNUGO].join(' ');
}

/** Each time the relay began hanging: when (milliseconds since the epoch) and its pid. */
function hangs(hangLog) {
  if (!fs.existsSync(hangLog)) return [];
  return fs.readFileSync(hangLog, 'utf8').trim().split('\n').map((line) => {
    const [at, pid] = line.split(' ').map(Number);
    return {at, pid};
  });
}

/** When the simulator received the first `event` from `who` at or after `since` (ms). */
async function receivedAfter(who, event, since) {
  const found = h.received(await h.admin.events(who), event).find(
      (e) => Date.parse(e.time) >= since);
  return found && Date.parse(found.time);
}

test('a slow engine that hangs once, ignoring SIGTERM, is replaced and its game goes on',
    async (t) => {
  const CAP_S = 5;
  await h.runScenario(t, 'engine_hangs_once', async (run) => {
    await run.startSimulator(
        ACCOUNTS, ['--mixed-forms', '--clocks', '--main-time', '60', '--byo-yomi', '10', '--byo-yomi-periods', '1']);
    const hangLog = path.join(run.dir, 'eta-hangs');
    const eta = run.startOrvex({
      account: 'eta', password: ACCOUNTS.eta,
      gtp: hangingEngine(3, hangLog, ['--once', '--ignore-sigterm', '--delay-ms', '300']),
      more: {move_deadline_cap: CAP_S},
    });
    run.startOrvex({account: 'theta', password: ACCOUNTS.theta});

    const game = await run.game((g) => g.status === 3, 'the game to end', 240);
    const [hung] = hangs(hangLog);
    assert.ok(hung, 'eta\'s engine never hung');
    const nextMove = await receivedAfter('eta', 'gen_move', hung.at);
    assert.ok(nextMove, 'eta sent no move after its engine hung');
    run.note(`eta's next move came ${((nextMove - hung.at) / 1000 - CAP_S).toFixed(2)} s after ` +
             `the ${CAP_S} s deadline`);
    // The slow answers, 0.3 s each, never ran out of time: the hang alone did.
    assert.equal(eta.stderr().match(/did not answer/g).length, 1);
    assert.match(eta.stderr(), /did not answer "genmove (black|white)" within 5s/);
    assert.equal(h.processExists(hung.pid), false, 'the hung engine was not killed and reaped');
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
          '--mixed-forms', '--clocks', '--main-time', String(MAIN_S), '--byo-yomi', '0', '--byo-yomi-periods', '0',
        ]);
        const hangLog = path.join(run.dir, 'eta-hangs');
        const settings = {
          account: 'eta', password: ACCOUNTS.eta, gtp: hangingEngine(1, hangLog),
        };
        const eta = run.startOrvex(settings);
        run.startOrvex({account: 'theta', password: ACCOUNTS.theta});

        await run.until(() => hangs(hangLog).length > 0, 'eta\'s engine to hang', 60);
        const file = path.join(run.orvexDir(settings), 'config.json');
        const config = JSON.parse(fs.readFileSync(file, 'utf8'));
        config.gtp = h.GNUGO;
        fs.writeFileSync(file, JSON.stringify(config));
        eta.signal('SIGHUP');
        await run.until(() => eta.stderr().includes('configuration changed: gtp'), 'the reload', 5);

        const first = await run.game((g) => g.status === 3, 'the first game to end', 60);
        assert.equal(first.result.endedBy, 'give_up', 'eta did not resign in time');
        const [hung] = hangs(hangLog);
        const resigned = await receivedAfter('eta', 'give_up', hung.at);
        run.note(`eta resigned ${((resigned - hung.at) / 1000).toFixed(2)} s after asking its ` +
                 `engine, with ${MAIN_S} s on its clock`);
        assert.match(eta.stderr(), /too little time is left to ask a new engine; the game is resigned/);

        const second = await run.game((g) => g.room !== first.room && g.status === 3,
                                      'the next game to end', 120);
        await h.checkCountedGame(second);
        assert.equal(hangs(hangLog).length, 1, 'the engine configured meanwhile hung');
        await h.checkNoRefusals(Object.keys(ACCOUNTS));
      });
    });
