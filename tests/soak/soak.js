#!/usr/bin/env node
'use strict';
// The soak test: two orvex instances with GNU Go play each other through the platform simulator
// for a set time while their real-time connections are dropped every few seconds and their
// engines killed every half minute; with --restarts R the simulator is also restarted R times,
// evenly spread, which ends the games in progress and every login token. Every few seconds it
// samples each instance's resident memory, threads, open files and child processes from /proc; at
// the end it prints what it measured and fails (exit status 1) when a threshold is crossed.
//
//   node tests/soak/soak.js [--minutes M] [--seed N] [--restarts R]

const fs = require('node:fs');
const {parseArgs} = require('node:util');
const h = require('../e2e/harness');
const {makeRandom} = require('../../tools/platform-sim/src/random');

const ACCOUNTS = {kappa: 'kappa-pw', lambda: 'lambda-pw'};
const DROP_EVERY_S = [3, 8];
const KILL_EVERY_S = 30;
const KILL_JITTER_S = 3;
const SAMPLE_EVERY_S = 5;
// Play that shows no progress (no move, no new game, no game ended) for this long is stuck.
const STALL_LIMIT_S = 120;
// Threads and open files may be caught in a passing state (an engine being restarted, a
// connection being replaced): the end may exceed the value after the first game by this much.
const FLAT_SLACK = 2;
const RSS_GROWTH_LIMIT_KB = 1024;
// Resident memory moves by a few pages from one sample to the next (allocator caches, a frame
// being parsed), so it is judged on medians of this many samples: the first ones after the first
// game, when every code path has run once, against the last ones.
const RSS_WINDOW = 5;
const STATUS_FINISHED = 3;

const METRICS = [
  ['rssKb', 'resident memory (kB)'],
  ['threads', 'threads'],
  ['files', 'open files'],
  ['children', 'child processes'],
  ['zombies', 'zombies'],
];

function usage(message) {
  process.stderr.write(`soak: ${message}\nusage: node tests/soak/soak.js [--minutes M] ` +
                       '[--seed N] [--restarts R]\n');
  process.exit(2);
}

function readOptions() {
  const {values} = parseArgs({
    options: {minutes: {type: 'string'}, seed: {type: 'string'}, restarts: {type: 'string'}},
  });
  const minutes = Number(values.minutes ?? 3);
  if (!(minutes > 0)) usage('--minutes needs a positive number');
  const seed = values.seed === undefined ? Date.now() % 1e9 : Number(values.seed);
  if (!Number.isInteger(seed)) usage('--seed needs an integer');
  const restarts = Number(values.restarts ?? 0);
  if (!(Number.isInteger(restarts) && restarts >= 0)) {
    usage('--restarts needs a whole number of at least 0');
  }
  return {minutes, seed, restarts};
}

