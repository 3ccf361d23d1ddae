'use strict';
// The account login fails with HTTP 500 for 2 minutes after a game: both players keep trying
// without ending, log the failures without a line per attempt, send no "match" (nor anything
// else) that the server refuses, and play the next game once the login works again.

const test = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');

const ACCOUNTS = {eta: 'eta-pw', theta: 'theta-pw'};
const OUTAGE_SECONDS = 120;

test('a login outage of 2 minutes after a game ends no program, and the next game is played',
     async (t) => {
  await h.runScenario(t, 'login_outage', async (run) => {
    await run.startSimulator(ACCOUNTS);
    const players = Object.keys(ACCOUNTS);
    const orvexes = players.map((account) =>
      run.startOrvex({account, password: ACCOUNTS[account]}));
    const first = await run.game((g) => g.status === 2, 'the first game', 90);

    // From the first game's end on, every login fails.
    await h.admin.post('login_outage', {status: 500});
    await run.game((g) => g.room === first.room && g.status === 3, 'end of the first game', 150);
    const outageEnds = Date.now() + OUTAGE_SECONDS * 1000;
    await run.until(() => Date.now() >= outageEnds, 'the end of the outage', OUTAGE_SECONDS + 10);
    const {outage} = await h.admin.post('login_outage', {status: 0});
    const ended = Date.now();
    run.note(`login outage of ${OUTAGE_SECONDS} s failed ${outage.failed} logins`);
    assert.ok(outage.failed >= 2 * players.length, `only ${outage.failed} logins were tried`);

    const next = await run.game((g) => g.room !== first.room && g.status >= 2, 'the next game',
                                60);
    const done = await run.game((g) => g.room === next.room && g.status === 3,
                                'end of the next game', 150);
    const since = async (direction, name) => Math.min(...(await Promise.all(players.map(
        (who) => h.firstEventAfter(who, direction, name, ended)))).filter((t) => t !== null));
    run.note(`after the outage: back in the lobby ${await since('received', 'entry_room') - ended} ms, ` +
             `game found ${await since('sent', 'waiting') - ended} ms, first move ` +
             `${await since('received', 'gen_move') - ended} ms`);
    run.note(`next game ${done.room}: ${done.handsCount} moves, ${done.result.resultDesc}`);

    for (const [i, who] of players.entries()) {
      const log = orvexes[i].stderr();
      assert.equal(log.match(/^login failed: 请求失败500$/mg).length, 1, `${who} logged each failure`);
      assert.match(log, /^login failed \d+ times since [^\n]+: 请求失败500$/m);
      assert.match(log, /^login succeeded after \d+ failures since /m);
      assert.ok(orvexes[i].running, `${who} ended`);
    }
    await h.checkNoRefusals(players);
    await h.checkCountedGame(done);
  });
});
