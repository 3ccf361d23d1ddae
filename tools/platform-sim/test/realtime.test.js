'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {
  startTestSimulator, httpLogin, Eio3Client, connectPlayer, matchedPair, waitForEvent, getJson,
} = require('../testlib/helpers');

test('Engine.IO 3 over WebSocket: open packet, "40" from the server, ping answered', async (t) => {
  const sim = await startTestSimulator();
  t.after(() => sim.close());
  const client = new Eio3Client(sim.addresses.rt);
  const open = await client.connect();
  assert.equal(typeof open.sid, 'string');
  assert.deepEqual(open.upgrades, []);
  await client.next((p) => p === '40');
  client.send('2');
  await client.next((p) => p === '3');
  await client.close();
});

test('"login" with a token of the service API gets "userinfo"; another token does not', async (t) => {
  const sim = await startTestSimulator();
  t.after(() => sim.close());
  const {token, userId} = await httpLogin(sim, 'alice', 'alice-pw');
  const client = new Eio3Client(sim.addresses.rt);
  await client.connect();
  client.emit('login', {hall: '1', token: 'not-a-token'});
  assert.deepEqual(await client.event('unauthorized'), {message: 'unknown token'});
  assert.deepEqual(client.events('userinfo'), []);
  client.emit('login', {hall: '1', token});
  assert.deepEqual(await client.event('userinfo'), {user_name: 'alice', user_id: userId});
  await client.close();
});

test('entering the lobby gets its "init"', async (t) => {
  const sim = await startTestSimulator();
  t.after(() => sim.close());
  const alice = await connectPlayer(sim, 'alice', 'alice-pw');
  alice.emitEnvelope('entry_room');
  assert.deepEqual(await alice.client.event('init'), {room: '0', game_info: {}});
  await alice.client.close();
});

const GAME_INFO_KEYS = [
  'sgf', 'boardSize', 'status', 'role', 'curColor', 'handsCount', 'blackReadTime',
  'whiteReadTime', 'readSecTime', 'readSecLimit', 'blackReadSecLimit', 'whiteReadSecLimit',
  'blackIsReadSec', 'blackIsOff', 'whiteIsOff', 'blackName', 'whiteName', 'resultDesc', 'hall',
  'room', 'komi', 'handicap',
];

test('a game from matching to its end', async (t) => {
  const resultsDir = fs.mkdtempSync(path.join(os.tmpdir(), 'platform-sim-'));
  const sim = await startTestSimulator({resultsDir, mainTime: 300, byoYomi: 20});
  t.after(async () => {
    await sim.close();
    fs.rmSync(resultsDir, {recursive: true, force: true});
  });
  const {black, white, room} = await matchedPair(sim);

  await t.test('players who sent the same key are paired into one room', () => {
    assert.match(room, /^[0-9]+$/);
    assert.deepEqual([black.info.role, white.info.role], [1, -1]);
  });

  await t.test('"init" carries the whole game information', () => {
    for (const key of GAME_INFO_KEYS) assert.ok(key in black.info, `missing ${key}`);
    assert.deepEqual({...black.info, role: undefined}, {...white.info, role: undefined});
    assert.equal(black.info.sgf, '(;GM[1]FF[4]SZ[9]KM[7.5]HA[0]PB[' + black.userinfo.user_name +
                 ']PW[' + white.userinfo.user_name + '])');
    assert.equal(black.info.boardSize, 9);
    assert.equal(black.info.status, 1);
    assert.equal(black.info.curColor, 1);
    assert.equal(black.info.handsCount, 0);
    assert.equal(black.info.blackReadTime, 300);
    assert.equal(black.info.readSecTime, 20);
    assert.equal(black.info.room, room);
    assert.equal(black.info.hall, '1');
  });

  await t.test('"ready" from both starts the game', async () => {
    black.emitEnvelope('ready');
    await waitForEvent(sim, black.userId, 'ready');
    white.emitEnvelope('ready');
    for (const p of [black, white]) {
      assert.deepEqual(await p.client.event('update_game'),
                       {status: 2, curColor: 1, handsCount: 0});
    }
  });

  await t.test('a move of the player to move is relayed to both', async () => {
    black.emitEnvelope('gen_move', {move: {x: 4, y: 4, c: '1', mcnt: 1}});
    for (const p of [black, white]) {
      assert.deepEqual(await p.client.event('update_game', 1), {handsCount: 1, curColor: -1});
      assert.deepEqual(await p.client.event('move'), {move: {x: 4, y: 4, c: 1, mcnt: 1}});
      const updateAt = p.client.packets.findIndex((x) => x.startsWith('42["update_game",{"hands'));
      const moveAt = p.client.packets.findIndex((x) => x.startsWith('42["move"'));
      assert.ok(updateAt < moveAt, '"update_game" comes before "move"');
    }
  });

  const refusals = [
    ['a move out of turn', black, {x: 2, y: 2, c: '1', mcnt: 2}, 'not your turn'],
    ['a move on an occupied point', white, {x: 4, y: 4, c: '-1', mcnt: 2}, 'point is occupied'],
    ['a move off the board', white, {x: 9, y: 0, c: '-1', mcnt: 2}, 'point is off the board'],
    ['a move in the other colour', white, {x: 2, y: 2, c: '1', mcnt: 2}, 'colour is not yours'],
  ];
  for (const [name, player, move, reason] of refusals) {
    await t.test(`refused: ${name}`, async () => {
      player.emitEnvelope('gen_move', {move});
      const refusedBefore = player.client.events('illegal_move').length;
      assert.deepEqual(await player.client.event('illegal_move', refusedBefore), {move, reason});
      const sameMove = (e) => JSON.stringify(e.payload.move) === JSON.stringify(move);
      const recorded = await waitForEvent(sim, player.userId, 'gen_move', sameMove);
      assert.equal(recorded.problem, reason);
    });
  }

  await t.test('the players list counts the refused events by name', async () => {
    const players = (await getJson(sim.url('rt', '/admin/players'))).body.players;
    const refused = (p) => players.find((entry) => entry.user_id === p.userId).refused;
    assert.deepEqual(refused(black), {gen_move: 1});
    assert.deepEqual(refused(white), {gen_move: 3});
  });

  await t.test('refused moves leave the game as it was', () => {
    const game = sim.sim.rooms.game(room);
    assert.equal(game.moves.length, 1);
    assert.equal(game.curColor, -1);
    assert.equal(black.client.events('move').length, 1);
  });

  await t.test('"give_up" ends the game for the other colour and records it', async () => {
    white.emitEnvelope('give_up');
    for (const p of [black, white]) {
      assert.deepEqual(await p.client.event('update_game', 2),
                       {status: 3, result: 1, resultDesc: '黑中盘胜'});
    }
    const sgf = fs.readFileSync(path.join(resultsDir, `game-${room}.sgf`), 'utf8');
    assert.match(sgf, /RE\[B\+R\];B\[ee\]\)\n$/);
    const summary = JSON.parse(fs.readFileSync(path.join(resultsDir, `game-${room}.json`), 'utf8'));
    assert.equal(summary.result.resultDesc, '黑中盘胜');
    assert.equal(summary.result.endedBy, 'give_up');
  });

  await t.test('the finished game is listed until the player deletes it', async () => {
    const url = sim.url('rt', `/api/game.melist/1/${black.userId}`);
    assert.deepEqual((await getJson(url)).body.Result.map((g) => [g.id, g.status]),
                     [[Number(room), 3]]);
    black.emitEnvelope('del_my_game');
    black.emitEnvelope('leave_room');
    await waitForEvent(sim, black.userId, 'leave_room');
    assert.deepEqual((await getJson(url)).body, {Status: 1200, Result: [], Message: 'success'});
    assert.equal(sim.sim.players.get(black.userId).room, '0');
  });

  await Promise.all([black.client.close(), white.client.close()]);
});

