'use strict';
// The HTTP side of the real-time port: invitation details, a player's games, and the admin
// interface under "/admin/". Socket.IO takes the "/socket.io/" requests before they get here.

const http = require('node:http');
const {HALL} = require('./game');
const {BLACK, WHITE} = require('./board');
const {handleAdmin} = require('./admin');
const {OK, sendEnvelope, sendNotFound, pathOf} = require('./http_util');

const NOT_FOUND = 1404;

function createRealtimeHttp(sim) {
  return http.createServer((req, res) => {
    const path = pathOf(req);
    if (path.startsWith('/admin/')) return handleAdmin(sim, req, res, path);
    if (req.method !== 'GET') return sendNotFound(res);
    const rule = /^\/get_rule\/([^/]+)$/.exec(path);
    if (rule) return getRule(sim, res, rule[1]);
    const list = /^\/api\/game\.melist\/([^/]+)\/([^/]+)$/.exec(path);
    if (list) return myGames(sim, res, list[1], list[2]);
    sendNotFound(res);
  });
}

function getRule(sim, res, id) {
  const invitation = sim.rooms.invitations.get(id);
  if (!invitation) return sendEnvelope(res, NOT_FOUND, null, 'no such invitation');
  sendEnvelope(res, OK, sim.players.forms('rule', invitation.rule), 'success');
}

/** The games of a user that the user has not deleted: {"id", "status", names}. */
function myGames(sim, res, hall, userId) {
  const games = hall === HALL ? sim.rooms.gamesOf(Number(userId)) : [];
  const list = games.map((game) => ({
    id: game.id,
    status: game.status,
    blackName: game.players[BLACK].name,
    whiteName: game.players[WHITE].name,
  }));
  sendEnvelope(res, OK, sim.players.forms('game list', list), 'success');
}

module.exports = {createRealtimeHttp};
