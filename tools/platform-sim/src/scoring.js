'use strict';
// The scoring service: counts the final position of an SGF game by area.

const http = require('node:http');
const {parseSgf, replay} = require('./sgf');
const {OK, sendEnvelope, sendNotFound, readJsonBody, isPlainObject, pathOf} =
    require('./http_util');

const BAD_REQUEST = 1400;

/**
 * Black's area minus white's area minus komi, counted on the position after replaying the game
 * with captures; empty regions bordered by one colour only count for that colour.
 */
function scoreSgf(text) {
  const game = parseSgf(text);
  const position = replay(game);
  const {black, white} = position.area();
  return {cn: black - white - game.komi, black, white, komi: game.komi, position};
}

/** Creates the scoring service's HTTP server. state: {scoreRequests, log}. */
function createScoringService(state) {
  return http.createServer(async (req, res) => {
    if (req.method !== 'POST' || pathOf(req) !== '/api/score') return sendNotFound(res);
    const body = await readJsonBody(req);
    if (body.problem) return sendEnvelope(res, BAD_REQUEST, null, body.problem);
    if (!isPlainObject(body.value) || typeof body.value.sgf !== 'string') {
      return sendEnvelope(res, BAD_REQUEST, null, 'body must hold "sgf" text');
    }
    const score = scoreSgf(body.value.sgf);
    state.scoreRequests.push({
      time: new Date().toISOString(), sgf: body.value.sgf, mode: body.value.mode, cn: score.cn,
    });
    state.log(`scoring: mode ${body.value.mode}, black ${score.black}, white ${score.white}, ` +
              `komi ${score.komi}: cn ${score.cn}`);
    sendEnvelope(res, OK, {cn: score.cn}, 'success');
  });
}

module.exports = {createScoringService, scoreSgf};
