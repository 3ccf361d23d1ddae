'use strict';
// orvex under a service manager: a notification socket of the test's own (NOTIFY_SOCKET) receives
// "READY=1" once orvex is logged in and in the lobby, "WATCHDOG=1" at half the watchdog interval
// while it keeps up with its events, and "STOPPING=1" on SIGTERM, after which it exits 0.

const test = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');

const WATCHDOG_USEC = 1000000;

/** The messages the listener printed, in order (its first line is the socket's path). */
function messages(listener) {
  return listener.stdout().split('\n').slice(1).filter((line) => line !== '');
}

test('orvex tells the service manager it is ready, alive and stopping', async (t) => {
  await h.runScenario(t, 'service_notify', async (run) => {
    await run.startSimulator({iota: 'iota-pw'});
    const listener = run.start('notify-listener', process.env.NOTIFY_LISTENER, [], run.dir);
    const socketPath = await run.until(
        () => listener.stdout().includes('\n') && listener.stdout().split('\n')[0],
        'the notification socket', 10);
    const iota = run.startOrvex({
      account: 'iota', password: 'iota-pw',
      env: {NOTIFY_SOCKET: socketPath, WATCHDOG_USEC: String(WATCHDOG_USEC)},
    });

    await run.until(() => messages(listener).includes('READY=1'), '"READY=1"', 30);
    const events = await h.admin.events('iota');
    assert.ok(h.received(events, 'entry_room').some((e) => e.payload.room === '0'),
              '"READY=1" came before orvex entered the lobby');
    await run.until(() => messages(listener).filter((m) => m === 'WATCHDOG=1').length >= 3,
                    'three "WATCHDOG=1"', 10);

    iota.mustRun = false;
    iota.signal('SIGTERM');
    const exit = await iota.exitWithin(5000);
    assert.ok(exit, 'orvex still runs 5 s after SIGTERM in the lobby');
    assert.equal(exit.code, 0);
    const states = messages(listener).filter((m) => m !== 'WATCHDOG=1');
    assert.deepEqual(states, ['READY=1', 'STOPPING=1']);
  });
});
