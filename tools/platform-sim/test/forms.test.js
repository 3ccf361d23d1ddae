'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const {makeForms} = require('../src/forms');

const GAME = {status: 2, role: 1, curColor: -1, handsCount: 4, blackReadTime: 60, komi: 7.5,
  readSecTime: 15, whiteReadSecLimit: 3, sgf: '(;SZ[9])', blackName: 'kim'};

test('without mixed forms every payload goes out as it is', () => {
  const forms = makeForms();
  const payload = {game_info: GAME};
  assert.equal(forms('init', payload), payload);
});

test('mixed forms send each getter-read number as a number or as its text, at random', () => {
  const forms = makeForms({mixed: true, seed: 3});
  const seen = new Map();
  for (let i = 0; i < 40; i += 1) {
    const info = forms('init', {room: '12', game_info: GAME}).game_info;
    for (const [key, value] of Object.entries(info)) {
      if (typeof GAME[key] !== 'number') {
        assert.equal(value, GAME[key], key);
        continue;
      }
      assert.equal(Number(value), GAME[key], key);
      seen.set(key, (seen.get(key) || new Set()).add(typeof value));
    }
  }
  for (const [key, types] of seen) assert.deepEqual([...types].sort(), ['number', 'string'], key);
});

test('mixed forms keep what the client reads as numbers only, and send curColor as text', () => {
  const forms = makeForms({mixed: true, seed: 5});
  for (let i = 0; i < 20; i += 1) {
    const move = forms('move', {move: {x: 3, y: 4, c: 1, mcnt: 7}}).move;
    assert.equal(move.x, 3);
    assert.equal(move.y, 4);
    assert.equal(Number(move.c), 1);
    assert.deepEqual(forms('waiting', {room: 57}), {room: 57});
    assert.equal(forms('update_game', {curColor: 1, handsCount: 3}).curColor, '1');
  }
  const rule = forms('rule', {regular_time: 600, readsec_time: 30, create_by: 12});
  assert.deepEqual(Object.values(rule).map(Number), [600, 30, 12]);
  const list = forms('game list', [{id: 812, status: 2, blackName: 'kim'}]);
  assert.deepEqual([Number(list[0].id), Number(list[0].status), list[0].blackName],
                   [812, 2, 'kim']);
});
