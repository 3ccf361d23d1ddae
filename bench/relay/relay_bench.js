'use strict';
// The relay benchmark: how much time orvex adds between the opponent's move and its engine's
// answer, beside the two floors it cannot go below, all measured in one run.
//
//   1. orvex (release build, stdout and stderr to files) logs in to a minimal platform on its
//      compiled-in addresses and waits in the lobby; its CPU time over --idle-seconds there.
//   2. orvex enters a 19x19 game as white; --moves opponent moves are sent one at a time
//      ("update_game" then "move", as the platform does), each timed from sending "move" to
//      receiving orvex's "gen_move", which must carry the engine's scripted answer. Before each
//      move, one round trip of each floor, so that all three meet the same conditions:
//      - Socket.IO: the play client's own Socket.IO client echoes an event to the same server
//        (relay_floors sio);
//      - GTP: "genmove black" to a second copy of the same scripted engine (relay_floors gtp).
//   3. orvex's peak resident memory (VmHWM; the engine is a process of its own), beside its
//      resident memory in the lobby before the game.
//   With --status-poll-ms N above 0, orvex serves its web centre and the game's live status is
//   read from /status every N ms during step 2, as an open live view does; each read is timed,
//   and counted apart when /status says the engine is thinking. With --think-ms N both engines
//   (orvex's and the GTP floor's) take N ms over each "genmove", so that most reads meet a move
//   being decided.
//   The engine also knows "kata-genmove_analyze", which it answers in the same thinking time,
//   writing a report of its search every interval meanwhile. orvex asks for it only when its
//   configuration sets "analysis_interval", which --analysis-interval N (hundredths of a second,
//   with --think-ms) does; otherwise it sends "genmove" as always.
//
// Usage: node relay_bench.js --orvex BIN --fake-engine BIN --floors BIN --work-dir DIR
//        [--moves 500] [--idle-seconds 30] [--gap-ms 5] [--seed 1] [--status-poll-ms 0]
//        [--think-ms 0] [--analysis-interval 0]
// bench/relay/run.sh builds the release binaries and passes the paths.

const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const readline = require('node:readline');
const {Inbox, Platform} = require('./platform');
const {randomGame, engineVertex} = require('./game_line');

const SIZE = 19;
const BLACK = 1;
const WHITE = -1;
const ROOM = '7001';
const ACCOUNT = {userId: 1001, userName: 'relay-bench', token: 'relay-bench-token'};
// The addresses compiled into orvex by default (cmake/endpoints.cmake).
const API = {host: '127.0.0.1', port: 18080};
const RT = {host: '127.0.0.1', port: 18081};
const STATUS_URL = 'http://127.0.0.1:8081/status';
const ANSWER_TIMEOUT_MS = 10000;
const START_TIMEOUT_MS = 15000;

// The scripted engine's win rate for its side: neither winning nor lost, so no resign policy
// could act on it.
const ENGINE_WIN_RATE = 0.55;

const TARGETS = {ratio: 1.5, p99Ms: 2, vmHwmKb: 8 * 1024};

