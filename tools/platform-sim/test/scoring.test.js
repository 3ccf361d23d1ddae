'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {Position} = require('../src/board');
const {parseSgf, replay} = require('../src/sgf');
const {startTestSimulator, postJson} = require('../testlib/helpers');

test('the scoring service counts area: black minus white minus komi', async (t) => {
  const sim = await startTestSimulator();
  t.after(() => sim.close());
  const score = (body) => postJson(sim.url('score', '/api/score'), body);
  const cases = [
    // Black wall on column c, white wall on column g: black 27 (a-c), white 27 (g-i), d-f neutral.
    ['two walls', '(;SZ[9]KM[7.5]' + wall('B', 2, 'W', 6) + ')', -7.5],
    // Only black stones: the whole board is black's.
    ['one colour', '(;SZ[9]KM[6.5];B[ee];W[tt];B[cc])', 81 - 6.5],
    ['empty board', '(;SZ[9]KM[0])', 0],
    // Black captures white's corner stone aa: black 2 stones + the corner, white 1 stone.
    ['with a capture', '(;SZ[5]KM[0.5];W[aa];B[ba];W[ee];B[ab])', 3 - 1 - 0.5],
  ];
  for (const [name, sgf, cn] of cases) {
    await t.test(name, async () => {
      const reply = await score({sgf, mode: 2});
      assert.deepEqual(reply.body, {Status: 1200, Result: {cn}, Message: 'success'});
    });
  }
  await t.test('a body without "sgf" is refused', async () => {
    assert.equal((await score({mode: 2})).body.Status, 1400);
  });
  assert.equal(sim.sim.scoreRequests.length, cases.length);
});

/** Alternating moves that build a black wall on column bx and a white wall on column wx. */
function wall(b, bx, w, wx) {
  let text = '';
  for (let y = 0; y < 9; y += 1) {
    const row = String.fromCharCode(97 + y);
    text += `;${b}[${String.fromCharCode(97 + bx)}${row}];${w}[${String.fromCharCode(97 + wx)}${row}]`;
  }
  return text;
}

test('board rules', async (t) => {
  await t.test('a stone on the last liberty captures and sets the ko record', () => {
    const p = new Position(9);
    for (const [x, y, c] of [[1, 0, 1], [0, 1, 1], [2, 1, 1], [1, 1, -1]]) p.set(x, y, c);
    assert.equal(p.illegality(1, 2, 1), null);
    assert.deepEqual(p.apply(1, 2, 1), [{x: 1, y: 1, c: -1}]);
    assert.equal(p.get(1, 1), 0);
    assert.equal(p.blackCaptures, 1);
    assert.deepEqual(p.ko, {x: 1, y: 1, c: -1});
  });

  await t.test('ko: the single stone just captured cannot be retaken at once', () => {
    const p = new Position(5);
    // Black: b1 shape around (1,1); white around (2,1).
    const stones = [[1, 0, 1], [0, 1, 1], [1, 2, 1], [2, 0, -1], [3, 1, -1], [2, 2, -1], [2, 1, 1]];
    for (const [x, y, c] of stones) p.set(x, y, c);
    const captured = p.apply(1, 1, -1); // white captures black (2,1)
    assert.deepEqual(captured, [{x: 2, y: 1, c: 1}]);
    assert.equal(p.illegality(2, 1, 1), 'ko retake');
    p.apply(4, 4, 1); // black plays elsewhere
    p.apply(4, 3, -1);
    assert.equal(p.illegality(2, 1, 1), null);
  });

  await t.test('a retake at the ko point that captures two stones is no ko', () => {
    const p = new Position(9);
    const stones = [[1, 0, 1], [0, 1, 1], [1, 2, 1], [3, 1, 1],
                    [2, 0, -1], [3, 0, -1], [1, 1, -1], [4, 1, -1], [2, 2, -1], [3, 2, -1]];
    for (const [x, y, c] of stones) p.set(x, y, c);
    assert.deepEqual(p.apply(2, 1, 1), [{x: 1, y: 1, c: -1}]);
    assert.equal(p.illegality(1, 1, -1), null);
    assert.equal(p.apply(1, 1, -1).length, 2);
  });

  await t.test('suicide is refused, a capturing move into no liberty is not', () => {
    const p = new Position(5);
    for (const [x, y, c] of [[1, 0, -1], [0, 1, -1]]) p.set(x, y, c);
    assert.equal(p.illegality(0, 0, 1), 'suicide');
    p.set(2, 0, 1);
    p.set(1, 1, 1);
    p.set(0, 2, 1);
    // Now (0,0) for black captures both white stones.
    assert.equal(p.illegality(0, 0, 1), null);
    assert.equal(p.apply(0, 0, 1).length, 2);
    assert.equal(p.ko, null);
  });

  await t.test('replaying an SGF keeps the first variation and the set-up stones', () => {
    const game = parseSgf('(;SZ[9]KM[6.5]HA[2]AB[cc][gg];W[ee](;B[dd])(;B[ff];W[aa]))');
    assert.deepEqual([game.size, game.komi, game.handicap], [9, 6.5, 2]);
    assert.deepEqual(game.moves, [{x: 4, y: 4, c: -1}, {x: 3, y: 3, c: 1}]);
    const position = replay(game);
    assert.equal(position.get(2, 2), 1);
    assert.equal(position.get(5, 5), 0);
  });
});
