#!/usr/bin/env node
'use strict';
// Prints the fleet benchmark's table from the result.json of each run, one row per binary and
// number of bots, and writes a plot of the cost of one bot against the number of bots (SVG).
//
// Usage: node report.js PLOT.svg RUN_DIR...

const fs = require('node:fs');
const path = require('node:path');

const median = (values) => {
  const sorted = values.filter((v) => Number.isFinite(v)).sort((a, b) => a - b);
  if (sorted.length === 0) return NaN;
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 === 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const max = (values) => Math.max(...values.filter((v) => Number.isFinite(v)));

/** The figures of one run: per-bot figures as the median over the bots (and the worst bot). */
function figures(run) {
  const of = (key) => run.perBot.map((bot) => bot[key]);
  return {
    label: run.label, bots: run.bots,
    rssAnonMb: median(of('rssAnonKb')) / 1024, pssMb: median(of('pssKb')) / 1024,
    threads: median(of('threads')),
    cpuUs: median(of('cpuPerMoveUs')), cpuMaxUs: max(of('cpuPerMoveUs')),
    relayMedianUs: median(of('relayMedianUs')), relayP99Us: median(of('relayP99Us')),
    relayP99MaxUs: max(of('relayP99Us')),
    simUs: run.simulatorCpuPerMoveUs, opponentsUs: run.opponentsCpuPerMoveUs,
    load: `${run.loadBefore.toFixed(1)}-${run.loadAfter.toFixed(1)}`,
  };
}

const COLUMNS = [
  ['binary', (f) => f.label],
  ['bots', (f) => String(f.bots)],
  ['RssAnon MB', (f) => f.rssAnonMb.toFixed(2)],
  ['Pss MB', (f) => f.pssMb.toFixed(2)],
  ['threads', (f) => String(f.threads)],
  ['CPU µs/move', (f) => f.cpuUs.toFixed(0)],
  ['(worst bot)', (f) => f.cpuMaxUs.toFixed(0)],
  ['relay med µs', (f) => f.relayMedianUs.toFixed(0)],
  ['relay p99 µs', (f) => f.relayP99Us.toFixed(0)],
  ['(worst bot)', (f) => f.relayP99MaxUs.toFixed(0)],
  ['sim CPU µs/move', (f) => f.simUs.toFixed(0)],
  ['opponents µs/move', (f) => f.opponentsUs.toFixed(0)],
  ['load avg', (f) => f.load],
];

function table(rows) {
  const cells = [COLUMNS.map(([name]) => name), ...rows.map((f) => COLUMNS.map(([, v]) => v(f)))];
  const widths = COLUMNS.map((_, c) => Math.max(...cells.map((row) => row[c].length)));
  return cells.map((row) => row.map((cell, c) => cell.padStart(widths[c])).join('  ')).join('\n');
}

// ---- Plot -------------------------------------------------------------------------------------

const PANELS = [
  ['CPU per move cycle (µs)', (f) => f.cpuUs],
  ['private memory, RssAnon (MB)', (f) => f.rssAnonMb],
  ['relay median (µs)', (f) => f.relayMedianUs],
  ['threads', (f) => f.threads],
];
const COLOURS = ['#c0392b', '#2471a3', '#1e8449', '#7d3c98'];
const PANEL = {width: 330, height: 210, left: 58, right: 12, top: 28, bottom: 34};

const escape = (text) => String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;');

function niceTop(value) {
  if (!(value > 0)) return 1;
  const power = 10 ** Math.floor(Math.log10(value));
  return [1, 2, 2.5, 5, 10].map((m) => m * power).find((top) => top >= value);
}

function panelSvg([title, value], series, x0, y0) {
  const {width, height, left, right, top, bottom} = PANEL;
  const plotW = width - left - right;
  const plotH = height - top - bottom;
  const allBots = [...new Set(series.flatMap((s) => s.points.map((f) => f.bots)))].sort((a, b) => a - b);
  const maxBots = Math.max(...allBots, 1);
  const yTop = niceTop(max(series.flatMap((s) => s.points.map(value))) * 1.05);
  const x = (bots) => x0 + left + (bots / maxBots) * plotW;
  const y = (v) => y0 + top + plotH - (v / yTop) * plotH;
  const parts = [
    `<text x="${x0 + left}" y="${y0 + 18}" font-size="13" font-weight="bold">${escape(title)}</text>`,
    `<line x1="${x0 + left}" y1="${y(0)}" x2="${x0 + left + plotW}" y2="${y(0)}" stroke="#444"/>`,
    `<line x1="${x0 + left}" y1="${y(0)}" x2="${x0 + left}" y2="${y(yTop)}" stroke="#444"/>`,
  ];
  for (let i = 0; i <= 4; i += 1) {
    const v = (yTop * i) / 4;
    parts.push(`<text x="${x0 + left - 6}" y="${y(v) + 4}" font-size="10" text-anchor="end">` +
        `${+v.toPrecision(3)}</text>`);
    if (i > 0) {
      parts.push(`<line x1="${x0 + left}" y1="${y(v)}" x2="${x0 + left + plotW}" y2="${y(v)}" ` +
          'stroke="#ddd"/>');
    }
  }
  for (const bots of allBots) {
    parts.push(`<text x="${x(bots)}" y="${y0 + height - 16}" font-size="10" ` +
        `text-anchor="middle">${bots}</text>`);
  }
  parts.push(`<text x="${x0 + left + plotW / 2}" y="${y0 + height - 2}" font-size="10" ` +
      'text-anchor="middle">bots</text>');
  series.forEach((s, i) => {
    const points = s.points.map((f) => `${x(f.bots).toFixed(1)},${y(value(f)).toFixed(1)}`);
    parts.push(`<polyline fill="none" stroke="${COLOURS[i % COLOURS.length]}" stroke-width="2" ` +
        `points="${points.join(' ')}"/>`);
    for (const point of points) {
      const [px, py] = point.split(',');
      parts.push(`<circle cx="${px}" cy="${py}" r="3" fill="${COLOURS[i % COLOURS.length]}"/>`);
    }
  });
  return parts.join('\n');
}

function plot(rows) {
  const labels = [...new Set(rows.map((f) => f.label))];
  const series = labels.map((label) => ({label,
    points: rows.filter((f) => f.label === label).sort((a, b) => a.bots - b.bots)}));
  const columns = 2;
  const width = PANEL.width * columns;
  const height = PANEL.height * Math.ceil(PANELS.length / columns) + 30;
  const parts = [
    `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}" ` +
        'font-family="sans-serif">',
    `<rect width="${width}" height="${height}" fill="white"/>`,
  ];
  PANELS.forEach((panel, i) => {
    parts.push(panelSvg(panel, series, (i % columns) * PANEL.width,
        Math.floor(i / columns) * PANEL.height));
  });
  series.forEach((s, i) => {
    const lx = 20 + i * 160;
    const ly = height - 12;
    parts.push(`<rect x="${lx}" y="${ly - 9}" width="14" height="4" ` +
        `fill="${COLOURS[i % COLOURS.length]}"/>`);
    parts.push(`<text x="${lx + 20}" y="${ly - 4}" font-size="12">${escape(s.label)} ` +
        '(median bot)</text>');
  });
  parts.push('</svg>');
  return parts.join('\n') + '\n';
}

function main([plotFile, ...runDirs]) {
  if (!plotFile || runDirs.length === 0) throw new Error('usage: report.js PLOT.svg RUN_DIR...');
  const runs = runDirs.map((dir) =>
    JSON.parse(fs.readFileSync(path.join(dir, 'result.json'), 'utf8')));
  const rows = runs.map(figures).sort((a, b) => a.bots - b.bots || a.label.localeCompare(b.label));
  const first = runs[0];
  console.log(`fleet benchmark: ${first.moves} measured moves per bot after ${first.warmup}, ` +
      `opponents answer ${first.gapMs} ms after each move; ${first.cpus} CPUs; per-bot figures ` +
      'are the median over the bots');
  console.log(table(rows));
  const binaries = new Map(runs.map((run) => [run.label, run.orvex]));
  for (const [label, orvex] of binaries) console.log(`${label}: ${orvex}`);
  // The thread names of one bot in the smallest fleet of each binary.
  for (const run of runs.filter((r) => r.bots === rows[0].bots)) {
    const threads = run.perBot[0].threadNames || ['(not read)'];
    console.log(`threads of one bot in a game (${run.label}): ${threads.join(', ')}`);
  }
  fs.writeFileSync(plotFile, plot(rows));
  console.log(`plot: ${path.resolve(plotFile)}`);
}

try {
  main(process.argv.slice(2));
} catch (error) {
  console.error(`report: ${error.message}`);
  process.exit(1);
}
