#!/usr/bin/env node
'use strict';
// A GTP engine behind a relay that stops answering, as a deadlocked engine would: the Nth
// "genmove" (from 1) is neither passed on nor answered, and nothing after it. Each time it begins
// hanging it appends the time (milliseconds since the epoch) and its pid to the hang log; with
// --once it hangs only while the log does not exist, so the engines restarted from the same
// command line hang once in all. With --ignore-sigterm a hanging relay ignores SIGTERM; with
// --delay-ms every other "genmove" is passed on that late, as a slow engine would answer.
//
//   node hanging_engine.js --at N --hang-log FILE [--once] [--ignore-sigterm] [--delay-ms MS]
//       -- ENGINE [ARGS...]

const fs = require('node:fs');
const readline = require('node:readline');
const {spawn} = require('node:child_process');
const {parseArgs} = require('node:util');

const {values, positionals} = parseArgs({
  options: {
    'at': {type: 'string'}, 'hang-log': {type: 'string'}, 'once': {type: 'boolean'},
    'ignore-sigterm': {type: 'boolean'}, 'delay-ms': {type: 'string', default: '0'},
  },
  allowPositionals: true,
});
const hangAt = Number(values.at);
const hangLog = values['hang-log'];
const mayHang = !values.once || !fs.existsSync(hangLog);
const delayMs = Number(values['delay-ms']);

const engine = spawn(positionals[0], positionals.slice(1), {stdio: ['pipe', 'pipe', 'inherit']});
engine.stdout.pipe(process.stdout);
engine.on('exit', (code) => process.exit(code ?? 1));

let genmoves = 0;
let hanging = false;
const input = readline.createInterface({input: process.stdin});
input.on('line', (line) => {
  if (hanging) return;
  const genmove = /^\s*genmove\b/i.test(line);
  if (genmove && ++genmoves === hangAt && mayHang) {
    hanging = true;
    if (values['ignore-sigterm']) process.on('SIGTERM', () => {});
    fs.appendFileSync(hangLog, `${Date.now()} ${process.pid}\n`);
    return;
  }
  if (genmove && delayMs > 0) {
    setTimeout(() => engine.stdin.write(`${line}\n`), delayMs);
  } else {
    engine.stdin.write(`${line}\n`);
  }
});
input.on('close', () => engine.stdin.end());
