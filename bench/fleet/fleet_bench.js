'use strict';
// The fleet benchmark, one run: N bots (orvex release builds, each in a folder of its own with
// its own account and an instant scripted engine) play one game each through one platform
// simulator on loopback, each against a house opponent that answers every move --gap-ms later.
// After --warmup moves of its own, each bot's CPU time is read; after --moves more, again, with
// its private memory and threads; then its opponent resigns. The simulator's relay times (from
// sending a bot its opponent's "move" to reading the bot's "gen_move") of the measured moves,
// and the CPU of the simulator and of the opponents over the same stretch, complete the run,
// which is written to result.json in the work directory. report.js prints the table and plot.
//
// Usage: node fleet_bench.js --orvex BIN --fake-engine BIN --work-dir DIR --bots N
//        [--moves 100] [--warmup 10] [--gap-ms 50] [--seed 1] [--label this]
// orvex uses its compiled-in addresses, so run.sh runs this in a network namespace of its own.

const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {randomGame, engineVertex} = require('../relay/game_line');
const {Opponent} = require('./opponent');

const SIZE = 19;
const BLACK = 1;
const API = {host: '127.0.0.1', port: 18080};
const RT = {host: '127.0.0.1', port: 18081};
const ADMIN = `http://${RT.host}:${RT.port}/admin`;
const PASSWORD = 'fleet-bench';
const START_TIMEOUT_MS = 60000;
const STOP_GRACE_MS = 3000;

function parseOptions(argv) {
  const options = {moves: 100, warmup: 10, gapMs: 50, seed: 1, label: 'this', bots: 1};
  const names = {
    '--orvex': 'orvex', '--fake-engine': 'fakeEngine', '--work-dir': 'workDir', '--bots': 'bots',
    '--moves': 'moves', '--warmup': 'warmup', '--gap-ms': 'gapMs', '--seed': 'seed',
    '--label': 'label',
  };
  for (let i = 0; i < argv.length; i += 2) {
    const key = names[argv[i]];
    if (!key || i + 1 >= argv.length) throw new Error(`unknown or incomplete option ${argv[i]}`);
    options[key] = typeof options[key] === 'number' ? Number(argv[i + 1]) : argv[i + 1];
  }
  for (const key of ['orvex', 'fakeEngine', 'workDir']) {
    if (!options[key]) throw new Error(`missing option for ${key}`);
    options[key] = path.resolve(options[key]);
  }
  return options;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function until(probe, what, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`no ${what} within ${timeoutMs} ms`);
    await sleep(200);
  }
}

// ---- /proc readings ------------------------------------------------------------------------

/** Time on a CPU of every thread of the process, in ns (schedstat: finer than clock ticks). */
function cpuNs(pid) {
  let total = 0n;
  for (const task of fs.readdirSync(`/proc/${pid}/task`)) {
    try {
      total += BigInt(fs.readFileSync(`/proc/${pid}/task/${task}/schedstat`, 'utf8').split(' ')[0]);
    } catch {
      // The thread ended between the listing and the reading.
    }
  }
  return total;
}

function fieldsOf(file) {
  const fields = {};
  for (const line of fs.readFileSync(file, 'utf8').split('\n')) {
    const colon = line.indexOf(':');
    if (colon > 0) fields[line.slice(0, colon)] = line.slice(colon + 1).trim();
  }
  return fields;
}

const kilobytes = (text) => Number(String(text).replace(/\s*kB$/, ''));

function memoryOf(pid) {
  const status = fieldsOf(`/proc/${pid}/status`);
  const rollup = fieldsOf(`/proc/${pid}/smaps_rollup`);
  return {rssAnonKb: kilobytes(status.RssAnon), pssKb: kilobytes(rollup.Pss),
    threads: Number(status.Threads)};
}

function threadNames(pid) {
  return fs.readdirSync(`/proc/${pid}/task`).map((task) => {
    try {
      return fs.readFileSync(`/proc/${pid}/task/${task}/comm`, 'utf8').trim();
    } catch {
      return '(ended)';
    }
  });
}

// ---- Statistics ------------------------------------------------------------------------------

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 === 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

/** Nearest-rank percentile. */
function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}

// ---- The fleet -----------------------------------------------------------------------------

const botName = (i) => `fleet-${String(i + 1).padStart(3, '0')}`;
const houseName = (i) => `house-${String(i + 1).padStart(3, '0')}`;

function writeEngineScript(workDir, line) {
  const script = path.join(workDir, 'engine.script');
  const movesOf = (c) => line.filter((m) => m.c === c).map((m) => engineVertex(m, SIZE)).join(' ');
  fs.writeFileSync(script,
      `moves-for black ${movesOf(BLACK)}\nmoves-for white ${movesOf(-BLACK)}\nserve\n`);
  return script;
}

