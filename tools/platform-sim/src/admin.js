'use strict';
// The admin interface for tests and the demo: look at games and players, send any event to a
// player, drop a connection, create invitations. Plain JSON, loopback clients only.

const {sendJson, readJsonBody, isPlainObject, isLoopback} = require('./http_util');

const routes = [
  ['GET', /^\/admin\/games$/, listGames],
  ['GET', /^\/admin\/games\/(\d+)$/, showGame],
  ['GET', /^\/admin\/players$/, listPlayers],
  ['GET', /^\/admin\/events\/([^/]+)$/, listEvents],
  ['GET', /^\/admin\/invitations$/, listInvitations],
  ['GET', /^\/admin\/comments$/, (sim) => ({comments: sim.comments})],
  ['GET', /^\/admin\/scores$/, (sim) => ({scores: sim.scoreRequests})],
  ['POST', /^\/admin\/send$/, sendEvent],
  ['POST', /^\/admin\/drop$/, dropConnection],
  ['POST', /^\/admin\/invitations$/, createInvitation],
  ['GET', /^\/admin\/login_outage$/, (sim) => ({outage: sim.loginOutage})],
  ['POST', /^\/admin\/login_outage$/, setLoginOutage],
];

class AdminError extends Error {
  constructor(status, message) {
    super(message);
    this.status = status;
  }
}

async function handleAdmin(sim, req, res, path) {
  if (!isLoopback(req.socket.remoteAddress)) return sendJson(res, 403, {error: 'loopback only'});
  for (const [method, pattern, handler] of routes) {
    const match = pattern.exec(path);
    if (!match || req.method !== method) continue;
    const body = method === 'POST' ? await readJsonBody(req) : {value: null};
    if (body.problem) return sendJson(res, 400, {error: body.problem});
    try {
      return sendJson(res, 200, handler(sim, match, body.value));
    } catch (error) {
      return sendJson(res, error instanceof AdminError ? error.status : 500, {error: error.message});
    }
  }
  sendJson(res, 404, {error: 'no such admin endpoint'});
}

function listGames(sim) {
  return {games: [...sim.rooms.games.values()].map((game) => game.summary())};
}

function showGame(sim, match) {
  const game = sim.rooms.game(match[1]);
  if (!game) throw new AdminError(404, 'no such game');
  return game.summary();
}

function listPlayers(sim) {
  return {players: sim.players.summary()};
}

/** The player named by a user id or an account name. */
function playerOf(sim, who) {
  const account = sim.accounts.find(who);
  const player = account && sim.players.get(account.userId);
  if (!player) throw new AdminError(404, `no player ${JSON.stringify(who)}`);
  return player;
}

function listEvents(sim, match) {
  const player = playerOf(sim, decodeURIComponent(match[1]));
  return {user_id: player.userId, name: player.name, events: player.events};
}

function listInvitations(sim) {
  return {invitations: [...sim.rooms.invitations.values()]};
}

function requireObject(body) {
  if (!isPlainObject(body)) throw new AdminError(400, 'body must be a JSON object');
  return body;
}

/** {"user", "event", "payload"}: emits the event to the player's current connection. */
function sendEvent(sim, match, body) {
  const {user, event, payload} = requireObject(body);
  if (typeof event !== 'string' || event === '') throw new AdminError(400, '"event" is required');
  const player = playerOf(sim, user);
  if (!sim.players.emit(player.userId, event, payload === undefined ? {} : payload)) {
    throw new AdminError(409, 'player is not connected');
  }
  return {sent: true};
}

/** {"user"}: closes the player's connection at the transport, as a network failure would. */
function dropConnection(sim, match, body) {
  const player = playerOf(sim, requireObject(body).user);
  if (!player.socket || !player.socket.connected) throw new AdminError(409, 'not connected');
  player.socket.conn.close();
  return {dropped: true};
}

/**
 * {"creator", "to" (optional), "notify" (default true), rule fields}: creates an invitation and,
 * when `to` is connected and `notify` is not false, sends it the "notice".
 */
function createInvitation(sim, match, body) {
  const {creator, to, notify, ...rule} = requireObject(body);
  const creatorPlayer = sim.accounts.find(creator);
  if (!creatorPlayer) throw new AdminError(404, 'no such creator');
  const target = to === undefined ? null : sim.accounts.find(to);
  if (to !== undefined && !target) throw new AdminError(404, 'no such player to invite');
  const invitation = sim.rooms.createInvitation(
      {userId: creatorPlayer.userId, name: creatorPlayer.name}, target && target.userId, rule);
  const notified = notify !== false && target !== null &&
      sim.players.emit(target.userId, 'notice', {type: 'invite', invite_id: invitation.id});
  return {...invitation, notified};
}

/**
 * {"status": N}: from now on every account login is answered with HTTP status N (500 to 599)
 * and no envelope; {"status": 0} ends the outage. Answers the outage as it stood, with how many
 * logins it failed.
 */
function setLoginOutage(sim, match, body) {
  const {status} = requireObject(body);
  if (status !== 0 && !(Number.isInteger(status) && status >= 500 && status <= 599)) {
    throw new AdminError(400, '"status" must be 0 or an HTTP status from 500 to 599');
  }
  const before = sim.loginOutage;
  sim.loginOutage = status === 0 ? null : {status, since: new Date().toISOString(), failed: 0};
  return {outage: before};
}

module.exports = {handleAdmin};
