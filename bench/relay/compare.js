#!/usr/bin/env node
// Sets the headline figures of relay benchmark runs side by side, one column per run, from the
// summary.json each run leaves in its work directory.
//
// Usage: node compare.js LABEL=WORK_DIR LABEL=WORK_DIR ...

const fs = require('node:fs');
const path = require('node:path');

const ROWS = [
  ['ratio median relay / floors', (s) => s.ratio.toFixed(2)],
  ['relay median (µs)', (s) => s.relayMedianUs.toFixed(0)],
  ['relay p99 (µs)', (s) => s.relayP99Us.toFixed(0)],
  ['CPU per move cycle (µs)', (s) => s.cpuPerMoveUs.toFixed(0)],
  ['VmHWM (MB)', (s) => s.vmHwmMb.toFixed(1)],
  ['threads', (s) => String(s.threads)],
];

function main(args) {
  if (args.length === 0) throw new Error('usage: compare.js LABEL=WORK_DIR ...');
  const runs = args.map((arg) => {
    const split = arg.indexOf('=');
    if (split <= 0) throw new Error(`expected LABEL=WORK_DIR, got ${arg}`);
    const file = path.join(arg.slice(split + 1), 'summary.json');
    return {label: arg.slice(0, split), summary: JSON.parse(fs.readFileSync(file, 'utf8'))};
  });
  const width = Math.max(...ROWS.map(([name]) => name.length));
  const cell = (text) => text.padStart(12);
  const lines = [''.padEnd(width) + runs.map((run) => cell(run.label)).join('')];
  for (const [name, value] of ROWS) {
    lines.push(name.padEnd(width) + runs.map((run) => cell(value(run.summary))).join(''));
  }
  for (const run of runs) lines.push(`${run.label}: ${run.summary.orvex}`);
  console.log(lines.join('\n'));
}

try {
  main(process.argv.slice(2));
} catch (error) {
  console.error(`compare: ${error.message}`);
  process.exit(1);
}
