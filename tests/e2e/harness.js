'use strict';
// The harness of the end-to-end scenarios: the platform simulator and real `orvex run --web=false`
// instances with GNU Go, each process in a process group of its own. orvex talks to the addresses
// compiled into it, which are the simulator's defaults, so no two scenarios may run at once (CTest
// gives them one resource lock). Every process is stopped and reaped when a scenario ends,
// whatever happened; logs go to a temporary directory that is kept, with the last lines of each
// log printed, when the scenario fails.

const assert = require('node:assert/strict');
const {spawn} = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const {parseSgf} = require('../../tools/platform-sim/src/sgf');

const ROOT = path.resolve(__dirname, '../..');
const ORVEX = process.env.ORVEX_BIN || path.join(ROOT, 'build/dev/src/orvex');
const SIMULATOR = path.join(ROOT, 'tools/platform-sim/src/main.js');
// The web centre's fixed address: one instance of a scenario at most may start it.
const WEB_CENTRE = 'http://127.0.0.1:8081';
// Never resigning, GNU Go ends every game by passing, that is through the forced count, whose
// scoring request lets the scenarios compare orvex's record with the simulator's.
const GNUGO = '/usr/games/gnugo --mode gtp --level 0 --never-resign';
const POLL_MS = 200;
const STOP_GRACE_MS = 3000;
const TAIL_LINES = 25;
// How long the scenario waits for another program to free the simulator's addresses.
const PORTS_WAIT_SECONDS = 60;

/** A process started in a group of its own, with its standard output and error in files. */
class Child {
  constructor(name, command, args, {cwd, logDir, env = {}}) {
    this.name = name;
    this.stdoutPath = path.join(logDir, `${name}.stdout.log`);
    this.stderrPath = path.join(logDir, `${name}.stderr.log`);
    const out = fs.openSync(this.stdoutPath, 'w');
    const err = fs.openSync(this.stderrPath, 'w');
    this.process = spawn(command, args, {
      cwd, detached: true, stdio: ['ignore', out, err], env: {...process.env, ...env},
    });
    fs.closeSync(out);
    fs.closeSync(err);
    this.pid = this.process.pid;
    this.exit = null;
    this.exited = new Promise((resolve) => {
      this.process.once('exit', (code, signal) => resolve(this.exit = {code, signal}));
      this.process.once('error', (error) => resolve(this.exit = {code: null, error}));
    });
  }

  get running() {
    return this.exit === null;
  }

  stdout() {
    return fs.readFileSync(this.stdoutPath, 'utf8');
  }

  stderr() {
    return fs.readFileSync(this.stderrPath, 'utf8');
  }

  /** Signals the whole group (the engine an orvex started is in it too). */
  signalGroup(signal) {
    if (this.pid === undefined) return;
    try {
      process.kill(-this.pid, signal);
    } catch {
      // The group has ended already.
    }
  }

  /** Signals the process alone, not the engine it started. */
  signal(signal) {
    process.kill(this.pid, signal);
  }

  /** Resolves to the exit and the milliseconds it took, or null when it did not come in `ms`. */
  async exitWithin(ms) {
    const started = Date.now();
    const timeout = new Promise((resolve) => setTimeout(() => resolve(null), ms).unref());
    const exit = await Promise.race([this.exited, timeout]);
    return exit && {...exit, ms: Date.now() - started};
  }

  /** Ends the group: SIGTERM, then SIGKILL after a grace period; resolves once it is reaped. */
  async stop() {
    if (this.running) {
      this.signalGroup('SIGTERM');
      const grace = new Promise((resolve) => setTimeout(resolve, STOP_GRACE_MS).unref());
      await Promise.race([this.exited, grace]);
    }
    this.signalGroup('SIGKILL');
    await this.exited;
  }
}

// Every group still running, killed at once should this process end without the scenario's own
// clean-up (an uncaught fault, a signal from CTest's timeout).
const liveChildren = new Set();
function killAllNow() {
  for (const child of liveChildren) child.signalGroup('SIGKILL');
}
process.on('exit', killAllNow);
for (const signal of ['SIGINT', 'SIGTERM']) {
  process.on(signal, () => {
    killAllNow();
    process.exit(1);
  });
}

async function sleep(ms) {
  await new Promise((resolve) => setTimeout(resolve, ms));
}

