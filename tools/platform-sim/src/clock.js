'use strict';
// The two players' clocks of a game in Japanese byo-yomi: main time first, then a number of
// periods of equal length. A move made within a period keeps that period; each period that runs
// out is lost; a player who loses the last one (or runs out of main time with no periods) has
// lost on time. Only the clock of the player to move runs.

const {BLACK, WHITE} = require('./board');

const COLOUR_PREFIX = {[BLACK]: 'black', [WHITE]: 'white'};
// The time source of the clocks; a pending fall does not keep the process alive.
const REAL_TIME = {
  now: () => Date.now(),
  setTimeout: (callback, ms) => setTimeout(callback, ms).unref(),
  clearTimeout: (timer) => clearTimeout(timer),
};

class GameClock {
  /**
   * settings: {mainTime, byoYomi, byoYomiPeriods}, in seconds and periods. time: {now(),
   * setTimeout(callback, ms), clearTimeout(timer)} in milliseconds; tests pass their own.
   */
  constructor(settings, time = REAL_TIME) {
    this.periodMs = settings.byoYomi * 1000;
    this.left = {};
    for (const colour of [BLACK, WHITE]) {
      this.left[colour] = {mainMs: settings.mainTime * 1000, periods: settings.byoYomiPeriods};
    }
    this.time = time;
    this.running = 0;
    this.since = 0;
    this.timer = null;
  }

  /** Starts the clock of `colour`, the first to move; onFlagFall(colour) runs when one falls. */
  start(colour, onFlagFall) {
    this.onFlagFall = onFlagFall;
    this.run(colour);
  }

  /** True while the player to move still has time (it is false for a moment before the fall). */
  hasTimeLeft() {
    return this.running !== 0 && totalMs(this.liveLeft(this.running), this.periodMs) > 0;
  }

  /** The player to move has moved: its time used is charged and `colour`'s clock starts. */
  turnTo(colour) {
    this.left[this.running] = this.liveLeft(this.running);
    this.run(colour);
  }

  /**
   * The fields as they stood when the player to move began: what the update of a turn reports,
   * however many milliseconds it is built after the clock started.
   */
  fieldsAtTurn() {
    return this.fields(this.since);
  }

  stop() {
    this.time.clearTimeout(this.timer);
    this.timer = null;
    this.running = 0;
  }

  /**
   * What the game information says of the clocks, as of `at` (now by default): each colour's main
   * time left in whole seconds (rounded down), its byo-yomi periods left, and 1 when it is in
   * byo-yomi.
   */
  fields(at = this.time.now()) {
    const fields = {};
    for (const colour of [BLACK, WHITE]) {
      const left = this.liveLeft(colour, at);
      const prefix = COLOUR_PREFIX[colour];
      fields[`${prefix}ReadTime`] = Math.floor(left.mainMs / 1000);
      fields[`${prefix}ReadSecLimit`] = left.periods;
      fields[`${prefix}IsReadSec`] = left.mainMs === 0 ? 1 : 0;
    }
    return fields;
  }

  run(colour) {
    this.time.clearTimeout(this.timer);
    this.running = colour;
    this.since = this.time.now();
    this.timer =
        this.time.setTimeout(() => this.fall(colour), totalMs(this.left[colour], this.periodMs));
  }

  fall(colour) {
    this.left[colour] = {mainMs: 0, periods: 0};
    this.stop();
    this.onFlagFall(colour);
  }

  /** The time `colour` has left at this moment, its running turn charged. */
  liveLeft(colour, at = this.time.now()) {
    const left = this.left[colour];
    if (colour !== this.running) return left;
    const used = at - this.since;
    if (used <= left.mainMs) return {mainMs: left.mainMs - used, periods: left.periods};
    const lost = this.periodMs > 0 ? Math.floor((used - left.mainMs) / this.periodMs) : Infinity;
    return {mainMs: 0, periods: Math.max(0, left.periods - lost)};
  }
}

/** Main time and every period left, in milliseconds: how long until the flag falls. */
function totalMs(left, periodMs) {
  return left.mainMs + left.periods * periodMs;
}

module.exports = {GameClock};
