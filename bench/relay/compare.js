#!/usr/bin/env node
// Sets the headline figures of relay benchmark runs side by side, one column per run, from the
// summary.json each run leaves in its work directory. When the first run had analysis off and
// the others on, it adds what the analysis costs per move against the first run, and splits that
// cost into a part per report and a part per move when the runs differ in reports per move.
//
// Usage: node compare.js LABEL=WORK_DIR LABEL=WORK_DIR ...

const fs = require('node:fs');
const path = require('node:path');

// A figure a summary may lack (one written before it was reported) shows as "-".
const optional = (value, format) => (value === undefined ? '-' : format(value));

const ROWS = [
  ['engine thinking (ms)', (s) => optional(s.thinkMs, String)],
  ['analysis interval (1/100 s)',
    (s) => optional(s.analysisInterval, (v) => (v > 0 ? String(v) : 'off'))],
  ['reports per move', (s) => optional(s.reportsPerMove, String)],
  ['ratio median relay / floors', (s) => s.ratio.toFixed(2)],
  ['relay median (µs)', (s) => s.relayMedianUs.toFixed(0)],
  ['relay p99 (µs)', (s) => s.relayP99Us.toFixed(0)],
  ['CPU per move cycle (µs)', (s) => s.cpuPerMoveUs.toFixed(0)],
  ['VmHWM (MB)', (s) => s.vmHwmMb.toFixed(1)],
  ['threads', (s) => String(s.threads)],
  ['load average before', (s) => optional(s.loadBefore, (v) => v.toFixed(2))],
  ['load average after', (s) => optional(s.loadAfter, (v) => v.toFixed(2))],
];

// The figures whose growth with analysis on is its cost per move, in µs.
const COSTS = [
  ['relay median', (s) => s.relayMedianUs],
  ['relay p99', (s) => s.relayP99Us],
  ['CPU per move cycle', (s) => s.cpuPerMoveUs],
];

const signed = (micros) => `${micros >= 0 ? '+' : ''}${micros.toFixed(0)} µs`;

/** Least-squares line through the points [x, y]: {slope, intercept}. */
function fitLine(points) {
  const meanX = points.reduce((sum, [x]) => sum + x, 0) / points.length;
  const meanY = points.reduce((sum, [, y]) => sum + y, 0) / points.length;
  const spread = points.reduce((sum, [x]) => sum + (x - meanX) ** 2, 0);
  const covariance = points.reduce((sum, [x, y]) => sum + (x - meanX) * (y - meanY), 0);
  const slope = covariance / spread;
  return {slope, intercept: meanY - slope * meanX};
}

/**
 * The analysis runs' costs against the first run (analysis off): the growth of each figure, and
 * with two report counts or more, that growth as a cost per report plus a cost per move that no
 * report explains (the line's value at zero reports).
 */
function analysisCosts(runs) {
  const [off, ...on] = runs;
  if (on.length === 0 || off.summary.analysisInterval !== 0 ||
      !on.every((run) => run.summary.analysisInterval > 0)) {
    return [];
  }
  const lines = ['', `analysis cost per move against "${off.label}":`];
  for (const [name, value] of COSTS) {
    const growths =
        on.map((run) => `${run.label} ${signed(value(run.summary) - value(off.summary))}`);
    lines.push(`  ${name}: ${growths.join(', ')}`);
  }
  if (new Set(on.map((run) => run.summary.reportsPerMove)).size < 2) return lines;
  lines.push('  fitted over the analysis runs against reports per move:');
  for (const [name, value] of COSTS) {
    const fit = fitLine(on.map((run) => [run.summary.reportsPerMove,
      value(run.summary) - value(off.summary)]));
    lines.push(`  ${name}: ${signed(fit.slope)} per report, ${signed(fit.intercept)} per move ` +
        'beyond the reports');
  }
  return lines;
}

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
  lines.push(...analysisCosts(runs));
  console.log(lines.join('\n'));
}

try {
  main(process.argv.slice(2));
} catch (error) {
  console.error(`compare: ${error.message}`);
  process.exit(1);
}