/**
 * The simulator's admin interface, on the real-time address of the simulator started last (the
 * default one until then).
 */
const admin = {
  base: 'http://127.0.0.1:18081/admin',
  async get(what) {
    const response = await fetch(`${this.base}/${what}`);
    const body = await response.json();
    if (!response.ok) throw new Error(`GET /admin/${what}: ${response.status} ${body.error}`);
    return body;
  },
  async post(what, payload) {
    const response = await fetch(`${this.base}/${what}`, {
      method: 'POST', headers: {'Content-Type': 'application/json'}, body: JSON.stringify(payload),
    });
    const body = await response.json();
    if (!response.ok) throw new Error(`POST /admin/${what}: ${response.status} ${body.error}`);
    return body;
  },
  async games() {
    return (await this.get('games')).games;
  },
  async game(room) {
    return this.get(`games/${room}`);
  },
  /** The events exchanged with a player; none before the player's first login. */
  async events(who) {
    const response = await fetch(`${this.base}/events/${encodeURIComponent(who)}`);
    if (response.status === 404) return [];
    const body = await response.json();
    if (!response.ok) throw new Error(`GET /admin/events/${who}: ${response.status} ${body.error}`);
    return body.events;
  },
  async scores() {
    return (await this.get('scores')).scores;
  },
  async invitations() {
    return (await this.get('invitations')).invitations;
  },
};

/**
 * The configuration file of one orvex instance; `game` overrides the game settings, `more` adds
 * top-level settings.
 */
function orvexConfig({account, password, auto = 1, gtp = GNUGO, game = {}, more = {}}) {
  return {
    user: {account, password, auto},
    gtp,
    game: {
      mode: 1, time_settings: 2, section: 300, black_list: [], main_time: -1, handicap: 0,
      byo_yomi_time: -1, ...game,
    },
    welcome: '',
    ...more,
  };
}

/** One scenario's processes, its temporary directory and what it measured. */
class Harness {
  constructor(name) {
    this.name = name;
    this.dir = fs.mkdtempSync(path.join(os.tmpdir(), `orvex-e2e-${name}-`));
    this.children = [];
    this.notes = [];
  }

  /** Starts a Child; `env` adds to the environment it inherits. */
  start(name, command, args, cwd, env = {}) {
    const child = new Child(name, command, args, {cwd, logDir: this.dir, env});
    this.children.push(child);
    liveChildren.add(child);
    child.exited.then(() => liveChildren.delete(child));
    return child;
  }

  /**
   * Starts the simulator on its default addresses with these accounts (name → password) and
   * waits until it listens; `addresses` then holds the addresses it listens on. Matched games
   * are 9x9; `flags` adds command-line flags. While another program holds the addresses, it
   * tries again every second for a while.
   */
  async startSimulator(accounts, flags = []) {
    this.simulatorSettings = {accounts, flags};
    const accountsFile = path.join(this.dir, 'accounts.json');
    fs.writeFileSync(accountsFile, JSON.stringify(accounts));
    this.resultsDir = path.join(this.dir, 'results');
    const args = [
      SIMULATOR, '--accounts', accountsFile, '--results-dir', this.resultsDir, '--seed', '1',
      '--board-size', '9', ...flags,
    ];
    const started = Date.now();
    const deadline = started + PORTS_WAIT_SECONDS * 1000;
    for (;;) {
      const simulator = this.start('simulator', process.execPath, args, this.dir);
      const state = await this.until(() => {
        if (!simulator.running) {
          return simulator.stderr().includes('EADDRINUSE') ? 'taken' : 'ended';
        }
        return simulator.stdout().startsWith('platform-sim ready') && 'ready';
      }, 'the simulator to listen', 10);
      if (state === 'ready') {
        const readyLine = simulator.stdout().split('\n')[0];
        this.addresses = JSON.parse(readyLine.slice(readyLine.indexOf('{')));
        admin.base = `http://${this.addresses.rt.host}:${this.addresses.rt.port}/admin`;
        const waited = (Date.now() - started) / 1000;
        if (waited > 2) this.note(`waited ${waited.toFixed(0)} s for the simulator's addresses`);
        return this.simulator = simulator;
      }
      if (state === 'ended' || Date.now() > deadline) {
        throw new Error(`the simulator did not start: ${simulator.stderr()}`);
      }
      this.children = this.children.filter((child) => child !== simulator);
      await sleep(1000);
    }
  }

