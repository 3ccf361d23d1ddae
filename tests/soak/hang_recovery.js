#!/usr/bin/env node
'use strict';
// A measurement, run by hand: two orvex instances play games on the simulator with clocks of 60 s
// main time and three byo-yomi periods of 15 s, one of them with an engine that hangs on every
// Nth "genmove" of each engine process (and may load for a while before it reads its first
// command). At the end it prints, for that bot: the games played and how they ended, the games
// lost to the watchdog, each hang and the time from the hang to the move sent after it, the time
// from each resignation to the next game's "ready", and the load times its log gave. Exit status
// 1 when a game was lost to the watchdog.
//
//   node tests/soak/hang_recovery.js [--games G] [--hang-at N] [--load-s S]

const fs = require('node:fs');
const path = require('node:path');
const {parseArgs} = require('node:util');
const h = require('../e2e/harness');

const ACCOUNTS = {xi: 'xi-pw', omicron: 'omicron-pw'};
const CLOCKS = ['--clocks', '--main-time', '60', '--byo-yomi', '15', '--byo-yomi-periods', '3'];
const HANGING_ENGINE = path.join(__dirname, '..', 'e2e', 'hanging_engine.js');
const STATUS_FINISHED = 3;

function readOptions() {
  const {values} = parseArgs({
    options: {
      'games': {type: 'string', default: '2'}, 'hang-at': {type: 'string', default: '12'},
      'load-s': {type: 'string', default: '0'},
    },
  });
  return {
    games: Number(values.games), hangAt: Number(values['hang-at']), loadS: Number(values['load-s']),
  };
}

/** GNU Go behind the hanging relay, behind a wrapper that first waits `loadS` seconds. */
function engineCommand(dir, {hangAt, loadS}, hangLog) {
  const script = path.join(dir, 'loading_engine.sh');
  fs.writeFileSync(script, `sleep ${loadS}\nexec ${h.GNUGO}\n`);
  return [process.execPath, HANGING_ENGINE, '--at', String(hangAt), '--hang-log', hangLog, '--',
          '/bin/sh', script].join(' ');
}

function hangs(hangLog) {
  if (!fs.existsSync(hangLog)) return [];
  return fs.readFileSync(hangLog, 'utf8').trim().split('\n').map((line) => Number(line.split(' ')[0]));
}

async function measure(run, options, report) {
  await run.startSimulator(ACCOUNTS, CLOCKS);
  const hangLog = path.join(run.dir, 'xi-hangs');
  const xi = run.startOrvex({
    account: 'xi', password: ACCOUNTS.xi, gtp: engineCommand(run.dir, options, hangLog),
    more: {engine_start_deadline: 600},
  });
  run.startOrvex({account: 'omicron', password: ACCOUNTS.omicron});
  const perGame = 30 * 60;
  const finished = await run.until(async () => {
    const done = (await h.admin.games()).filter((g) => g.status === STATUS_FINISHED);
    return done.length >= options.games && done;
  }, `${options.games} games to end`, perGame * options.games);

  for (const game of finished.slice(0, options.games)) {
    report(`game ${game.room}: ${game.handsCount} moves, ended by ${game.result.endedBy}, ` +
           `${game.result.resultDesc}`);
  }
  // GNU Go runs with --never-resign: every game xi gives up or has counted early is the watchdog's.
  const log = xi.stderr();
  const ends = log.match(/[^\n]*the game is (resigned|counted)[^\n]*/g) || [];
  report(`games ended by the watchdog: ${ends.length}`);
  for (const line of ends) report(line);
  for (const at of hangs(hangLog)) {
    const move = await h.firstEventAfter('xi', 'received', 'gen_move', at);
    const give = await h.firstEventAfter('xi', 'received', 'give_up', at);
    const after = move === null ? 'no move' : `move after ${((move - at) / 1000).toFixed(2)} s`;
    report(`hang at ${new Date(at).toISOString()}: ${after}` +
           (give !== null && (move === null || give < move) ? ', resigned first' : ''));
  }
  // The engine replaced after a resignation loads while the next game is set up: "ready" for it
  // goes out only once the engine is loaded, as the game's clock starts with it.
  const resigned = (await h.admin.events('xi'))
      .filter((e) => e.direction === 'received' && e.event === 'give_up')
      .map((e) => Date.parse(e.time));
  for (const at of resigned) {
    const ready = await h.firstEventAfter('xi', 'received', 'ready', at);
    report(`resigned at ${new Date(at).toISOString()}: ` +
           (ready === null ? 'no "ready" after it' :
                             `"ready" for the next game ${((ready - at) / 1000).toFixed(2)} s later`));
  }
  const loads = [...log.matchAll(/is ready: it loaded in ([\d.]+(?:ms|s))/g)].map((m) => m[1]);
  report(`engine starts: ${loads.length}; load times: ${loads.join(', ')}`);
  const overruns = log.match(/did not answer[^\n]*/g) || [];
  for (const line of overruns) report(line);
  return ends.length;
}

async function main() {
  const options = readOptions();
  const report = (line) => process.stdout.write(`${line}\n`);
  try {
    await h.runHarness('hang_recovery', async (run) => {
      if (await measure(run, options, report) > 0) process.exitCode = 1;
    }, report);
  } catch (error) {
    process.stderr.write(`${error.message}\n`);
    process.exitCode = 1;
  }
}

main();
