'use strict';
// An engine that loads for 20 s before it reads its first command, as a neural-network engine
// loading its model does: orvex waits for it before it goes to the lobby, keeps the service
// manager's start timeout from running out meanwhile, starts it once, and plays the whole game on
// a running clock with nothing taken for hung. The clocks change with every move, yet the game is
// replayed into the engine once, at its start.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const h = require('./harness');

const ACCOUNTS = {mu: 'mu-pw', nu: 'nu-pw'};
const LOAD_S = 20;

/**
 * A wrapper that notes each start in `startLog`, waits LOAD_S seconds, then runs GNU Go, keeping
 * every command it is sent in `commandLog`.
 */
function slowEngine(dir, startLog, commandLog) {
  const script = path.join(dir, 'slow_engine.sh');
  fs.writeFileSync(script,
                   `echo $$ >> ${startLog}\nsleep ${LOAD_S}\ntee -a ${commandLog} | ${h.GNUGO}\n`);
  return `/bin/sh ${script}`;
}

test('an engine that loads for 20 s is waited for and plays a whole game', async (t) => {
  await h.runScenario(t, 'slow_engine', async (run) => {
    await run.startSimulator(
        ACCOUNTS, ['--mixed-forms', '--clocks', '--main-time', '60', '--byo-yomi', '15', '--byo-yomi-periods', '3']);
    const listener = run.start('notify-listener', process.env.NOTIFY_LISTENER, [], run.dir);
    const socketPath = await run.until(
        () => listener.stdout().includes('\n') && listener.stdout().split('\n')[0],
        'the notification socket', 10);
    const startLog = path.join(run.dir, 'mu-engine-starts');
    const commandLog = path.join(run.dir, 'mu-engine-commands');
    const started = Date.now();
    const mu = run.startOrvex({
      account: 'mu', password: ACCOUNTS.mu, gtp: slowEngine(run.dir, startLog, commandLog),
      env: {NOTIFY_SOCKET: socketPath},
    });
    run.startOrvex({account: 'nu', password: ACCOUNTS.nu});

    const game = await run.game((g) => g.status === 3, 'the game to end', 180);
    const log = mu.stderr();
    const ready = log.match(/the engine \(pid \d+\) is ready: it loaded in ([\d.]+)s/);
    assert.ok(ready, 'mu never logged its engine ready');
    run.note(`mu's engine loaded in ${ready[1]} s; the game had ${game.handsCount} moves`);
    assert.ok(Number(ready[1]) >= LOAD_S, 'the load time is shorter than the engine waited');
    assert.match(log, /the engine \(pid \d+\) is still loading: /);
    // Announced only once ready, and no word to the server before that.
    assert.ok(log.indexOf('loaded gtp success') > ready.index, '"loaded gtp success" came early');
    const firstHeard = (await h.admin.events('mu')).find((e) => e.direction === 'received');
    assert.ok(Date.parse(firstHeard.time) - started >= LOAD_S * 1000,
              'mu spoke to the server before its engine was ready');

    // Each report of the load gives the manager 30 s more; readiness follows the load.
    const states = listener.stdout().split('\n').slice(1).filter((line) => line !== '');
    assert.deepEqual(states.slice(-1), ['READY=1']);
    assert.ok(states.slice(0, -1).length >= 1 &&
              states.slice(0, -1).every((m) => m === 'EXTEND_TIMEOUT_USEC=30000000'),
              `the manager heard ${JSON.stringify(states)}`);

    assert.equal(fs.readFileSync(startLog, 'utf8').trim().split('\n').length, 1,
                 'the engine was started more than once');
    assert.doesNotMatch(log, /did not answer|restarting|the game is (resigned|counted)/);
    // Read before the games are counted: a next game may have begun meanwhile.
    const commands = fs.readFileSync(commandLog, 'utf8').split('\n');
    const games = (await h.admin.games()).filter((g) => [g.black.name, g.white.name].includes('mu'));
    const count = (command) => commands.filter((line) => line.startsWith(command)).length;
    run.note(`mu's engine got clear_board ${count('clear_board')} times and ` +
             `${count('play ')} play commands for ${games.length} game(s)`);
    assert.ok(count('clear_board') >= 1 && count('clear_board') <= games.length,
              `${count('clear_board')} replays for ${games.length} game(s)`);
    assert.ok(count('known_command kgs-time_settings') <= 1, 'known_command asked again');
    await h.checkCountedGame(game);
    await h.checkNoRefusals(Object.keys(ACCOUNTS));
  });
});
