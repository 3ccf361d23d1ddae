'use strict';
// Test helpers: a simulator on free loopback ports, the signed login, and a raw Engine.IO 3
// WebSocket client that speaks exactly what the play client speaks.

const WebSocket = require('ws');
const {startSimulator} = require('../src/simulator');
const {accessToken, md5} = require('../src/accounts');

const SECRET = 'testsecret';
const WAIT_LIMIT_MS = 5000;

async function startTestSimulator(options = {}) {
  const lines = [];
  const free = {host: '127.0.0.1', port: 0};
  const simulator = await startSimulator({
    api: free, rt: free, score: free, secret: SECRET, seed: 7,
    accounts: {alice: 'alice-pw', bob: 'bob-pw', carol: 'carol-pw'},
    log: (line) => lines.push(line),
    ...options,
  });
  const url = (name, path) => {
    const {host, port} = simulator.addresses[name];
    return `http://${host}:${port}${path}`;
  };
  return {...simulator, url, lines};
}

/** The four signed headers a client with this secret sends, for the given time in seconds. */
function signedHeaders(secret = SECRET, seconds = Math.floor(Date.now() / 1000)) {
  const timestamp = String(seconds);
  return {
    timestamp, accesstoken: accessToken(secret, timestamp), uuid: 'socket_client',
    version: '1000000',
  };
}

async function postJson(url, body, headers = {}) {
  const response = await fetch(url, {
    method: 'POST',
    headers: {'Content-Type': 'application/json;charset=UTF-8', ...headers},
    body: JSON.stringify(body),
  });
  return {http: response.status, headers: response.headers, body: await response.json()};
}

async function getJson(url) {
  const response = await fetch(url);
  return {http: response.status, body: await response.json()};
}

/** Logs an account in over HTTP; resolves to {token, userId} or rejects with the envelope. */
async function httpLogin(sim, account, password) {
  const reply = await postJson(sim.url('api', '/authorize/byaccount'),
                               {account, password: md5(password)}, signedHeaders());
  if (reply.body.Status !== 1200) throw new Error(`login refused: ${JSON.stringify(reply.body)}`);
  return {token: reply.headers.get('usertoken'), userId: reply.body.Result};
}

/** A WebSocket client speaking Engine.IO 3 / Socket.IO 2 framing, as the play client does. */
class Eio3Client {
  constructor(rt) {
    this.url = `ws://${rt.host}:${rt.port}/socket.io/?EIO=3&transport=websocket`;
    this.packets = [];
    this.waiters = [];
    this.closed = new Promise((resolve) => {
      this.resolveClosed = resolve;
    });
  }

  /** Opens the connection; resolves to the open packet's JSON. */
  connect() {
    this.ws = new WebSocket(this.url);
    this.ws.on('message', (data) => this.onPacket(data.toString()));
    this.ws.on('close', () => this.resolveClosed());
    return this.next((p) => p.startsWith('0')).then((p) => JSON.parse(p.slice(1)));
  }

  onPacket(text) {
    this.packets.push(text);
    for (const waiter of [...this.waiters]) {
      if (waiter.match(text)) {
        this.waiters.splice(this.waiters.indexOf(waiter), 1);
        waiter.resolve(text);
      }
    }
  }

  /** The first packet, already received or still to come, that `match` accepts. */
  next(match) {
    const found = this.packets.find(match);
    if (found !== undefined) return Promise.resolve(found);
    return new Promise((resolve, reject) => {
      const waiter = {match, resolve};
      this.waiters.push(waiter);
      setTimeout(() => {
        if (!this.waiters.includes(waiter)) return;
        this.waiters.splice(this.waiters.indexOf(waiter), 1);
        reject(new Error(`no matching packet arrived; got ${JSON.stringify(this.packets)}`));
      }, WAIT_LIMIT_MS).unref();
    });
  }

  /** Events received so far, in order, as {name, payload}. */
  events(name) {
    return this.packets.filter((p) => p.startsWith('42[')).map((p) => {
      const [eventName, payload] = JSON.parse(p.slice(2));
      return {name: eventName, payload};
    }).filter((e) => name === undefined || e.name === name);
  }

  /** Resolves to the payload of the n-th (from 0) event of that name. */
  async event(name, index = 0) {
    await this.next(() => this.events(name).length > index);
    return this.events(name)[index].payload;
  }

  /** Resolves once a ping sent now is answered: everything the server sent before has arrived. */
  sync() {
    const pongs = this.packets.filter((p) => p === '3').length;
    this.send('2');
    return this.next(() => this.packets.filter((p) => p === '3').length > pongs);
  }

  send(text) {
    this.ws.send(text);
  }

  emit(name, payload) {
    this.send('42' + JSON.stringify([name, payload]));
  }

  close() {
    this.ws.close();
    return this.closed;
  }
}

/**
 * A logged-in player: HTTP login, connection, "login" → "userinfo". emitEnvelope sends an event
 * with the envelope the play client puts around it.
 */
async function connectPlayer(sim, account, password) {
  const credentials = await httpLogin(sim, account, password);
  const client = new Eio3Client(sim.addresses.rt);
  await client.connect();
  client.emit('login', {hall: '1', token: credentials.token});
  const userinfo = await client.event('userinfo');
  const player = {client, ...credentials, userinfo, room: '0'};
  player.emitEnvelope = (name, args = {}) => client.emit(name, {
    hall: '1', platform: 4, room: player.room, user_id: credentials.userId, ...args,
  });
  return player;
}

/** Two players matched into one game and in its room, with their "init" game information. */
async function matchedPair(sim, names = ['alice', 'bob']) {
  const [a, b] = await Promise.all(names.map((n) => connectPlayer(sim, n, `${n}-pw`)));
  for (const p of [a, b]) {
    p.emitEnvelope('entry_room');
    await p.client.event('init');
  }
  a.emitEnvelope('match', {type: 1, key: 2, user_token: a.token});
  await waitForEvent(sim, a.userId, 'match');
  b.emitEnvelope('match', {type: 1, key: 2, user_token: b.token});
  const room = String((await a.client.event('waiting')).room);
  assertEqual(String((await b.client.event('waiting')).room), room);
  for (const p of [a, b]) {
    p.room = room;
    p.emitEnvelope('entry_room');
    p.info = (await p.client.event('init', 1)).game_info;
  }
  const [black, white] = a.info.role === 1 ? [a, b] : [b, a];
  return {black, white, room};
}

function assertEqual(actual, expected) {
  if (actual !== expected) throw new Error(`${actual} !== ${expected}`);
}

/** Resolves to the first truthy result of `probe`, asked every 10 ms; rejects after a while. */
async function until(probe, what = 'condition') {
  for (let i = 0; i < WAIT_LIMIT_MS / 10; i += 1) {
    const result = await probe();
    if (result) return result;
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
  throw new Error(`${what} not reached`);
}

/** Waits until the simulator has recorded an event of that name from the user (that `accept`s). */
function waitForEvent(sim, userId, name, accept = () => true) {
  return until(() => {
    const player = sim.sim.players.get(userId);
    return player && player.events.find((e) => e.direction === 'received' && e.event === name &&
                                        accept(e));
  }, `"${name}" from user ${userId}`);
}

module.exports = {
  SECRET, startTestSimulator, signedHeaders, postJson, getJson, httpLogin, Eio3Client,
  connectPlayer, matchedPair, waitForEvent, until,
};