function writeBotConfig(dir, account, engineCommandLine) {
  fs.mkdirSync(dir, {recursive: true});
  fs.writeFileSync(path.join(dir, 'config.json'), JSON.stringify({
    user: {account, password: PASSWORD, auto: 1},
    gtp: engineCommandLine,
    // Mode 2: invitations are accepted, and the benchmark invites each bot to its game.
    game: {mode: 2, time_settings: 2, section: -1, black_list: [], main_time: -1, handicap: 0,
      byo_yomi_time: -1},
    welcome: '',
  }));
}

/** Starts a program in a process group of its own (its engine joins it), output to files. */
function startProcess(name, command, args, cwd) {
  const out = fs.openSync(path.join(cwd, `${name}.stdout`), 'w');
  const err = fs.openSync(path.join(cwd, `${name}.stderr`), 'w');
  const child = childProcess.spawn(command, args, {cwd, detached: true, stdio: ['ignore', out, err]});
  fs.closeSync(out);
  fs.closeSync(err);
  child.ended = new Promise((resolve) => child.once('exit', resolve));
  return child;
}

async function stopGroup(child) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const signal = (name) => {
    try {
      process.kill(-child.pid, name);
    } catch {
      // Already gone.
    }
  };
  signal('SIGTERM');
  const ended = await Promise.race([child.ended.then(() => true), sleep(STOP_GRACE_MS)]);
  if (!ended) signal('SIGKILL');
  await child.ended;
}

function startSimulator(workDir, accountsFile) {
  const out = fs.openSync(path.join(workDir, 'simulator.stdout'), 'w');
  const sim = childProcess.fork(path.join(__dirname, 'traffic_sim.js'), [accountsFile],
      {cwd: workDir, stdio: ['ignore', out, out, 'ipc']});
  fs.closeSync(out);
  sim.ended = new Promise((resolve) => sim.once('exit', resolve));
  sim.ready = new Promise((resolve, reject) => {
    sim.once('message', (message) => resolve(message.ready));
    sim.once('exit', () => reject(new Error('the simulator ended; see simulator.stdout')));
  });
  return sim;
}

function askRelay(sim) {
  return new Promise((resolve) => {
    sim.once('message', (message) => resolve(message.relay));
    sim.send('relay');
  });
}

async function adminGet(what) {
  const response = await fetch(`${ADMIN}/${what}`);
  return response.json();
}

async function adminPost(what, body) {
  const response = await fetch(`${ADMIN}/${what}`, {method: 'POST', body: JSON.stringify(body),
    headers: {'Content-Type': 'application/json'}});
  if (!response.ok) throw new Error(`POST /admin/${what}: ${await response.text()}`);
  return response.json();
}

/** Resolves once every bot is connected and in the lobby. */
async function botsInLobby(count) {
  const names = new Set(Array.from({length: count}, (_, i) => botName(i)));
  await until(async () => {
    const {players} = await adminGet('players');
    const ready = players.filter((p) => names.has(p.name) && p.connected && p.room === '0');
    return ready.length === count;
  }, `${count} bots in the lobby`, START_TIMEOUT_MS);
}

/**
 * Follows the games: each bot's CPU at its warm-up move and at its last move, with its memory
 * and threads then; the simulator's and the opponents' CPU from the moment every bot is past its
 * warm-up to the moment every bot has made its last move, with the bots' moves in between.
 */
function makeTracker(bots, sim, options) {
  const tracker = {
    perBot: bots.map(() => ({})), movesSeen: 0, warm: 0, finished: 0, window: {},
  };
  let resolveDone;
  tracker.done = new Promise((resolve) => resolveDone = resolve);
  const readShared = () => ({simNs: cpuNs(sim.pid), driver: process.cpuUsage(),
    moves: tracker.movesSeen, at: process.hrtime.bigint()});
  tracker.on = {
    botMoved(opponent, count) {
      tracker.movesSeen += 1;
      const entry = tracker.perBot[opponent.index];
      const pid = bots[opponent.index].pid;
      if (count === options.warmup) {
        entry.startNs = cpuNs(pid);
        tracker.warm += 1;
        if (tracker.warm === bots.length) tracker.window.start = readShared();
      } else if (count === options.warmup + options.moves) {
        entry.endNs = cpuNs(pid);
        Object.assign(entry, memoryOf(pid));
        if (opponent.index === 0) entry.threadNames = threadNames(pid);
      }
    },
    finished() {
      tracker.finished += 1;
      if (tracker.finished === bots.length) {
        tracker.window.end = readShared();
        resolveDone();
      }
    },
  };
  return tracker;
}