  /**
   * Stops the simulator, as a platform restart does (its games, connections and login tokens are
   * gone), and starts it again with the same accounts and flags. Resolves once it listens again.
   */
  async restartSimulator() {
    const stopped = this.simulator;
    this.simulator = null;
    await stopped.stop();
    return this.startSimulator(this.simulatorSettings.accounts, this.simulatorSettings.flags);
  }

  /** The directory an orvex instance of these settings runs in, holding its config.json. */
  orvexDir(settings) {
    return path.join(this.dir, `orvex-${settings.account || 'no-account'}`);
  }

  /**
   * Starts `orvex run --web=false` (`--web=true` with `web`, serving the centre on WEB_CENTRE) in
   * its orvexDir, with `env` added to its environment. The scenario fails should it end, unless
   * its `mustRun` is cleared.
   */
  startOrvex(settings) {
    const dir = this.orvexDir(settings);
    fs.mkdirSync(dir, {recursive: true});
    fs.writeFileSync(path.join(dir, 'config.json'), JSON.stringify(orvexConfig(settings)));
    const args = ['run', `--web=${settings.web ? 'true' : 'false'}`];
    const child = this.start(`orvex-${settings.account}`, ORVEX, args, dir, settings.env);
    child.mustRun = true;
    return child;
  }

  /** An orvex instance or the simulator that ended although the scenario still needs it. */
  unexpectedEnd() {
    return this.children.find((c) => !c.running && c.mustRun) ||
        (this.simulator && !this.simulator.running ? this.simulator : null);
  }

  /**
   * Resolves to the first truthy result of `probe`, asked every POLL_MS; fails after `seconds`,
   * or at once when a process the scenario needs has ended.
   */
  async until(probe, what, seconds) {
    const deadline = Date.now() + seconds * 1000;
    for (;;) {
      const result = await probe();
      if (result) return result;
      const ended = this.unexpectedEnd();
      if (ended) {
        throw new Error(`${ended.name} ended (${JSON.stringify(ended.exit)}) before ${what}`);
      }
      if (Date.now() > deadline) throw new Error(`no ${what} within ${seconds} s`);
      await sleep(POLL_MS);
    }
  }

  /** Waits for a game that `accept`s (the admin summary of a game) and returns it. */
  async game(accept, what, seconds) {
    return this.until(async () => (await admin.games()).find(accept), what, seconds);
  }

  note(line) {
    this.notes.push(line);
  }

  async stop() {
    await Promise.all(this.children.map((child) => child.stop()));
  }

  tails() {
    return this.children.map((child) => [child.stderrPath, child.stdoutPath].map((file) => {
      const lines = fs.readFileSync(file, 'utf8').trimEnd().split('\n').slice(-TAIL_LINES);
      return `--- last lines of ${file}\n${lines.join('\n')}\n`;
    }).join('')).join('');
  }
}

/**
 * Runs `body` with a fresh harness: the processes are always stopped and reaped; on failure the
 * logs' last lines are printed and the log directory is kept. The time it took and the notes
 * (moves played, ...) are handed to `report`, one line each.
 */
async function runHarness(name, body, report) {
  const harness = new Harness(name);
  const started = Date.now();
  try {
    await body(harness);
  } catch (error) {
    await harness.stop();
    process.stderr.write(`${harness.tails()}--- logs kept in ${harness.dir}\n`);
    throw error;
  } finally {
    await harness.stop();
    report(`${name} took ${((Date.now() - started) / 1000).toFixed(1)} s`);
    for (const line of harness.notes) report(line);
  }
  fs.rmSync(harness.dir, {recursive: true, force: true});
}

/** Runs one scenario of Node's test runner with `runHarness`, reporting as test diagnostics. */
async function runScenario(t, name, body) {
  await runHarness(name, body, (line) => t.diagnostic(line));
}

/** A loopback port free at the moment of asking, for a page address of a bot's own. */
function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const {port} = server.address();
      server.close(() => resolve(port));
    });
  });
}

// ---- Looking at processes ---------------------------------------------------------------------

/**
 * The processes whose parent is `pid`, as {pid, command, state} ("Z" for a zombie), read from
 * /proc/<pid>/stat.
 */