async function sleep(ms) {
  await new Promise((resolve) => setTimeout(resolve, ms));
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

// ---- Measuring ----------------------------------------------------------------------------------

/** What /proc tells about one process: memory, threads, open files, children alive and dead. */
function sampleProcess(pid) {
  const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
  const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+)`, 'm').exec(status)[1]);
  const children = h.childProcesses(pid);
  const zombies = children.filter((child) => child.state === 'Z').length;
  return {
    rssKb: field('VmRSS'),
    threads: field('Threads'),
    files: fs.readdirSync(`/proc/${pid}/fd`).length,
    children: children.length - zombies,
    zombies,
  };
}

/**
 * Games and play as the simulator sees them, and how long play has gone without progress. A
 * restarted simulator starts a new list of games: the games of the earlier ones are kept apart.
 */
class PlayWatch {
  constructor() {
    this.games = [];
    this.lastState = '';
    this.lastProgress = Date.now();
    this.longestPauseMs = 0;
    this.earlier = {finished: 0, started: 0, endedByRestart: 0, abandoned: []};
    // After each restart: when it was, and when the first move of the next game came.
    this.restarts = [];
  }

  /** The simulator is about to be restarted: its games end with it. */
  retire() {
    const abandoned = this.abandoned();
    this.earlier.abandoned = abandoned;
    this.earlier.finished = this.finished();
    this.earlier.started = this.started();
    this.earlier.endedByRestart += this.games.filter(
        (g) => g.status !== STATUS_FINISHED && !abandoned.includes(g)).length;
    this.games = [];
  }

  restarted() {
    this.restarts.push({at: Date.now(), firstMoveAt: null});
  }

  async update() {
    this.games = await h.admin.games();
    const state = JSON.stringify(this.games.map((g) => [g.room, g.status, g.handsCount]));
    const now = Date.now();
    if (state !== this.lastState) {
      this.lastState = state;
      this.lastProgress = now;
    }
    this.longestPauseMs = Math.max(this.longestPauseMs, now - this.lastProgress);
    const restart = this.restarts[this.restarts.length - 1];
    if (restart && restart.firstMoveAt === null && this.games.some((g) => g.handsCount > 0)) {
      restart.firstMoveAt = now;
    }
  }

  finished() {
    return this.earlier.finished + this.games.filter((g) => g.status === STATUS_FINISHED).length;
  }

  playing() {
    return this.games.filter((g) => g.status === 2).length;
  }

  started() {
    return this.earlier.started + this.games.filter((g) => g.status >= 2).length;
  }

  /** Games that are not finished although a newer game has been opened since. */
  abandoned() {
    const newest = Math.max(...this.games.map((g) => g.id));
    return [...this.earlier.abandoned,
      ...this.games.filter((g) => g.status !== STATUS_FINISHED && g.id !== newest)];
  }
}

// ---- Disturbing ---------------------------------------------------------------------------------

/** Runs `step` after each wait `nextWaitS()` gives, until `over()`; waits are cut at the end. */
async function every(nextWaitS, over, step) {
  for (;;) {
    const wakeAt = Date.now() + nextWaitS() * 1000;
    while (Date.now() < wakeAt) {
      if (over()) return;
      await sleep(Math.min(500, wakeAt - Date.now()));
    }
    if (over()) return;
    await step();
  }
}

/** Drops the player's connection at the simulator; false when it was not connected. */
async function drop(account) {
  try {
    await h.admin.post('drop', {user: account});
    return true;
  } catch (error) {
    // 409: reconnecting at the moment; 404: not logged in yet.
    if (/: (409|404) /.test(error.message)) return false;
    throw error;
  }
}

/** Kills the instance's engine (its only child process); false when none was running. */
function killEngine(pid) {
  const engines = h.childProcesses(pid).filter((child) => child.state !== 'Z');
  for (const engine of engines) {
    try {
      process.kill(engine.pid, 'SIGKILL');
    } catch {
      // ended meanwhile
    }
  }
  return engines.length > 0;
}

// ---- Judging and reporting ----------------------------------------------------------------------

/** The samples of one instance that the table and the thresholds use. */
function milestones(samples, firstGameAt) {
  const afterFirstGame = samples.slice(firstGameAt);
  return {
    start: samples[0],
    afterFirstGame: afterFirstGame[0],
    end: samples[samples.length - 1],
    max: Object.fromEntries(METRICS.map(([key]) => [key, Math.max(...samples.map((s) => s[key]))])),
    afterFirstGameSamples: afterFirstGame,
  };
}

function table(name, pid, marks) {
  const cell = (sample, key) => String(sample ? sample[key] : '-').padStart(12);
  const header = `${''.padEnd(22)}${['start', 'first game', 'end', 'max'].map((c) => c.padStart(12))
      .join('')}`;
  const rows = METRICS.map(([key, label]) => label.padEnd(22) +
      [marks.start, marks.afterFirstGame, marks.end, marks.max].map((s) => cell(s, key)).join(''));
  return [`instance ${name} (pid ${pid})`, header, ...rows].join('\n');
}

/** The failed thresholds of one instance, as sentences. */
function instanceFailures(name, samples, marks) {
  const failures = [];
  const zombieSamples = samples.filter((s) => s.zombies > 0).length;
  if (zombieSamples > 0) failures.push(`${name}: a zombie child in ${zombieSamples} sample(s)`);
  if (!marks.afterFirstGame) return failures;
  for (const key of ['threads', 'files']) {
    const before = marks.afterFirstGame[key];
    if (marks.end[key] > before + FLAT_SLACK) {
      failures.push(`${name}: ${key} grew from ${before} after the first game to ` +
                    `${marks.end[key]} at the end (slack ${FLAT_SLACK})`);
    }
  }
  const after = marks.afterFirstGameSamples.map((s) => s.rssKb);
  if (after.length < 2 * RSS_WINDOW) {
    failures.push(`${name}: only ${after.length} samples after the first game, too few to judge ` +
                  `memory (${2 * RSS_WINDOW} needed)`);
    return failures;
  }
  const growth = median(after.slice(-RSS_WINDOW)) - median(after.slice(0, RSS_WINDOW));
  if (growth >= RSS_GROWTH_LIMIT_KB) {
    failures.push(`${name}: resident memory grew by ${growth} kB after the first game ` +
                  `(limit ${RSS_GROWTH_LIMIT_KB} kB)`);
  }
  return failures;
}

/**
 * Refused events of every player, summed by event name into `totals`, and those of connections
 * that never logged in into `anonymous` too.
 */
async function addRefusedEvents(totals, anonymous) {
  for (const player of (await h.admin.get('players')).players) {
    for (const [event, count] of Object.entries(player.refused)) {
      totals[event] = (totals[event] || 0) + count;
      if (player.user_id === 0) anonymous[event] = (anonymous[event] || 0) + count;
    }
  }
}

// Events shown before each refused event, so a report tells what led to it; refusals past the
// first few are only counted.
const EVENTS_BEFORE_REFUSAL = 8;
const REFUSALS_SHOWN = 6;

function eventLine({time, direction, event, payload, problem}) {
  const shown = JSON.stringify(payload);
  const text = shown.length > 160 ? `${shown.slice(0, 160)}...` : shown;
  return `${time} ${direction} ${event} ${text}${problem ? ` -> refused: ${problem}` : ''}`;
}

/** The first refused events of the players, each with the events that came before it. */
async function refusalReports() {
  const reports = [];
  for (const account of Object.keys(ACCOUNTS)) {
    const events = await h.admin.events(account);
    events.forEach((event, at) => {
      if (!event.problem) return;
      const context = events.slice(Math.max(0, at - EVENTS_BEFORE_REFUSAL), at + 1);
      reports.push(`refused ${event.event} of ${account}:\n    ` +
                   context.map(eventLine).join('\n    '));
    });
  }
  return reports.slice(0, REFUSALS_SHOWN);
}

/**
 * Refused events beyond those a restart brings: the first "login" of each player on the new
 * simulator carries a token the old one issued, which is refused once ("unauthorized").
 */
function refusalFailures(refused, restarts) {
  const failures = [];
  const staleLogins = Object.keys(ACCOUNTS).length * restarts;
  for (const [event, count] of Object.entries(refused)) {
    const expected = event === 'login' ? staleLogins : 0;
    if (count > expected) failures.push(`${count} "${event}" event(s) refused (expected ${expected})`);
  }
  return failures;
}

function playFailures(watch, refused) {
  const failures = [];
  if (watch.finished() === 0) failures.push('no game finished');
  for (const game of watch.abandoned()) {
    failures.push(`game ${game.room} was left unfinished (status ${game.status}, ` +
                  `${game.handsCount} moves) when a newer game was opened`);
  }
  if (watch.longestPauseMs > STALL_LIMIT_S * 1000) {
    failures.push(`play made no progress for ${(watch.longestPauseMs / 1000).toFixed(0)} s ` +
                  `(limit ${STALL_LIMIT_S} s)`);
  }
  return failures;
}

// ---- The run ------------------------------------------------------------------------------------

/** One soak run: the instances, the disturbances, the samples and the verdict. */
class Soak {
  constructor(run, {minutes, seed, restarts}, report) {
    this.run = run;
    this.minutes = minutes;
    this.seed = seed;
    this.restarts = restarts;
    // Refused events and their reports, from the simulators restarted so far.
    this.refused = {};
    this.refusedAnonymous = {};
    this.refusals = [];
    // Set while the simulator restarts: nothing asks it anything meanwhile.
    this.restarting = false;
    this.random = makeRandom(seed);
    this.report = report;
    this.watch = new PlayWatch();
    this.counts = {drops: 0, dropsMissed: 0, kills: 0, killsMissed: 0};
    this.fault = null;
  }

  /** Plays for the set time, disturbing and sampling; throws when a process ends early. */
  async play() {
    this.report(`soak: ${this.minutes} min, seed ${this.seed}, ${this.restarts} simulator restart(s)`);
    await this.run.startSimulator(ACCOUNTS);
    this.instances = Object.entries(ACCOUNTS).map(([account, password], index) => ({
      name: account, orvex: this.run.startOrvex({account, password}), index, samples: [],
      firstGameAt: null,
    }));
    this.deadline = Date.now() + this.minutes * 60 * 1000;
    await this.sample();
    const guard = (task) => task.catch((error) => {
      this.fault = this.fault || error;
    });
    await Promise.all([
      guard(every(() => SAMPLE_EVERY_S, this.over, () => this.sample())),
      ...this.instances.map((instance) => guard(this.dropping(instance))),
      ...this.instances.map((instance) => guard(this.killing(instance))),
      guard(this.restartingSimulator()),
    ]);
    if (this.fault) throw this.fault;
    await this.sample();
  }

  over = () => this.fault !== null || Date.now() >= this.deadline;

  async sample() {
    const ended = this.run.unexpectedEnd();
    if (ended) throw new Error(`${ended.name} ended (${JSON.stringify(ended.exit)})`);
    if (this.restarting) return;
    await this.watch.update();
    for (const instance of this.instances) {
      instance.samples.push(sampleProcess(instance.orvex.pid));
      if (instance.firstGameAt === null && this.watch.finished() > 0) {
        instance.firstGameAt = instance.samples.length - 1;
      }
    }
  }

  dropping(instance) {
    const [shortest, longest] = DROP_EVERY_S;
    return every(() => shortest + this.random() * (longest - shortest), this.over, async () => {
      if (this.restarting) return;
      this.counts[await drop(instance.name) ? 'drops' : 'dropsMissed'] += 1;
    });
  }

  /** Kills the instance's engine every period; the second instance's half a period later. */
  killing(instance) {
    let offset = instance.index * KILL_EVERY_S / 2;
    const wait = () => {
      const next = KILL_EVERY_S + offset + (this.random() * 2 - 1) * KILL_JITTER_S;
      offset = 0;
      return next;
    };
    return every(wait, this.over, async () => {
      this.counts[killEngine(instance.orvex.pid) ? 'kills' : 'killsMissed'] += 1;
    });
  }

  /** Restarts the simulator `restarts` times, evenly spread over the run. */
  restartingSimulator() {
    const periodS = this.minutes * 60 / (this.restarts + 1);
    let done = 0;
    return every(() => periodS, () => this.over() || done >= this.restarts, async () => {
      await this.watch.update();
      await this.keepRefusals();
      this.watch.retire();
      this.restarting = true;
      try {
        await this.run.restartSimulator();
      } finally {
        this.restarting = false;
      }
      this.watch.restarted();
      done += 1;
    });
  }

  /** Keeps the refused events of the simulator now running, which a restart forgets. */
  async keepRefusals() {
    await addRefusedEvents(this.refused, this.refusedAnonymous);
    this.refusals.push(...await refusalReports());
  }

  /** Reports what was measured; throws with every threshold that failed. */
  async judge() {
    const {watch, counts, report} = this;
    await this.keepRefusals();
    const refused = this.refused;
    const started = watch.started();
    report(`games: ${started} started, ${watch.finished()} finished, ` +
           `${watch.earlier.endedByRestart} ended by a restart, ${watch.playing()} in progress; ` +
           `longest pause in play ${(watch.longestPauseMs / 1000).toFixed(0)} s`);
    for (const [i, {at, firstMoveAt}] of watch.restarts.entries()) {
      report(`restart ${i + 1}: ${firstMoveAt === null ? 'no move since' :
        `first move of the next game ${((firstMoveAt - at) / 1000).toFixed(1)} s later`}`);
    }
    report(`drops: ${counts.drops} (${counts.dropsMissed} found the player not connected); ` +
           `engine kills: ${counts.kills} (${counts.killsMissed} found no engine)`);
    report(`moves refused: ${refused.gen_move || 0}; refused events by name: ` +
           `${JSON.stringify(refused)}, of which from connections not logged in: ` +
           `${JSON.stringify(this.refusedAnonymous)}`);
    for (const line of this.refusals.slice(0, REFUSALS_SHOWN)) report(line);
    const failures = [...playFailures(watch, refused), ...refusalFailures(refused, this.restarts)];
    for (const instance of this.instances) {
      const marks = milestones(instance.samples, instance.firstGameAt ?? instance.samples.length);
      report(table(instance.name, instance.orvex.pid, marks));
      failures.push(...instanceFailures(instance.name, instance.samples, marks));
    }
    if (failures.length > 0) {
      throw new Error(`soak: ${failures.length} threshold(s) failed:\n  ${failures.join('\n  ')}`);
    }
    report('soak: every threshold held');
  }
}

async function main() {
  const options = readOptions();
  const report = (line) => process.stdout.write(`${line}\n`);
  try {
    await h.runHarness('soak', async (run) => {
      const soak = new Soak(run, options, report);
      await soak.play();
      await soak.judge();
    }, report);
  } catch (error) {
    process.stderr.write(`${error.message}\n`);
    process.exitCode = 1;
  }
}

main();
