#!/usr/bin/env node
'use strict';
// Command line of the platform simulator.

const {parseArgs} = require('node:util');
const {startSimulator, DEFAULTS} = require('./simulator');
const {isLoopback} = require('./http_util');

const USAGE = `usage: node src/main.js [options]

Local stand-in for the Quorin platform. Listens on loopback addresses only.

  --api HOST:PORT          service API (default ${DEFAULTS.api.host}:${DEFAULTS.api.port})
  --rt HOST:PORT           real-time server, its HTTP endpoints and /admin/
                           (default ${DEFAULTS.rt.host}:${DEFAULTS.rt.port})
  --score HOST:PORT        scoring service (default ${DEFAULTS.score.host}:${DEFAULTS.score.port})
  --secret TEXT            client secret of the request signature (default ${DEFAULTS.secret})
  --accounts FILE          JSON object of account -> password
  --open                   accept any account, creating it at its first login
  --board-size N           board size of matched games (default ${DEFAULTS.boardSize})
  --komi K                 komi of matched games (default ${DEFAULTS.komi})
  --main-time S            main time in seconds (default ${DEFAULTS.mainTime})
  --byo-yomi S             byo-yomi period in seconds (default ${DEFAULTS.byoYomi})
  --byo-yomi-periods N     number of byo-yomi periods (default ${DEFAULTS.byoYomiPeriods})
  --clocks                 runs the players' clocks: a player whose time runs out loses the
                           game (without it the times are only shown)
  --seed N                 fixes the colour draw (and the forms of --mixed-forms)
  --mixed-forms            sends each number the client reads through its getters as a number
                           or as numeric text, at random per message, and "curColor" of
                           "update_game" as text
  --results-dir DIR        writes game-<room>.sgf and game-<room>.json for each finished game
  --help                   this text

Once all services listen, one line "platform-sim ready" followed by the addresses as JSON is
printed on standard output.`;

class UsageError extends Error {}

function address(text, flag) {
  const match = /^(.+):(\d+)$/.exec(text);
  if (!match) throw new UsageError(`${flag} needs HOST:PORT, got ${JSON.stringify(text)}`);
  const host = match[1].replace(/^\[(.*)\]$/, '$1');
  const probe = host === 'localhost' ? '127.0.0.1' : host;
  if (!isLoopback(probe)) throw new UsageError(`${flag}: ${host} is not a loopback address`);
  return {host, port: Number(match[2])};
}

function number(text, flag, {integer = false, min = -Infinity} = {}) {
  const value = Number(text);
  if (text === '' || !Number.isFinite(value) || (integer && !Number.isInteger(value)) ||
      value < min) {
    throw new UsageError(`${flag} needs ${integer ? 'an integer' : 'a number'} >= ${min}`);
  }
  return value;
}

function parseFlags(argv) {
  const {values} = parseArgs({
    args: argv,
    options: {
      'api': {type: 'string'}, 'rt': {type: 'string'}, 'score': {type: 'string'},
      'secret': {type: 'string'}, 'accounts': {type: 'string'}, 'open': {type: 'boolean'},
      'clocks': {type: 'boolean'}, 'mixed-forms': {type: 'boolean'},
      'board-size': {type: 'string'}, 'komi': {type: 'string'}, 'main-time': {type: 'string'},
      'byo-yomi': {type: 'string'}, 'byo-yomi-periods': {type: 'string'},
      'seed': {type: 'string'}, 'results-dir': {type: 'string'}, 'help': {type: 'boolean'},
    },
  });
  const options = {
    help: Boolean(values.help), open: Boolean(values.open), clocks: Boolean(values.clocks),
    mixedForms: Boolean(values['mixed-forms']),
  };
  if (values.api !== undefined) options.api = address(values.api, '--api');
  if (values.rt !== undefined) options.rt = address(values.rt, '--rt');
  if (values.score !== undefined) options.score = address(values.score, '--score');
  if (values.secret !== undefined) options.secret = values.secret;
  if (values.accounts !== undefined) options.accountsFile = values.accounts;
  if (values['results-dir'] !== undefined) options.resultsDir = values['results-dir'];
  const numbers = [
    ['board-size', 'boardSize', {integer: true, min: 2}], ['komi', 'komi', {}],
    ['main-time', 'mainTime', {integer: true, min: 0}], ['byo-yomi', 'byoYomi', {integer: true, min: 0}],
    ['byo-yomi-periods', 'byoYomiPeriods', {integer: true, min: 0}],
    ['seed', 'seed', {integer: true, min: 0}],
  ];
  for (const [flag, key, rules] of numbers) {
    if (values[flag] !== undefined) options[key] = number(values[flag], `--${flag}`, rules);
  }
  if (options.boardSize > 25) throw new UsageError('--board-size is at most 25');
  return options;
}

async function main() {
  let options;
  try {
    options = parseFlags(process.argv.slice(2));
  } catch (error) {
    process.stderr.write(`platform-sim: ${error.message}\n\n${USAGE}\n`);
    process.exit(2);
  }
  if (options.help) {
    process.stdout.write(USAGE + '\n');
    return;
  }
  const simulator = await startSimulator(options).catch((error) => {
    process.stderr.write(`platform-sim: cannot start: ${error.message}\n`);
    process.exit(1);
  });
  process.stdout.write(`platform-sim ready ${JSON.stringify(simulator.addresses)}\n`);
  const stop = () => simulator.close().then(() => process.exit(0));
  process.once('SIGTERM', stop);
  process.once('SIGINT', stop);
}

main();
