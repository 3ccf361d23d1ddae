'use strict';
// One game between an engine that reports its analysis and GNU Go, for the scenarios on the
// engine's analysis; the analysing engine's command line is a parameter, so any engine that
// knows kata-genmove_analyze or lz-genmove_analyze can be put in.

const fs = require('node:fs');
const path = require('node:path');
const h = require('./harness');

const ACCOUNTS = {thinker: 'thinker-pw', plain: 'plain-pw'};

/**
 * Starts the simulator and "thinker", which runs `engine` with `settings` added to its config.json
 * (at least "analysis_interval"), serving its web centre with `web`. Resolves to its process.
 */
async function startThinker(run, {engine, settings, web = false}) {
  await run.startSimulator(ACCOUNTS);
  return run.startOrvex({account: 'thinker', password: ACCOUNTS.thinker, gtp: engine,
                         more: settings, web});
}

/** Starts "plain", running GNU Go, which the matching pairs with the thinker. */
/** Starts "plain", with GNU Go or the engine command line `gtp`. */
function startPlain(run, gtp) {
  return run.startOrvex({account: 'plain', password: ACCOUNTS.plain, ...(gtp ? {gtp} : {})});
}

/** Waits for the game to end and the thinker to save it; resolves to the game and its folder. */
async function finishedGame(run, seconds) {
  const game = await run.game((g) => g.status === 3, 'the end of a game', seconds);
  const dir = run.orvexDir({account: 'thinker'});
  await run.until(() => savedRecords(dir).length > 0, 'thinker\'s saved record', 20);
  return {game, dir};
}

/**
 * Plays one game between the thinker (see startThinker) and "plain". Resolves to the finished
 * game (the admin summary), with the two orvex processes and the thinker's folder.
 */
async function playAnalysedGame(run, {engine, settings, seconds = 120}) {
  const thinker = await startThinker(run, {engine, settings});
  const plain = startPlain(run);
  return {...await finishedGame(run, seconds), thinker, plain};
}

/** The command line of the fake engine running these script `directives`, then "serve". */
function fakeEngine(dir, directives, name = 'thinker') {
  const script = path.join(dir, `${name}-engine.script`);
  fs.writeFileSync(script, [...directives, 'serve'].join('\n') + '\n');
  return `${process.env.FAKE_ENGINE} ${script}`;
}

/** The SGF texts saved in an orvex directory's games folder. */
function savedRecords(dir) {
  const games = path.join(dir, 'games');
  if (!fs.existsSync(games)) return [];
  return fs.readdirSync(games).filter((name) => name.endsWith('.sgf'))
      .map((name) => fs.readFileSync(path.join(games, name), 'utf8'));
}

/**
 * The moves of a saved record's main line with their comments: {colour: "B"|"W", comment}, the
 * comment unescaped, null for a move without one.
 */
function movesWithComments(sgf) {
  const moves = [];
  const node = /;([BW])\[[a-z]*\]((?:[A-Z]+(?:\[(?:\\.|[^\]\\])*\])+)*)/g;
  for (const [, colour, properties] of sgf.matchAll(node)) {
    const comment = /(?:^|\])C\[((?:\\.|[^\]\\])*)\]/.exec(properties);
    moves.push({colour, comment: comment ? comment[1].replace(/\\(.)/g, '$1') : null});
  }
  return moves;
}

module.exports = {
  ACCOUNTS, startThinker, startPlain, finishedGame, playAnalysedGame, fakeEngine, savedRecords,
  movesWithComments,
};
