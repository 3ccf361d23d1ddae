'use strict';
// The few platform endpoints one orvex needs to log in and play one game, on the addresses
// compiled into the program: the service API ("authorize/byaccount", "comment/add") and the
// real-time server (Socket.IO with Engine.IO 3 clients allowed, and "/api/game.melist/...").
// Signatures and passwords are not checked: the benchmark times the move relay, not the login.
//
// Two kinds of clients connect to the real-time server: orvex, which sends "login", and the
// Socket.IO floor client, which connects with "bench=floor" in its query.

const http = require('node:http');
const path = require('node:path');
const {createRequire} = require('node:module');

const {OK, sendEnvelope} = require('../../tools/platform-sim/src/http_util');

// socket.io as pinned for the tests.
const testsRequire = createRequire(path.join(__dirname, '..', '..', 'tests', 'package.json'));
const {Server} = testsRequire('socket.io');

const LOBBY = '0';

/** Listens on host:port, rejecting with a message that names the address when it cannot. */
function listen(server, host, port) {
  return new Promise((resolve, reject) => {
    server.once('error', (error) => {
      reject(new Error(`cannot listen on ${host}:${port} (${error.code}); ` +
          'is the simulator or an end-to-end test using it?'));
    });
    server.listen(port, host, resolve);
  });
}

/** Resolves with the next value passed to `deliver`; one waiter at a time per queue. */
class Inbox {
  constructor() {
    this.values = [];
    this.waiter = null;
  }

  deliver(value) {
    if (this.waiter) {
      const resolve = this.waiter;
      this.waiter = null;
      resolve(value);
    } else {
      this.values.push(value);
    }
  }

  next(timeoutMs, what) {
    if (this.values.length > 0) return Promise.resolve(this.values.shift());
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.waiter = null;
        reject(new Error(`no ${what} within ${timeoutMs} ms`));
      }, timeoutMs);
      this.waiter = (value) => {
        clearTimeout(timer);
        resolve(value);
      };
    });
  }
}

/**
 * The platform of one benchmark run. `account`: {userId, userName, token}. `game(room)` gives the
 * game information sent in the "init" of a game room. Every event orvex sends is counted in
 * `received`; "gen_move" events and floor echoes arrive in inboxes as {payload, at} with `at`
 * taken by process.hrtime.bigint() as the event is read.
 */
class Platform {
  constructor({api, rt, account, game}) {
    this.addresses = {api, rt};
    this.account = account;
    this.game = game;
    this.received = new Map();
    this.orvex = null;
    this.floor = null;
    this.lobbyReached = new Inbox();
    this.floorConnected = new Inbox();
    this.gameEntered = new Inbox();
    this.genMoves = new Inbox();
    this.echoes = new Inbox();
  }

  async start() {
    this.api = http.createServer((req, res) => this.serveApi(req, res));
    this.rt = http.createServer((req, res) => this.serveRealTimeHttp(req, res));
    this.io = new Server(this.rt, {allowEIO3: true, transports: ['websocket']});
    this.io.on('connection', (socket) => this.accept(socket));
    await listen(this.api, this.addresses.api.host, this.addresses.api.port);
    await listen(this.rt, this.addresses.rt.host, this.addresses.rt.port);
  }

  close() {
    this.io.close();
    this.api.close();
    this.api.closeAllConnections();
  }

  serveApi(req, res) {
    req.resume();
    req.on('end', () => {
      if (req.url === '/authorize/byaccount') {
        sendEnvelope(res, OK, this.account.userId, 'success', {usertoken: this.account.token});
      } else {
        sendEnvelope(res, OK, null, 'success');
      }
    });
  }

  serveRealTimeHttp(req, res) {
    if (req.url.startsWith('/socket.io/')) return;
    if (req.url.startsWith('/api/game.melist/')) {
      sendEnvelope(res, OK, [], 'success');
      this.lobbyReached.deliver(true);
      return;
    }
    res.writeHead(404).end();
  }

  accept(socket) {
    if (socket.handshake.query.bench === 'floor') {
      this.floor = socket;
      socket.on('echo', (payload) => this.echoes.deliver({payload, at: process.hrtime.bigint()}));
      this.floorConnected.deliver(socket);
      return;
    }
    socket.onAny((event, payload) => this.onOrvexEvent(socket, event, payload));
  }

  onOrvexEvent(socket, event, payload) {
    const at = process.hrtime.bigint();
    this.received.set(event, (this.received.get(event) || 0) + 1);
    if (event === 'gen_move') {
      this.genMoves.deliver({payload, at});
    } else if (event === 'login') {
      this.orvex = socket;
      socket.emit('userinfo', {user_name: this.account.userName, user_id: this.account.userId});
    } else if (event === 'entry_room') {
      const room = String(payload && payload.room);
      const gameInfo = room === LOBBY ? {} : this.game(room);
      socket.emit('init', {room, game_info: gameInfo});
      if (room !== LOBBY) this.gameEntered.deliver(room);
    }
  }

  /** Sends an event to orvex. */
  send(event, payload) {
    this.orvex.emit(event, payload);
  }
}

module.exports = {Inbox, Platform};