test('the same seed draws the same colours', async () => {
  const blackNames = [];
  for (let i = 0; i < 2; i += 1) {
    const sim = await startTestSimulator({seed: 1234});
    const {black, white} = await matchedPair(sim);
    blackNames.push(black.userinfo.user_name);
    await Promise.all([black.client.close(), white.client.close()]);
    await sim.close();
  }
  assert.equal(blackNames[0], blackNames[1]);
});

test('events with a wrong envelope are recorded as refused', async (t) => {
  const sim = await startTestSimulator();
  t.after(() => sim.close());
  const alice = await connectPlayer(sim, 'alice', 'alice-pw');
  alice.emitEnvelope('entry_room', {platform: 3});
  const recorded = await waitForEvent(sim, alice.userId, 'entry_room');
  assert.equal(recorded.problem, 'envelope "platform" is not 4');
  alice.emitEnvelope('entry_room');
  await alice.client.event('init');
  await alice.client.sync();
  assert.equal(alice.client.events('init').length, 1);
  await alice.client.close();
});

test('with clocks on, only the mover\'s clock runs and a player out of time loses', async (t) => {
  const resultsDir = fs.mkdtempSync(path.join(os.tmpdir(), 'platform-sim-'));
  const sim = await startTestSimulator(
      {resultsDir, clocks: true, mainTime: 2, byoYomi: 1, byoYomiPeriods: 1});
  t.after(async () => {
    await sim.close();
    fs.rmSync(resultsDir, {recursive: true, force: true});
  });
  const {black, white, room} = await matchedPair(sim);
  for (const p of [black, white]) p.emitEnvelope('ready');

  await t.test('the start of the game tells each colour\'s time and periods', async () => {
    assert.deepEqual(await black.client.event('update_game'), {
      status: 2, curColor: 1, handsCount: 0, blackReadTime: 2, whiteReadTime: 2,
      blackReadSecLimit: 1, whiteReadSecLimit: 1, blackIsReadSec: 0, whiteIsReadSec: 0,
    });
  });

  await t.test('a move tells the time the mover has left; the waiting player\'s stays', async () => {
    await new Promise((resolve) => setTimeout(resolve, 1100));
    black.emitEnvelope('gen_move', {move: {x: 4, y: 4, c: '1', mcnt: 1}});
    const update = await white.client.event('update_game', 1);
    assert.equal(update.blackReadTime, 0);
    assert.equal(update.whiteReadTime, 2);
    assert.deepEqual([update.blackReadSecLimit, update.whiteReadSecLimit], [1, 1]);
  });

  await t.test('the player who does not move in time loses the game on time', async () => {
    for (const p of [black, white]) {
      assert.deepEqual(await p.client.event('update_game', 2),
                       {status: 3, result: 1, resultDesc: '黑超时胜'});
    }
    const summary = JSON.parse(fs.readFileSync(path.join(resultsDir, `game-${room}.json`), 'utf8'));
    assert.equal(summary.result.endedBy, 'time');
    assert.match(fs.readFileSync(path.join(resultsDir, `game-${room}.sgf`), 'utf8'), /RE\[B\+T\]/);
  });

  await t.test('a move after the fall is refused', async () => {
    white.emitEnvelope('gen_move', {move: {x: 2, y: 2, c: '-1', mcnt: 2}});
    assert.equal((await white.client.event('illegal_move')).reason, 'game is not being played');
  });

  await Promise.all([black.client.close(), white.client.close()]);
});