function parseOptions(argv) {
  const options = {
    moves: 500, idleSeconds: 30, gapMs: 5, seed: 1, statusPollMs: 0, thinkMs: 0,
    analysisInterval: 0,
  };
  const names = {
    '--orvex': 'orvex', '--fake-engine': 'fakeEngine', '--floors': 'floors',
    '--work-dir': 'workDir', '--moves': 'moves', '--idle-seconds': 'idleSeconds',
    '--gap-ms': 'gapMs', '--seed': 'seed', '--status-poll-ms': 'statusPollMs',
    '--think-ms': 'thinkMs', '--analysis-interval': 'analysisInterval',
  };
  for (let i = 0; i < argv.length; i += 2) {
    const key = names[argv[i]];
    if (!key || i + 1 >= argv.length) throw new Error(`unknown or incomplete option ${argv[i]}`);
    options[key] = typeof options[key] === 'number' ? Number(argv[i + 1]) : argv[i + 1];
  }
  for (const key of ['orvex', 'fakeEngine', 'floors', 'workDir']) {
    if (!options[key]) throw new Error(`missing option for ${key}`);
    // orvex runs in the work directory and reads the engine's command line from there.
    options[key] = path.resolve(options[key]);
  }
  if (options.analysisInterval > 0 && options.thinkMs <= 0) {
    throw new Error(
        '--analysis-interval needs --think-ms: an engine that does not think reports nothing');
  }
  return options;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// ---- /proc readings ------------------------------------------------------------------------

const CLOCK_TICKS = Number(childProcess.execFileSync('getconf', ['CLK_TCK']).toString());

/** utime + stime of the process, all its threads, in clock ticks. */
function cpuTicks(pid) {
  const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return Number(fields[11]) + Number(fields[12]);
}

function statusFields(file) {
  const fields = {};
  for (const line of fs.readFileSync(file, 'utf8').split('\n')) {
    const colon = line.indexOf(':');
    if (colon > 0) fields[line.slice(0, colon)] = line.slice(colon + 1).trim();
  }
  return fields;
}

/** Context switches of each of the process's threads, by thread id: how often each woke up. */
function contextSwitches(pid) {
  const switches = new Map();
  for (const task of fs.readdirSync(`/proc/${pid}/task`)) {
    const fields = statusFields(`/proc/${pid}/task/${task}/status`);
    switches.set(task, Number(fields.voluntary_ctxt_switches) +
        Number(fields.nonvoluntary_ctxt_switches));
  }
  return switches;
}

/**
 * The context switches between two readings of contextSwitches, of the threads alive at the
 * second; a thread that ended meanwhile (an idle worker's thread ends) took its count with it.
 */
function switchesBetween(before, after) {
  let total = 0;
  for (const [task, count] of after) total += count - (before.get(task) ?? 0);
  const ended = [...before.keys()].filter((task) => !after.has(task)).length;
  return {total, ended};
}

function kilobytes(text) {
  return Number(String(text).replace(/\s*kB$/, ''));
}

// ---- Statistics ------------------------------------------------------------------------------

function sortedMicros(nanos) {
  return nanos.map((ns) => Number(ns) / 1000).sort((a, b) => a - b);
}

function median(sorted) {
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 === 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

/** Nearest-rank percentile. */
function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}

function summary(nanos) {
  const sorted = sortedMicros(nanos);
  return {median: median(sorted), p99: percentile(sorted, 99), max: sorted[sorted.length - 1]};
}

// ---- The run -----------------------------------------------------------------------------------

/**
 * The scripted engine: the line's moves, each after `thinkMs` whether asked by "genmove" or by
 * "kata-genmove_analyze" (which orvex uses only when its configuration says so). When orvex is
 * to ask with analysis, "genmove" is answered "pass" (in the same time), so that a move relayed
 * without the analysis exchange shows as a wrong answer.
 */
function writeEngineScript(workDir, engineMoves, options) {
  const script = path.join(workDir, 'engine.script');
  const thinking = options.thinkMs > 0 ? `think ${options.thinkMs}\n` : '';
  const analysisOnly = options.analysisInterval > 0 ? 'answer genmove = pass\\n\\n\n' : '';
  fs.writeFileSync(script, `moves ${engineMoves.map((m) => engineVertex(m, SIZE)).join(' ')}\n` +
      `analyze kata ${ENGINE_WIN_RATE}\n${thinking}${analysisOnly}serve\n`);
  return script;
}

/** How many reports the scripted engine writes per move: one at each whole interval before
 *  its thinking time is up. */
function reportsPerMove(options) {
  if (options.analysisInterval <= 0) return 0;
  return Math.ceil(options.thinkMs / (10 * options.analysisInterval)) - 1;
}

function writeConfig(workDir, engineCommandLine, analysisInterval) {
  const config = {
    user: {account: 'relay-bench', password: 'relay-bench', auto: 1},
    gtp: engineCommandLine,
    // Mode 0: neither matching nor invitations, so the lobby is truly idle.
    game: {mode: 0, time_settings: 2, section: 300, black_list: [], main_time: -1, handicap: 0,
      byo_yomi_time: -1},
    welcome: '',
  };
  if (analysisInterval > 0) config.analysis_interval = analysisInterval;
  fs.writeFileSync(path.join(workDir, 'config.json'), JSON.stringify(config));
}

function gameInfo(room) {
  return {
    hall: '1', room, sgf: `(;GM[1]FF[4]SZ[${SIZE}]KM[7.5]HA[0]PB[opponent]PW[${ACCOUNT.userName}])`,
    boardSize: SIZE, komi: 7.5, handicap: 0, status: 2, role: WHITE, curColor: BLACK,
    handsCount: 0, blackName: 'opponent', whiteName: ACCOUNT.userName, blackId: 2002,
    whiteId: ACCOUNT.userId, blackReadTime: 600, whiteReadTime: 600, readSecTime: 30,
    readSecLimit: 3, blackReadSecLimit: 3, whiteReadSecLimit: 3, blackIsReadSec: 0,
    whiteIsReadSec: 0, blackIsOff: 0, whiteIsOff: 0, resultDesc: '', result: 0,
  };
}

function startOrvex(options) {
  const out = fs.openSync(path.join(options.workDir, 'orvex.stdout'), 'w');
  const err = fs.openSync(path.join(options.workDir, 'orvex.stderr'), 'w');
  const web = options.statusPollMs > 0 ? 'true' : 'false';
  const orvex = childProcess.spawn(options.orvex, ['run', '--web', web],
      {cwd: options.workDir, stdio: ['ignore', out, err]});
  fs.closeSync(out);
  fs.closeSync(err);
  orvex.ended = new Promise((resolve) => orvex.once('exit', (code, signal) => resolve({code, signal})));
  return orvex;
}

/** Stops orvex in its game: a stop waits for the game's end, a second one ends it at once. */
async function stopOrvex(orvex) {
  orvex.kill('SIGTERM');
  const ended = await Promise.race([orvex.ended.then(() => true), sleep(1000).then(() => false)]);
  if (!ended) orvex.kill('SIGTERM');
  await orvex.ended;
}

/** Fails as soon as orvex ends, whatever else is awaited. */
function whileRunning(orvex, promise) {
  const died = orvex.ended.then(({code, signal}) => {
    throw new Error(`orvex ended (status ${code}, signal ${signal}); see its stderr file`);
  });
  return Promise.race([promise, died]);
}

/**
 * Reads /status every `everyMs` until stopped; stop() resolves with the time of each read, in
 * `thinking` when the answer said the engine was deciding a move, else in `waiting`.
 */
function pollStatus(everyMs) {
  const nanos = {thinking: [], waiting: []};
  let stopped = false;
  const polling = (async () => {
    while (!stopped) {
      const started = process.hrtime.bigint();
      const response = await fetch(STATUS_URL);
      const body = await response.text();
      const elapsed = process.hrtime.bigint() - started;
      if (!response.ok) throw new Error(`GET /status answered ${response.status}`);
      const {game} = JSON.parse(body);
      nanos[game && game.engine_thinking_since ? 'thinking' : 'waiting'].push(elapsed);
      await sleep(everyMs);
    }
  })();
  return {
    async stop() {
      stopped = true;
      await polling;
      return nanos;
    },
  };
}

async function measureIdle(pid, seconds) {
  const ticks = cpuTicks(pid);
  const switches = contextSwitches(pid);
  await sleep(seconds * 1000);
  return {seconds, ticks: cpuTicks(pid) - ticks, switches: switchesBetween(switches, contextSwitches(pid))};
}

/** The Socket.IO floor: the floor client connected; roundTrip() times one echo. */
async function startSocketIoFloor(platform, options) {
  const url = `ws://${RT.host}:${RT.port}/socket.io/?EIO=3&transport=websocket&bench=floor`;
  const client = childProcess.spawn(options.floors, ['sio', url],
      {stdio: ['ignore', 'ignore', 'inherit']});
  const exited = new Promise((resolve) => client.once('exit', resolve));
  const socket = await platform.floorConnected.next(START_TIMEOUT_MS, 'floor client connection');
  return {
    async roundTrip(payload) {
      const start = process.hrtime.bigint();
      socket.emit('echo', payload);
      const echo = await platform.echoes.next(ANSWER_TIMEOUT_MS, 'echo');
      return echo.at - start;
    },
    async stop() {
      socket.disconnect(true);
      await exited;
    },
  };
}

/** The GTP floor: the floor program with its own engine; genMove() gives one exchange's time. */
function startGtpFloor(options, engineCommandLine) {
  const client = childProcess.spawn(options.floors, ['gtp', engineCommandLine],
      {stdio: ['pipe', 'pipe', 'inherit']});
  const exited = new Promise((resolve) => client.once('exit', resolve));
  const durations = new Inbox();
  readline.createInterface({input: client.stdout}).on('line', (line) => durations.deliver(line));
  return {
    async genMove() {
      client.stdin.write('\n');
      return BigInt(await durations.next(ANSWER_TIMEOUT_MS, 'GTP floor exchange'));
    },
    async stop() {
      client.stdin.end();
      await exited;
    },
  };
}

async function enterGame(platform) {
  platform.send('waiting', {room: Number(ROOM)});
  await platform.gameEntered.next(START_TIMEOUT_MS, 'entry_room of the game');
  // Let the set-up (record, engine replay, game table) finish before timing starts.
  await sleep(1000);
}

/**
 * One opponent move as the platform sends it; resolves with the time to orvex's "gen_move" and
 * whether its "mcnt" was stale. The answer must be the engine's scripted move.
 */
async function relayMove(platform, hands, opponent, expected) {
  platform.send('update_game', {handsCount: hands, curColor: WHITE});
  const start = process.hrtime.bigint();
  platform.send('move', {move: {x: opponent.x, y: opponent.y, c: BLACK, mcnt: hands}});
  const {payload, at} = await platform.genMoves.next(ANSWER_TIMEOUT_MS, `gen_move ${hands + 1}`);
  const answer = payload && payload.move;
  if (!answer || answer.x !== expected.x || answer.y !== expected.y) {
    throw new Error(`gen_move for hand ${hands + 1} is ${JSON.stringify(payload)}, expected ` +
        `${engineVertex(expected, SIZE)} (x ${expected.x}, y ${expected.y})`);
  }
  platform.send('update_game', {handsCount: hands + 1, curColor: BLACK});
  platform.send('move', {move: {x: expected.x, y: expected.y, c: WHITE, mcnt: hands + 1}});
  return {nanos: at - start, stale: answer.mcnt !== hands + 1};
}

/**
 * Plays the line. Each opponent move is preceded by one round trip of each floor, all three
 * --gap-ms apart, so that the floors and the relay are measured under the same conditions.
 */
async function playLine(platform, options, moves, floors) {
  const times = {relay: [], sio: [], gtp: [], staleCounts: 0};
  for (let i = 0; i < options.moves; i += 1) {
    const [opponent, expected] = [moves[2 * i], moves[2 * i + 1]];
    const hands = 2 * i + 1;
    const echo = {move: {x: opponent.x, y: opponent.y, c: BLACK, mcnt: hands}};
    times.sio.push(await floors.sio.roundTrip(echo));
    await sleep(options.gapMs);
    times.gtp.push(await floors.gtp.genMove());
    await sleep(options.gapMs);
    const relayed = await relayMove(platform, hands, opponent, expected);
    times.relay.push(relayed.nanos);
    if (relayed.stale) times.staleCounts += 1;
    await sleep(options.gapMs);
  }
  return times;
}

// ---- Report ----------------------------------------------------------------------------------

const micros = (value) => `${value.toFixed(0).padStart(7)} µs`;
const verdict = (met) => (met ? 'met' : 'MISSED');

/** The headline figures of a run, which compare.js sets beside another run's. */
function headline(results, options) {
  const relayTimes = summary(results.times.relay);
  const floors = summary(results.times.sio).median + summary(results.times.gtp).median;
  const gameMs = (results.gameTicks * 1000) / CLOCK_TICKS;
  return {
    orvex: options.orvex,
    moves: options.moves,
    ratio: relayTimes.median / floors,
    relayMedianUs: relayTimes.median,
    relayP99Us: relayTimes.p99,
    cpuPerMoveUs: (gameMs * 1000) / options.moves,
    vmHwmMb: results.memory.vmHwmKb / 1024,
    threads: results.memory.threads,
    thinkMs: options.thinkMs,
    analysisInterval: options.analysisInterval,
    reportsPerMove: reportsPerMove(options),
    loadBefore: results.loadBefore,
    loadAfter: results.loadAfter,
  };
}

function engineLine(options) {
  const thinking = `the engine thinks ${options.thinkMs} ms per move`;
  if (options.analysisInterval <= 0) return `${thinking}; analysis off ("genmove")`;
  const reports = reportsPerMove(options);
  return `${thinking}; analysis every ${options.analysisInterval} hundredths of a second ` +
      `("kata-genmove_analyze"), ${reports} report${reports === 1 ? '' : 's'} per move`;
}

function report(results, options) {
  const relayTimes = summary(results.times.relay);
  const sio = summary(results.times.sio);
  const gtp = summary(results.times.gtp);
  const floors = sio.median + gtp.median;
  const ratio = relayTimes.median / floors;
  const idleMs = (results.idle.ticks * 1000) / CLOCK_TICKS;
  const gameMs = (results.gameTicks * 1000) / CLOCK_TICKS;
  const lines = [
    `relay benchmark: ${options.moves} opponent moves on ${SIZE}x${SIZE}, line of seed ` +
        `${results.seed}, ${options.gapMs} ms between moves`,
    engineLine(options),
    '                                   median        p99        max',
    `relay "move" -> "gen_move"     ${micros(relayTimes.median)} ${micros(relayTimes.p99)} ` +
        `${micros(relayTimes.max)}`,
    `floor: Socket.IO round trip    ${micros(sio.median)} ${micros(sio.p99)} ${micros(sio.max)}`,
    `floor: GTP genmove round trip  ${micros(gtp.median)} ${micros(gtp.p99)} ${micros(gtp.max)}`,
    `ratio median relay / (sum of floor medians) = ${ratio.toFixed(2)}  ` +
        `(target <= ${TARGETS.ratio}: ${verdict(ratio <= TARGETS.ratio)})`,
    `relay p99 = ${(relayTimes.p99 / 1000).toFixed(3)} ms  ` +
        `(target < ${TARGETS.p99Ms} ms: ${verdict(relayTimes.p99 / 1000 < TARGETS.p99Ms)})`,
    `orvex VmHWM = ${(results.memory.vmHwmKb / 1024).toFixed(1)} MB; VmRSS in the lobby ` +
        `${(results.lobbyRssKb / 1024).toFixed(1)} MB, at the end ` +
        `${(results.memory.vmRssKb / 1024).toFixed(1)} MB, ${results.memory.threads} threads  ` +
        `(target < 8 MB: ${verdict(results.memory.vmHwmKb < TARGETS.vmHwmKb)})`,
    `idle in the lobby for ${results.idle.seconds} s: ${results.idle.ticks} clock ticks of CPU ` +
        `(${idleMs.toFixed(0)} ms), ${results.idle.switches.total} context switches` +
        (results.idle.switches.ended ? ` (${results.idle.switches.ended} threads ended meanwhile)` : ''),
    `orvex CPU over the game: ${gameMs.toFixed(0)} ms, ${(gameMs * 1000 / options.moves).toFixed(0)} ` +
        'µs per move cycle (its "update_game" and "move" events, the engine, the answer)',
    `"gen_move"s with a stale "mcnt": ${results.times.staleCounts}; ` +
        `events from orvex: ${JSON.stringify(Object.fromEntries(results.received))}`,
    `load average (1 min) before and after: ${results.loadBefore.toFixed(2)}, ` +
        `${results.loadAfter.toFixed(2)} on ${os.cpus().length} CPUs (other work on the machine ` +
        'shows in every figure)',
    `logs and samples: ${options.workDir}`,
  ];
  for (const [state, reads] of Object.entries(results.statusReads || {})) {
    if (reads.length === 0) continue;
    const times = summary(reads);
    lines.splice(lines.length - 1, 0,
        `/status read every ${options.statusPollMs} ms, engine ${state}: ${reads.length} reads, ` +
            `median ${micros(times.median).trim()}, p99 ${micros(times.p99).trim()}, ` +
            `max ${micros(times.max).trim()}`);
  }
  console.log(lines.join('\n'));
}

async function main() {
  const options = parseOptions(process.argv.slice(2));
  fs.mkdirSync(options.workDir, {recursive: true});
  const {moves, seed} = randomGame(SIZE, 2 * options.moves, options.seed);
  const script = writeEngineScript(options.workDir, moves.filter((move) => move.c === WHITE),
      options);
  if (/\s/.test(options.fakeEngine + script)) {
    throw new Error('the engine command line is cut at white space: use paths without any');
  }
  const engineCommandLine = `${options.fakeEngine} ${script}`;
  writeConfig(options.workDir, engineCommandLine, options.analysisInterval);

  const platform = new Platform({api: API, rt: RT, account: ACCOUNT, game: gameInfo});
  await platform.start();
  const orvex = startOrvex(options);
  const results = {seed, loadBefore: os.loadavg()[0]};
  try {
    await whileRunning(orvex, platform.lobbyReached.next(START_TIMEOUT_MS, 'login to the lobby'));
    await sleep(1000);
    console.log(`orvex ${orvex.pid} is in the lobby; idle for ${options.idleSeconds} s`);
    results.lobbyRssKb = kilobytes(statusFields(`/proc/${orvex.pid}/status`).VmRSS);
    results.idle = await whileRunning(orvex, measureIdle(orvex.pid, options.idleSeconds));
    const floors = {
      sio: await startSocketIoFloor(platform, options),
      gtp: startGtpFloor(options, engineCommandLine),
    };
    await whileRunning(orvex, enterGame(platform));
    const poller = options.statusPollMs > 0 ? pollStatus(options.statusPollMs) : null;
    const ticksBefore = cpuTicks(orvex.pid);
    results.times = await whileRunning(orvex, playLine(platform, options, moves, floors));
    results.gameTicks = cpuTicks(orvex.pid) - ticksBefore;
    if (poller) results.statusReads = await poller.stop();
    await floors.sio.stop();
    await floors.gtp.stop();
    const status = statusFields(`/proc/${orvex.pid}/status`);
    results.memory = {vmHwmKb: kilobytes(status.VmHWM), vmRssKb: kilobytes(status.VmRSS),
      threads: Number(status.Threads)};
    results.received = platform.received;
    results.loadAfter = os.loadavg()[0];
  } finally {
    await stopOrvex(orvex);
    platform.close();
  }
  fs.writeFileSync(path.join(options.workDir, 'samples.json'), JSON.stringify({
    relayNs: results.times.relay.map(String), socketIoNs: results.times.sio.map(String),
    gtpNs: results.times.gtp.map(String),
  }));
  fs.writeFileSync(path.join(options.workDir, 'summary.json'),
      JSON.stringify(headline(results, options), null, 2));
  report(results, options);
}

main().catch((error) => {
  console.error(`relay_bench: ${error.message}`);
  process.exit(1);
});
