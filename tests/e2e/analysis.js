'use strict';
// One game between an engine that reports its analysis and GNU Go, for the scenarios on the
// engine's analysis; the analysing engine's command line is a parameter, so any engine that
// knows kata-genmove_analyze or lz-genmove_analyze can be put in.

const fs = require('node:fs');
const path = require('node:path');
const h = require('./harness');

const ACCOUNTS = {thinker: 'thinker-pw', plain: 'plain-pw'};

/**
 * Plays one game: "thinker" runs `engine` with `settings` added to its config.json (at least
 * "analysis_interval"), "plain" runs GNU Go. Resolves to the finished game (the admin summary),
 * with the two orvex processes.
 */
async function playAnalysedGame(run, {engine, settings, seconds = 120}) {
  await run.startSimulator(ACCOUNTS);
  const thinker = run.startOrvex({account: 'thinker', password: ACCOUNTS.thinker, gtp: engine,
                                  more: settings});
  const plain = run.startOrvex({account: 'plain', password: ACCOUNTS.plain});
  const game = await run.game((g) => g.status === 3, 'the end of a game', seconds);
  const dir = run.orvexDir({account: 'thinker'});
  await run.until(() => savedRecords(dir).length > 0, 'thinker\'s saved record', 20);
  return {game, thinker, plain, dir};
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

module.exports = {ACCOUNTS, playAnalysedGame, savedRecords, movesWithComments};
