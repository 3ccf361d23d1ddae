'use strict';
// The service API: account login with the signed headers, and chat comments.

const http = require('node:http');
const {signatureProblem} = require('./accounts');
const {OK, sendEnvelope, sendNotFound, readJsonBody, isPlainObject, pathOf} = require('./http_util');

// Refusal statuses of the envelope; anything but 1200 is a refusal for the client.
const BAD_REQUEST = 1400;
const BAD_SIGNATURE = 1401;
const BAD_CREDENTIALS = 1402;
const BAD_TOKEN = 1403;

/**
 * Creates the service API's HTTP server. state: {accounts, secret, comments, log}.
 * comments receives every accepted "comment/add" body with its account.
 */
function createServiceApi(state) {
  const routes = {
    'POST /authorize/byaccount': authorize,
    'POST /comment/add': addComment,
  };
  return http.createServer(async (req, res) => {
    const route = routes[`${req.method} ${pathOf(req)}`];
    if (!route) return sendNotFound(res);
    if (route === authorize && state.loginOutage) return failLogin(state.loginOutage, req, res);
    const body = await readJsonBody(req);
    const problem = body.problem || signatureProblem(req.headers, state.secret, nowSeconds());
    if (problem) {
      state.log(`service: ${req.url} refused: ${problem}`);
      const status = body.problem ? BAD_REQUEST : BAD_SIGNATURE;
      return sendEnvelope(res, status, null, problem);
    }
    route(state, req, res, body.value);
  });
}

/** The login service is down: every login gets the outage's HTTP status, with no envelope. */
function failLogin(outage, req, res) {
  outage.failed += 1;
  req.resume();
  res.writeHead(outage.status, {'Content-Type': 'text/plain'});
  res.end('login service unavailable');
}

function nowSeconds() {
  return Math.floor(Date.now() / 1000);
}

function authorize(state, req, res, body) {
  if (!isPlainObject(body)) return sendEnvelope(res, BAD_REQUEST, null, 'body must be an object');
  const outcome = state.accounts.login(body.account, body.password);
  if (outcome.problem) {
    state.log(`service: login of ${JSON.stringify(body.account)} refused: ${outcome.problem}`);
    return sendEnvelope(res, BAD_CREDENTIALS, null, outcome.problem);
  }
  state.log(`service: login of ${outcome.account.name} (user ${outcome.account.userId})`);
  sendEnvelope(res, OK, outcome.account.userId, 'success', {usertoken: outcome.token});
}

function addComment(state, req, res, body) {
  const account = state.accounts.byTokenValue(req.headers.usertoken || '');
  if (!account) return sendEnvelope(res, BAD_TOKEN, null, 'unknown usertoken');
  if (!isPlainObject(body)) return sendEnvelope(res, BAD_REQUEST, null, 'body must be an object');
  state.comments.push({time: new Date().toISOString(), user_id: account.userId, ...body});
  sendEnvelope(res, OK, null, 'success');
}

module.exports = {createServiceApi};