function summarise(options, tracker, relay, userIds, load) {
  const firstMeasured = 2 * options.warmup;
  const bots = tracker.perBot.map((entry, i) => {
    const samples = (relay[userIds[i]] || []).filter((s) => s.mcnt > firstMeasured)
        .map((s) => Number(s.ns) / 1000);
    return {
      name: botName(i), rssAnonKb: entry.rssAnonKb, pssKb: entry.pssKb, threads: entry.threads,
      cpuPerMoveUs: Number(entry.endNs - entry.startNs) / 1000 / options.moves,
      relayMedianUs: median(samples), relayP99Us: percentile(samples, 99),
      relaySamples: samples.length, threadNames: entry.threadNames,
    };
  });
  const {start, end} = tracker.window;
  const windowMoves = end.moves - start.moves;
  const driverUs = (end.driver.user + end.driver.system) - (start.driver.user + start.driver.system);
  return {
    label: options.label, orvex: options.orvex, bots: bots.length, moves: options.moves,
    warmup: options.warmup, gapMs: options.gapMs, loadBefore: load.before, loadAfter: load.after,
    cpus: os.cpus().length, windowSeconds: Number(end.at - start.at) / 1e9, windowMoves,
    simulatorCpuPerMoveUs: Number(end.simNs - start.simNs) / 1000 / windowMoves,
    opponentsCpuPerMoveUs: driverUs / windowMoves,
    perBot: bots,
  };
}

async function main() {
  const options = parseOptions(process.argv.slice(2));
  fs.rmSync(options.workDir, {recursive: true, force: true});
  fs.mkdirSync(options.workDir, {recursive: true});
  const botMoves = options.warmup + options.moves;
  // Enough moves for either colour, with a few to spare.
  const {moves: line} = randomGame(SIZE, 2 * botMoves + 4, options.seed);
  const engineCommandLine = `${options.fakeEngine} ${writeEngineScript(options.workDir, line)}`;
  if (/\s/.test(options.workDir + options.fakeEngine)) {
    throw new Error('the engine command line is cut at white space: use paths without any');
  }
  const accounts = {};
  for (let i = 0; i < options.bots; i += 1) accounts[botName(i)] = PASSWORD;
  for (let i = 0; i < options.bots; i += 1) accounts[houseName(i)] = PASSWORD;
  const accountsFile = path.join(options.workDir, 'accounts.json');
  fs.writeFileSync(accountsFile, JSON.stringify(accounts));
  // User ids follow the accounts file's order from 1001.
  const userIds = Array.from({length: options.bots}, (_, i) => 1001 + i);

  const load = {before: os.loadavg()[0]};
  const sim = startSimulator(options.workDir, accountsFile);
  const bots = [];
  const opponents = [];
  try {
    await sim.ready;
    for (let i = 0; i < options.bots; i += 1) {
      const dir = path.join(options.workDir, botName(i));
      writeBotConfig(dir, botName(i), engineCommandLine);
      bots.push(startProcess('orvex', options.orvex, ['run', '--web', 'false'], dir));
      bots[i].once('exit', (code, signal) => {
        if (!bots.stopping) console.error(`${botName(i)} ended (status ${code}, signal ${signal})`);
      });
    }
    const tracker = makeTracker(bots, sim, options);
    for (let i = 0; i < options.bots; i += 1) {
      const opponent = new Opponent({account: houseName(i), password: PASSWORD, rt: RT, api: API,
        line, botMoves, gapMs: options.gapMs, on: tracker.on});
      opponent.index = i;
      opponents.push(opponent);
      await opponent.connect();
    }
    await botsInLobby(options.bots);
    for (let i = 0; i < options.bots; i += 1) {
      await adminPost('invitations', {creator: houseName(i), to: botName(i)});
    }
    const playTimeoutMs = START_TIMEOUT_MS + botMoves * (options.gapMs + 200) * 2;
    await Promise.race([tracker.done, sleep(playTimeoutMs).then(() => {
      throw new Error(`the games did not end within ${playTimeoutMs} ms (${tracker.finished} of ` +
          `${options.bots} ended); see the bots' folders in ${options.workDir}`);
    })]);
    const relay = await askRelay(sim);
    load.after = os.loadavg()[0];
    const result = summarise(options, tracker, relay, userIds, load);
    fs.writeFileSync(path.join(options.workDir, 'result.json'), JSON.stringify(result, null, 2));
    console.log(`${options.label}: ${options.bots} bots done; ${options.workDir}/result.json`);
  } finally {
    bots.stopping = true;
    for (const opponent of opponents) opponent.close();
    await Promise.all(bots.map(stopGroup));
    sim.send('stop');
    await Promise.race([sim.ended, sleep(STOP_GRACE_MS).then(() => sim.kill('SIGKILL'))]);
  }
}

main().then(() => process.exit(0), (error) => {
  console.error(`fleet_bench: ${error.message}`);
  process.exit(1);
});
