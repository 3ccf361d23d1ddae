'use strict';
// Small helpers shared by the simulator's HTTP endpoints.

const net = require('node:net');

const OK = 1200;
const MAX_BODY = 1 << 20;

/** Writes the platform's envelope {"Status", "Result", "Message"} with HTTP status 200. */
function sendEnvelope(res, status, result, message, headers = {}) {
  sendJson(res, 200, {Status: status, Result: result, Message: message}, headers);
}

function sendJson(res, httpStatus, value, headers = {}) {
  const body = JSON.stringify(value);
  res.writeHead(httpStatus, {
    'Content-Type': 'application/json; charset=utf-8',
    'Content-Length': Buffer.byteLength(body),
    ...headers,
  });
  res.end(body);
}

/** The path of a request's URL, without the query; "" when the URL does not parse. */
function pathOf(req) {
  try {
    return new URL(req.url, 'http://localhost').pathname;
  } catch {
    return '';
  }
}

function sendNotFound(res) {
  sendJson(res, 404, {error: 'not found'});
}

/** Reads the request body as JSON; resolves to {value} or {problem}. */
function readJsonBody(req) {
  return new Promise((resolve) => {
    const chunks = [];
    let length = 0;
    req.on('data', (chunk) => {
      length += chunk.length;
      if (length <= MAX_BODY) chunks.push(chunk);
    });
    req.on('end', () => {
      if (length > MAX_BODY) return resolve({problem: 'body too large'});
      const text = Buffer.concat(chunks).toString('utf8');
      if (text.trim() === '') return resolve({value: null});
      try {
        resolve({value: JSON.parse(text)});
      } catch (error) {
        resolve({problem: `body is not JSON: ${error.message}`});
      }
    });
    req.on('error', (error) => resolve({problem: error.message}));
  });
}

function isPlainObject(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

function isLoopback(address) {
  if (!address) return false;
  const plain = address.startsWith('::ffff:') ? address.slice(7) : address;
  return plain === '::1' || (net.isIPv4(plain) && plain.startsWith('127.'));
}

/** Starts an HTTP server on host:port; resolves to the address it really listens on. */
function listen(server, host, port) {
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => {
      server.off('error', reject);
      const address = server.address();
      resolve({host: address.address, port: address.port});
    });
  });
}

module.exports = {
  OK, sendEnvelope, sendJson, sendNotFound, pathOf, readJsonBody, isPlainObject, isLoopback, listen,
};