function childProcesses(pid) {
  return fs.readdirSync('/proc').filter((entry) => /^\d+$/.test(entry)).flatMap((entry) => {
    let stat;
    try {
      stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
    } catch {
      return []; // ended meanwhile
    }
    // "pid (command) state ppid ...": the command may hold spaces and parentheses.
    const command = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
    const [state, ppid] = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return Number(ppid) === pid ? [{pid: Number(entry), command, state}] : [];
  });
}

/** Whether process `pid` still exists, a zombie included. */
function processExists(pid) {
  return fs.existsSync(`/proc/${pid}`);
}

// ---- Reading what the simulator recorded ----------------------------------------------------

/** The moves of an SGF's main line as "B[cd]" texts; a pass reads "B[]". */
function sgfMoves(text) {
  const toText = ({x, y, c}) => `${c === 1 ? 'B' : 'W'}[${x === -1 ? '' :
    String.fromCharCode(97 + x, 97 + y)}]`;
  return parseSgf(text).moves.map(toText);
}

function received(events, name) {
  return events.filter((e) => e.direction === 'received' && e.event === name);
}

function sent(events, name) {
  return events.filter((e) => e.direction === 'sent' && e.event === name);
}

/**
 * When (ms since the epoch) the simulator first recorded event `name` in `direction`
 * ("received" from or "sent" to `who`) at or after `since`; null when it has not.
 */
async function firstEventAfter(who, direction, name, since) {
  const found = (await admin.events(who))
      .filter((e) => e.direction === direction && e.event === name)
      .map((e) => Date.parse(e.time)).find((time) => time >= since);
  return found === undefined ? null : found;
}

/** The events the simulator refused from that player, and the "illegal_move"s it sent back. */
async function refusals(who) {
  const events = await admin.events(who);
  return events.filter((e) => e.problem || e.event === 'illegal_move');
}

/** The game's players as [black name, white name]. */
function playerNames(game) {
  return [game.black.name, game.white.name];
}

// ---- Checks shared by the scenarios ----------------------------------------------------------

/**
 * A game that ended through the forced count: the SGF posted to the scoring service holds the
 * simulator's moves, one for one, followed by the pass of the engine that ended the game; the
 * reported result follows the count's sign. Returns the scoring request.
 */
async function checkCountedGame(game) {
  assert.equal(game.status, 3, `game ${game.room} is not finished`);
  assert.equal(game.result.endedBy, 'final_score', `game ${game.room} did not end by a count`);
  const played = sgfMoves(game.sgf);
  const scores = (await admin.scores()).filter((s) => {
    const posted = sgfMoves(s.sgf);
    return posted.length === played.length + 1;
  });
  assert.ok(scores.length > 0, `no scoring request of game ${game.room}`);
  const score = scores[scores.length - 1];
  const posted = sgfMoves(score.sgf);
  assert.deepEqual(posted.slice(0, -1), played, 'posted SGF and the simulator\'s record differ');
  const passer = played.length % 2 === 0 ? 'B' : 'W';
  assert.equal(posted[posted.length - 1], `${passer}[]`, 'the posted SGF does not end in a pass');
  assert.equal(score.mode, 2);
  assert.equal(game.result.result, Math.sign(score.cn), 'result does not follow the count');
  return score;
}

/** No event of these players was refused by the simulator, and no move was illegal. */
async function checkNoRefusals(names) {
  for (const name of names) assert.deepEqual(await refusals(name), [], `refused events of ${name}`);
}

/**
 * After the game in `room` ended, the player deleted it, left it and entered the lobby again:
 * "del_my_game", "leave_room", "entry_room" "0", in this order.
 */
async function checkBackToLobby(name, room) {
  const events = (await admin.events(name)).filter((e) => e.direction === 'received');
  const steps = [['del_my_game', room], ['leave_room', room], ['entry_room', '0']];
  let from = 0;
  for (const [event, inRoom] of steps) {
    const at = events.findIndex(
        (e, i) => i >= from && e.event === event && e.payload.room === inRoom);
    assert.ok(at >= 0, `${name} sent no "${event}" for room ${inRoom} after game ${room}`);
    from = at + 1;
  }
}

module.exports = {
  GNUGO, WEB_CENTRE, admin, runHarness, runScenario, freePort, childProcesses, processExists,
  sgfMoves, received, sent, firstEventAfter, playerNames, checkCountedGame, checkNoRefusals,
  checkBackToLobby,
};
