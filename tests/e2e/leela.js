'use strict';
// Leela Zero for the scenarios: Debian's leelaz on the CPU with the all-zero weights file the build
// generates (scripts/leelaz-dummy-weights.py), thinking 10 playouts a move. Such a network plays
// no better than chance, but the engine loads, speaks GTP and refuses sizes as the real one does.

const fs = require('node:fs');
const path = require('node:path');

const LEELAZ = '/usr/games/leelaz';
const WEIGHTS = process.env.LEELAZ_WEIGHTS;
const ARGS = ['--gtp', '--cpu-only', '--noponder', '--playouts', '10', '--threads', '1'];

/** The engine command line of Leela Zero. */
function leelaz() {
  if (!WEIGHTS || !fs.existsSync(WEIGHTS)) {
    throw new Error(`no Leela Zero weights file at LEELAZ_WEIGHTS (${WEIGHTS})`);
  }
  return [LEELAZ, ...ARGS, '--weights', WEIGHTS].join(' ');
}

/**
 * Leela Zero behind a wrapper that copies every command it reads to `record`, as a command line
 * (engine lines are cut at spaces, with no quoting, so the wrapper is a script of its own in
 * `dir`).
 */
function recordingLeelaz(dir, record) {
  const wrapper = path.join(dir, 'recording-leelaz.sh');
  fs.writeFileSync(wrapper, `#!/bin/sh\ntee -a '${record}' | exec ${leelaz()}\n`, {mode: 0o755});
  return wrapper;
}

/** The command lines an engine behind recordingLeelaz read. */
function recorded(record) {
  return fs.existsSync(record) ? fs.readFileSync(record, 'utf8').split('\n').filter(Boolean) : [];
}

module.exports = {leelaz, recordingLeelaz, recorded};
