'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {GameClock} = require('../src/clock');
const {BLACK, WHITE} = require('../src/board');

/** A time source that moves only when told to, firing the timers that fall due on the way. */
class FakeTime {
  constructor() {
    this.ms = 0;
    this.timers = new Set();
  }

  now() {
    return this.ms;
  }

  setTimeout(callback, ms) {
    const timer = {at: this.ms + ms, callback};
    this.timers.add(timer);
    return timer;
  }

  clearTimeout(timer) {
    this.timers.delete(timer);
  }

  advance(ms) {
    const end = this.ms + ms;
    for (;;) {
      const due = [...this.timers].filter((t) => t.at <= end).sort((a, b) => a.at - b.at)[0];
      if (!due) break;
      this.timers.delete(due);
      this.ms = due.at;
      due.callback();
    }
    this.ms = end;
  }
}

function startedClock(settings) {
  const time = new FakeTime();
  const clock = new GameClock(settings, time);
  const falls = [];
  clock.start(BLACK, (colour) => falls.push({colour, at: time.now()}));
  return {time, clock, falls};
}

const pick = (fields, colour) => {
  const prefix = colour === BLACK ? 'black' : 'white';
  return [fields[`${prefix}ReadTime`], fields[`${prefix}ReadSecLimit`], fields[`${prefix}IsReadSec`]];
};

// Each step: [milliseconds the player to move thinks, then the colour whose turn starts].
const cases = [
  {
    name: 'only the clock of the player to move runs',
    settings: {mainTime: 10, byoYomi: 5, byoYomiPeriods: 3},
    steps: [[3000, WHITE], [1500, BLACK]],
    black: [7, 3, 0], white: [8, 3, 0],
  },
  {
    name: 'a move within a byo-yomi period keeps the period',
    settings: {mainTime: 2, byoYomi: 5, byoYomiPeriods: 3},
    steps: [[6900, WHITE]],
    black: [0, 3, 1], white: [2, 3, 0],
  },
  {
    name: 'each period that runs out is lost, and a period starts afresh with each turn',
    settings: {mainTime: 2, byoYomi: 5, byoYomiPeriods: 3},
    steps: [[7100, WHITE], [0, BLACK], [4900, WHITE], [0, BLACK], [5000, WHITE]],
    black: [0, 1, 1], white: [2, 3, 0],
  },
];

for (const {name, settings, steps, black, white} of cases) {
  test(name, () => {
    const {time, clock, falls} = startedClock(settings);
    for (const [ms, next] of steps) {
      time.advance(ms);
      clock.turnTo(next);
    }
    const fields = clock.fields();
    assert.deepEqual(pick(fields, BLACK), black, 'black');
    assert.deepEqual(pick(fields, WHITE), white, 'white');
    assert.deepEqual(falls, []);
  });
}

const falls = [
  ['after the main time and every period', {mainTime: 1, byoYomi: 2, byoYomiPeriods: 2}, 5000],
  ['after the main time when there are no periods', {mainTime: 3, byoYomi: 30, byoYomiPeriods: 0},
   3000],
  ['after the main time when periods have no length', {mainTime: 3, byoYomi: 0, byoYomiPeriods: 3},
   3000],
];

for (const [name, settings, fallsAt] of falls) {
  test(`the flag falls ${name}, not a moment earlier`, () => {
    const {time, clock, falls: fallen} = startedClock(settings);
    time.advance(fallsAt - 1);
    assert.equal(clock.hasTimeLeft(), true);
    assert.deepEqual(fallen, []);
    time.advance(1);
    assert.deepEqual(fallen, [{colour: BLACK, at: fallsAt}]);
    assert.equal(clock.hasTimeLeft(), false);
    assert.deepEqual(pick(clock.fields(), BLACK), [0, 0, 1]);
    time.advance(60000);
    assert.equal(fallen.length, 1);
  });
}

test('the fields show the running clock as of now', () => {
  const {time, clock} = startedClock({mainTime: 2, byoYomi: 5, byoYomiPeriods: 3});
  time.advance(1200);
  assert.deepEqual(pick(clock.fields(), BLACK), [0, 3, 0]);
  time.advance(6000);
  assert.deepEqual(pick(clock.fields(), BLACK), [0, 2, 1]);
});

test('the fields of a turn show the clocks as the turn began', () => {
  const {time, clock} = startedClock({mainTime: 4, byoYomi: 5, byoYomiPeriods: 3});
  time.advance(1500);
  clock.turnTo(WHITE);
  time.advance(1);
  assert.deepEqual([pick(clock.fields(), BLACK), pick(clock.fields(), WHITE)],
                   [[2, 3, 0], [3, 3, 0]]);
  assert.deepEqual([pick(clock.fieldsAtTurn(), BLACK), pick(clock.fieldsAtTurn(), WHITE)],
                   [[2, 3, 0], [4, 3, 0]]);
});

test('a move in time moves the fall to the other player\'s clock', () => {
  const {time, clock, falls: fallen} = startedClock({mainTime: 4, byoYomi: 0, byoYomiPeriods: 0});
  time.advance(3000);
  clock.turnTo(WHITE);
  time.advance(3999);
  assert.deepEqual(fallen, []);
  time.advance(1);
  assert.deepEqual(fallen, [{colour: WHITE, at: 7000}]);
});

test('a stopped clock never falls', () => {
  const {time, clock, falls: fallen} = startedClock({mainTime: 1, byoYomi: 0, byoYomiPeriods: 0});
  clock.stop();
  time.advance(10000);
  assert.deepEqual(fallen, []);
  assert.equal(time.timers.size, 0);
});
