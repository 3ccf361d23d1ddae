'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {md5} = require('../src/accounts');
const {SECRET, startTestSimulator, signedHeaders, postJson, httpLogin} = require('../testlib/helpers');

test('account login', async (t) => {
  const sim = await startTestSimulator();
  t.after(() => sim.close());
  const login = (body, headers) => postJson(sim.url('api', '/authorize/byaccount'), body, headers);

  await t.test('a signed login with the MD5 of the right password gets 1200, token and id',
               async () => {
    const reply = await login({account: 'bob', password: md5('bob-pw')}, signedHeaders());
    assert.equal(reply.http, 200);
    assert.deepEqual(reply.body, {Status: 1200, Result: 1002, Message: 'success'});
    assert.match(reply.headers.get('usertoken'), /^[0-9a-f]{32}$/);
  });

  const now = Math.floor(Date.now() / 1000);
  const refusals = [
    ['wrong password', {account: 'bob', password: md5('nope')}, signedHeaders(), 1402],
    ['plain password', {account: 'bob', password: 'bob-pw'}, signedHeaders(), 1402],
    ['unknown account', {account: 'mallory', password: md5('x')}, signedHeaders(), 1402],
    ['no headers', {account: 'bob', password: md5('bob-pw')}, {}, 1401],
    ['other secret', {account: 'bob', password: md5('bob-pw')}, signedHeaders('othersecrt'), 1401],
    ['stale timestamp', {account: 'bob', password: md5('bob-pw')},
     signedHeaders(SECRET, now - 3600), 1401],
    ['wrong uuid', {account: 'bob', password: md5('bob-pw')},
     {...signedHeaders(), uuid: 'browser'}, 1401],
    ['wrong version', {account: 'bob', password: md5('bob-pw')},
     {...signedHeaders(), version: '2'}, 1401],
  ];
  for (const [name, body, headers, status] of refusals) {
    await t.test(`refused: ${name}`, async () => {
      const reply = await login(body, headers);
      assert.equal(reply.http, 200);
      assert.equal(reply.body.Status, status);
      assert.equal(reply.body.Result, null);
      assert.notEqual(reply.body.Message, '');
      assert.equal(reply.headers.get('usertoken'), null);
    });
  }

  await t.test('a mistyped header value is the only difference that refuses', async () => {
    const headers = signedHeaders();
    headers.accesstoken = headers.accesstoken.replace(/^./, (c) => (c === '0' ? '1' : '0'));
    assert.equal((await login({account: 'bob', password: md5('bob-pw')}, headers)).body.Status,
                 1401);
  });
});

test('with --open any account is created at its first login and keeps its password', async (t) => {
  const sim = await startTestSimulator({open: true});
  t.after(() => sim.close());
  const first = await httpLogin(sim, 'newcomer', 'pw1');
  const again = await httpLogin(sim, 'newcomer', 'pw1');
  assert.equal(first.userId, again.userId);
  assert.notEqual(first.token, again.token);
  await assert.rejects(httpLogin(sim, 'newcomer', 'other'), /1402/);
});

test('comment/add records a comment of a logged-in account only', async (t) => {
  const sim = await startTestSimulator();
  t.after(() => sim.close());
  const {token, userId} = await httpLogin(sim, 'alice', 'alice-pw');
  const comment = {type: 7, id: '1_3', content: 'hello', cmtType: 5, hand: 1};
  const url = sim.url('api', '/comment/add');
  const accepted = await postJson(url, comment, {...signedHeaders(), usertoken: token});
  assert.equal(accepted.body.Status, 1200);
  const refused = await postJson(url, comment, {...signedHeaders(), usertoken: 'bogus'});
  assert.equal(refused.body.Status, 1403);
  assert.deepEqual(sim.sim.comments.map(({time, ...rest}) => rest), [{user_id: userId, ...comment}]);
});

test('a login outage set through the admin interface fails every login until it ends',
     async (t) => {
  const sim = await startTestSimulator();
  t.after(() => sim.close());
  const outage = (status) => postJson(sim.url('rt', '/admin/login_outage'), {status});
  const login = () => fetch(sim.url('api', '/authorize/byaccount'), {
    method: 'POST', headers: signedHeaders(),
    body: JSON.stringify({account: 'alice', password: md5('alice-pw')}),
  });

  assert.equal((await outage(503)).http, 200);
  for (let i = 0; i < 2; ++i) {
    const failed = await login();
    assert.equal(failed.status, 503);
    assert.equal(await failed.text(), 'login service unavailable');
  }
  const ended = await outage(0);
  assert.equal(ended.body.outage.status, 503);
  assert.equal(ended.body.outage.failed, 2);
  assert.equal((await httpLogin(sim, 'alice', 'alice-pw')).userId, 1001);
  assert.equal((await outage(404)).http, 400);
  assert.equal((await outage(0)).body.outage, null);
});
