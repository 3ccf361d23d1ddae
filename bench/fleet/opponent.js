'use strict';
// A house opponent of the fleet benchmark: an account of the simulator that plays one game
// against one bot with a fixed line of moves, over a plain Engine.IO 3 / Socket.IO WebSocket
// client, as little work per move as a client can be. It answers each move of the bot `gapMs`
// later, which sets the pace of the game, and resigns once the bot has made its last move.

const http = require('node:http');
const path = require('node:path');
const {createRequire} = require('node:module');
const {accessToken, md5} = require('../../tools/platform-sim/src/accounts');

// ws as pinned for the tests.
const testsRequire = createRequire(path.join(__dirname, '..', '..', 'tests', 'package.json'));
const WebSocket = testsRequire('ws');

const HALL = '1';
const PLATFORM = 4;
const PLAYING = 2;
const SECRET = 'orvexlocal';

/** Logs the account in on the service API; resolves to {token, userId}. */
function logIn(api, account, password) {
  const timestamp = String(Math.floor(Date.now() / 1000));
  const body = JSON.stringify({account, password: md5(password)});
  return new Promise((resolve, reject) => {
    const request = http.request({
      host: api.host, port: api.port, path: '/authorize/byaccount', method: 'POST',
      headers: {
        'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(body), timestamp,
        'uuid': 'socket_client', 'version': '1000000',
        'accesstoken': accessToken(SECRET, timestamp),
      },
    }, (response) => {
      let text = '';
      response.on('data', (chunk) => text += chunk);
      response.on('end', () => {
        const envelope = JSON.parse(text);
        if (envelope.Status !== 1200) reject(new Error(`login of ${account}: ${text}`));
        else resolve({token: response.headers.usertoken, userId: envelope.Result});
      });
    });
    request.on('error', reject);
    request.end(body);
  });
}

class Opponent {
  /**
   * line: the game's moves [{x, y, c}], black first; botMoves: how many moves the bot makes
   * before this side resigns; on: {botMoved(opponent, count), finished(opponent)}.
   */
  constructor({account, password, rt, api, line, botMoves, gapMs, on}) {
    Object.assign(this, {account, password, rt, api, line, botMoves, gapMs, on});
    this.colour = 0;
    this.room = null;
    this.botMoveCount = 0;
    this.done = false;
  }

  async connect() {
    const {token, userId} = await logIn(this.api, this.account, this.password);
    this.userId = userId;
    const url = `ws://${this.rt.host}:${this.rt.port}/socket.io/?EIO=3&transport=websocket`;
    this.socket = new WebSocket(url);
    this.socket.on('message', (data) => this.onFrame(String(data)));
    await new Promise((resolve, reject) => {
      this.loggedIn = resolve;
      this.socket.once('error', reject);
      this.socket.once('open', () => this.send('login', {hall: HALL, token}));
    });
  }

  close() {
    clearInterval(this.pinger);
    if (this.socket) this.socket.terminate();
  }

  send(event, payload) {
    this.socket.send('42' + JSON.stringify([event, payload]));
  }

  /** An event with the envelope every event but "login" carries. */
  sendInRoom(event, fields = {}) {
    this.send(event, {hall: HALL, room: String(this.room), user_id: this.userId,
      platform: PLATFORM, ...fields});
  }

  onFrame(frame) {
    if (frame.startsWith('0')) {
      // In Engine.IO 3 the client pings.
      const {pingInterval} = JSON.parse(frame.slice(1));
      this.pinger = setInterval(() => this.socket.send('2'), pingInterval);
    } else if (frame.startsWith('42')) {
      const [event, payload] = JSON.parse(frame.slice(2));
      this.onEvent(event, payload || {});
    }
  }

  onEvent(event, payload) {
    if (event === 'userinfo') {
      this.loggedIn();
    } else if (event === 'waiting') {
      this.room = payload.room;
      this.sendInRoom('entry_room');
    } else if (event === 'init' && payload.room !== '0') {
      this.colour = payload.game_info.role;
      this.sendInRoom('ready');
    } else if (event === 'update_game') {
      if (payload.status === PLAYING && payload.handsCount === 0 && payload.curColor === this.colour) {
        this.playAfterGap(0);
      }
    } else if (event === 'move') {
      this.onMove(payload.move);
    }
  }

  onMove(move) {
    if (this.done || Number(move.c) === this.colour) return;
    this.botMoveCount += 1;
    this.on.botMoved(this, this.botMoveCount);
    if (this.botMoveCount >= this.botMoves) {
      this.done = true;
      this.sendInRoom('give_up');
      this.on.finished(this);
      return;
    }
    this.playAfterGap(move.mcnt);
  }

  /** Plays the line's move after `played` moves, `gapMs` from now. */
  playAfterGap(played) {
    const next = this.line[played];
    setTimeout(() => {
      if (this.done) return;
      this.sendInRoom('gen_move', {move: {x: next.x, y: next.y, c: this.colour, mcnt: played + 1}});
    }, this.gapMs);
  }
}

module.exports = {Opponent};
