'use strict';
// Start-up of `orvex run`: with automatic login it logs the account in, logs in to the real-time
// server and enters the lobby; a login that cannot succeed ends it with status 1 and one exact
// log entry.

const test = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');

const ACCOUNTS = {iota: 'iota-pw'};

test('orvex run logs in, gets "userinfo" and enters the lobby', async (t) => {
  await h.runScenario(t, 'startup_login', async (run) => {
    await run.startSimulator(ACCOUNTS);
    const orvex = run.startOrvex({account: 'iota', password: 'iota-pw', gtp: '', game: {mode: 0}});
    const lobbyEntry = async () => h.received(await h.admin.events('iota'), 'entry_room')
        .find((e) => e.payload.room === '0');
    const entered = await run.until(lobbyEntry, '"entry_room" of the lobby', 20);
    assert.equal(entered.problem, undefined);
    const events = await h.admin.events('iota');
    const names = (direction) =>
      events.filter((e) => e.direction === direction).map((e) => e.event);
    assert.deepEqual(names('received'), ['login', 'entry_room']);
    assert.deepEqual(names('sent'), ['userinfo', 'init']);
    await run.until(() => orvex.stderr().includes('current mode is close'), 'the lobby mode', 10);
    const log = orvex.stderr();
    for (const line of ['success login',
                        'The successful connection of the instant game server，your name is:iota',
                        'entring room,Room Id： 0']) {
      assert.ok(log.split('\n').includes(line), `no log line ${JSON.stringify(line)} in:\n${log}`);
    }
    assert.equal(orvex.stdout().split('\n')[0], 'false');
  });
});

const REFUSED_LOGINS = [
  {name: 'a wrong password', password: 'not-the-password', message: 'wrong account or password'},
  {name: 'an empty password', password: '', message: 'please config user info'},
];

for (const {name, password, message} of REFUSED_LOGINS) {
  test(`orvex run with ${name} ends with status 1 and the login's error`, async (t) => {
    await h.runScenario(t, 'startup_refused', async (run) => {
      await run.startSimulator(ACCOUNTS);
      const orvex = run.startOrvex({account: 'iota', password, gtp: '', game: {mode: 0}});
      orvex.mustRun = false;
      const exit = await orvex.exited;
      assert.deepEqual(exit, {code: 1, signal: null});
      const entry = `ERROR:Error: ${message}\n \n`;
      const log = orvex.stderr();
      assert.ok(log.endsWith(entry), `the log does not end with ${JSON.stringify(entry)}:\n${log}`);
      assert.equal(log.indexOf('ERROR:'), log.length - entry.length, 'one error entry');
      assert.equal(orvex.stdout(), 'false\n');
      const logins = (await h.admin.events('iota')).filter((e) => e.event === 'login');
      assert.deepEqual(logins, [], 'no real-time login');
    });
  });
}
