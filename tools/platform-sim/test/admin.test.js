'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {startTestSimulator, connectPlayer, matchedPair, postJson, getJson, waitForEvent, until} =
    require('../testlib/helpers');

test('admin interface', async (t) => {
  const sim = await startTestSimulator();
  t.after(() => sim.close());
  const admin = (path, body) => (body === undefined ? getJson(sim.url('rt', `/admin/${path}`)) :
      postJson(sim.url('rt', `/admin/${path}`), body));
  const [alice, bob] = await Promise.all([
    connectPlayer(sim, 'alice', 'alice-pw'), connectPlayer(sim, 'bob', 'bob-pw'),
  ]);

  await t.test('an invitation reaches its player as a "notice" and is served by /get_rule/',
               async () => {
    const created = await admin('invitations',
                                {creator: 'alice', to: 'bob', regular_time: 7201, handicap: 2});
    assert.equal(created.http, 200);
    assert.equal(created.body.notified, true);
    const notice = await bob.client.event('notice');
    assert.deepEqual(notice, {type: 'invite', invite_id: created.body.id});
    const rule = await getJson(sim.url('rt', `/get_rule/${notice.invite_id}`));
    assert.deepEqual(rule.body, {
      Status: 1200, Message: 'success',
      Result: {
        regular_time: 7201, readsec_time: 30, handicap: 2, board_size: 9, komi: 7.5,
        creator_score: 1500, accepter_score: 1500, create_by: String(alice.userId),
        creator_name: 'alice',
      },
    });
    const missing = await getJson(sim.url('rt', '/get_rule/999'));
    assert.equal(missing.body.Status, 1404);
  });

  await t.test('accepting it opens a handicap game with the creator as white', async () => {
    bob.emitEnvelope('invite', {rule_id: '1'});
    const room = String((await bob.client.event('waiting')).room);
    assert.equal(String((await alice.client.event('waiting')).room), room);
    bob.room = room;
    bob.emitEnvelope('entry_room');
    const info = (await bob.client.event('init')).game_info;
    assert.equal(info.role, 1);
    assert.equal(info.curColor, -1);
    assert.equal(info.sgf, '(;GM[1]FF[4]SZ[9]KM[7.5]HA[2]PB[bob]PW[alice]AB[gc][cg])');
    const games = (await admin('games')).body.games;
    assert.deepEqual(games.map((g) => [g.room, g.black.name, g.white.name]),
                     [[room, 'bob', 'alice']]);
  });

  await t.test('a refused invitation is marked refused', async () => {
    const created = await admin('invitations', {creator: 'bob', to: 'alice'});
    alice.emitEnvelope('refuse_invite', {rule_id: created.body.id});
    await waitForEvent(sim, alice.userId, 'refuse_invite');
    const list = (await admin('invitations')).body.invitations;
    assert.equal(list.find((i) => i.id === created.body.id).state, 'refused');
  });

  await t.test('any event can be sent to a player; answers are recorded', async () => {
    const sent = await admin('send', {user: alice.userId, event: 'gg_undo', payload: {x: 1}});
    assert.deepEqual(sent.body, {sent: true});
    assert.deepEqual(await alice.client.event('gg_undo'), {x: 1});
    alice.emitEnvelope('gg_undo', {type: 3});
    await waitForEvent(sim, alice.userId, 'gg_undo');
    const events = (await admin('events/alice')).body.events;
    const undo = events.filter((e) => e.event === 'gg_undo').map((e) => [e.direction, e.payload.type]);
    assert.deepEqual(undo, [['sent', undefined], ['received', 3]]);
  });

  await t.test('unknown players and events are answered with an error', async () => {
    assert.equal((await admin('send', {user: 'nobody', event: 'draw'})).http, 404);
    assert.equal((await admin('send', {user: 'alice'})).http, 400);
    assert.equal((await admin('nothing-here')).http, 404);
  });

  await t.test('dropping a connection closes it', async () => {
    assert.deepEqual((await admin('drop', {user: 'alice'})).body, {dropped: true});
    await alice.client.closed;
    await until(async () => {
      const players = (await admin('players')).body.players;
      return players.find((p) => p.name === 'alice').connected === false;
    });
    assert.equal((await admin('drop', {user: 'alice'})).http, 409);
  });

  await bob.client.close();
});

test('a player dropped during a game is marked away until it enters again', async (t) => {
  const sim = await startTestSimulator();
  t.after(() => sim.close());
  const {black, white} = await matchedPair(sim);
  black.emitEnvelope('ready');
  white.emitEnvelope('ready');
  await white.client.event('update_game');
  await postJson(sim.url('rt', '/admin/drop'), {user: black.userId});
  assert.deepEqual(await white.client.event('update_game', 1), {blackIsOff: 1});
  const again = await connectPlayer(sim, black.userinfo.user_name, `${black.userinfo.user_name}-pw`);
  again.room = black.room;
  again.emitEnvelope('entry_room');
  const info = (await again.client.event('init')).game_info;
  assert.equal(info.blackIsOff, 0);
  assert.equal(info.status, 2);
  assert.deepEqual(await white.client.event('update_game', 2), {blackIsOff: 0});
  await Promise.all([again.client.close(), white.client.close()]);
});
