'use strict';
// Wires the three services of the simulator together over one shared state.

const {Accounts} = require('./accounts');
const {Players} = require('./players');
const {Rooms} = require('./rooms');
const {makeRandom} = require('./random');
const {makeForms} = require('./forms');
const {createServiceApi} = require('./service_api');
const {createScoringService} = require('./scoring');
const {createRealtimeHttp} = require('./realtime_http');
const {attachRealtime} = require('./realtime');
const {listen} = require('./http_util');

const DEFAULTS = {
  api: {host: '127.0.0.1', port: 18080},
  rt: {host: '127.0.0.1', port: 18081},
  score: {host: '127.0.0.2', port: 8081},
  secret: 'orvexlocal',
  accountsFile: null,
  open: false,
  boardSize: 9,
  komi: 7.5,
  mainTime: 600,
  byoYomi: 30,
  byoYomiPeriods: 3,
  clocks: false,
  seed: undefined,
  mixedForms: false,
  resultsDir: null,
};

/**
 * Starts the service API, the real-time server and the scoring service. Resolves to
 * {addresses: {api, rt, score}, sim, io, close()}, `io` being the Socket.IO server (for programs
 * that watch its traffic); `accounts` may be given as an object of account → password instead
 * of `accountsFile`.
 */
async function startSimulator(options = {}) {
  const config = {...DEFAULTS, ...options};
  const log = config.log || ((line) => process.stdout.write(line + '\n'));
  const accounts = Accounts.fromFile(config.accountsFile, {open: config.open});
  for (const [name, password] of Object.entries(config.accounts || {})) accounts.add(name, password);
  const sim = {
    accounts,
    secret: config.secret,
    players: new Players(makeForms({mixed: config.mixedForms, seed: config.seed})),
    rooms: new Rooms({
      settings: {
        size: config.boardSize, komi: config.komi, handicap: 0, mainTime: config.mainTime,
        byoYomi: config.byoYomi, byoYomiPeriods: config.byoYomiPeriods, clocks: config.clocks,
      },
      random: makeRandom(config.seed),
      resultsDir: config.resultsDir,
    }),
    comments: [],
    scoreRequests: [],
    // Set through the admin interface while the account login is to fail.
    loginOutage: null,
    log,
  };
  const servers = {
    api: createServiceApi(sim),
    rt: createRealtimeHttp(sim),
    score: createScoringService(sim),
  };
  const io = attachRealtime(servers.rt, sim);
  const addresses = {};
  try {
    for (const name of Object.keys(servers)) {
      addresses[name] = await listen(servers[name], config[name].host, config[name].port);
    }
  } catch (error) {
    await closeAll(io, servers);
    throw error;
  }
  return {addresses, sim, io, close: () => closeAll(io, servers)};
}

async function closeAll(io, servers) {
  io.disconnectSockets(true);
  await new Promise((resolve) => io.close(() => resolve()));
  await Promise.all(Object.values(servers).map((server) => new Promise((resolve) => {
    server.closeAllConnections();
    server.close(() => resolve());
  })));
}

module.exports = {startSimulator, DEFAULTS};
