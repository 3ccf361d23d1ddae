#!/usr/bin/env node
'use strict';
// A GTP engine behind a relay that stops answering, as a deadlocked engine would: the Nth
// "genmove" (from 1) is neither passed on nor answered, and nothing after it. Each time it begins
// hanging it appends the time (milliseconds since the epoch) to the hang log; with --once it hangs
// only while the log does not exist, so the engines restarted from the same command line hang
// once in all.
//
//   node hanging_engine.js --at N --hang-log FILE [--once] -- ENGINE [ARGS...]

const fs = require('node:fs');
const readline = require('node:readline');
const {spawn} = require('node:child_process');
const {parseArgs} = require('node:util');

const {values, positionals} = parseArgs({
  options: {'at': {type: 'string'}, 'hang-log': {type: 'string'}, 'once': {type: 'boolean'}},
  allowPositionals: true,
});
const hangAt = Number(values.at);
const hangLog = values['hang-log'];
const mayHang = !values.once || !fs.existsSync(hangLog);

const engine = spawn(positionals[0], positionals.slice(1), {stdio: ['pipe', 'pipe', 'inherit']});
engine.stdout.pipe(process.stdout);
engine.on('exit', (code) => process.exit(code ?? 1));

let genmoves = 0;
let hanging = false;
const input = readline.createInterface({input: process.stdin});
input.on('line', (line) => {
  if (hanging) return;
  if (/^\s*genmove\b/i.test(line) && ++genmoves === hangAt && mayHang) {
    hanging = true;
    fs.appendFileSync(hangLog, `${Date.now()}\n`);
    return;
  }
  engine.stdin.write(`${line}\n`);
});
input.on('close', () => engine.stdin.end());
