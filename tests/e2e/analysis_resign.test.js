'use strict';
// A bot whose engine reports a falling win rate through kata-genmove_analyze: each of its moves is
// saved with the analysis as a comment, and the resign policy gives the game up exactly at the
// move its rule names, saying why. The other bot runs GNU Go, which knows no analysis command.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const h = require('./harness');
const {playAnalysedGame, fakeEngine, savedRecords, movesWithComments} = require('./analysis');

// Win rates of the engine's successive answers; the policy resigns on the second one below 0.3,
// which is the bot's fourth move.
const WIN_RATES = [0.6, 0.4, 0.2, 0.1, 0.05];
const MOVES = 'A1 J1 A9 J9 A2';

function engineScript(dir) {
  return fakeEngine(dir, [
    `record ${path.join(dir, 'thinker-engine.commands')}`,
    `analyze kata ${WIN_RATES.join(' ')}`,
    `moves ${MOVES}`,
  ]);
}

const percent = (rate) => `${(rate * 100).toFixed(1)}%`;
const lead = (rate) => {
  const points = 30 * (rate - 0.5);
  return `${points >= 0 ? '+' : '-'}${Math.abs(points).toFixed(1)}`;
};

test('the analysis is saved with the bot\'s moves and the resign policy ends the game', async (t) => {
  await h.runScenario(t, 'analysis_resign', async (run) => {
    const {game, thinker, dir} = await playAnalysedGame(run, {
      engine: engineScript(run.dir),
      settings: {analysis_interval: 20, resign_below_win_rate: 0.3, resign_after_moves: 2,
        resign_not_before_move: 2},
    });
    run.note(`game ${game.room}: ${game.handsCount} moves, ${game.result.resultDesc}`);
    const thinkerIsBlack = game.black.name === 'thinker';
    // The fourth move of the bot: 7 as black, 8 as white; the moves before it were played.
    assert.equal(game.handsCount, thinkerIsBlack ? 6 : 7, 'moves played before the resignation');
    assert.match(thinker.stderr(),
                 /below 30\.0% for 2 of its moves in a row \(now 10\.0% at move [78]\): resigning/);
    assert.match(thinker.stderr(), /Automatic give up/);

    const commands = fs.readFileSync(path.join(run.dir, 'thinker-engine.commands'), 'utf8');
    const asked = commands.split('\n').filter((line) => /genmove/.test(line));
    const colour = thinkerIsBlack ? 'black' : 'white';
    assert.deepEqual(asked, ['known_command kata-genmove_analyze',
      ...Array(4).fill(`kata-genmove_analyze ${colour} 20`)]);

    const [record] = savedRecords(dir);
    const own = thinkerIsBlack ? 'B' : 'W';
    const comments = movesWithComments(record).filter((m) => m.colour === own).map((m) => m.comment);
    const played = MOVES.split(' ').slice(0, 3);
    assert.deepEqual(comments, WIN_RATES.slice(0, 3).map((rate, i) =>
      `win rate ${percent(rate)}, score lead ${lead(rate)}, 40 visits, line ${played[i]} A1 pass`));
    const theirs = movesWithComments(record).filter((m) => m.colour !== own);
    assert.ok(theirs.length > 0 && theirs.every((m) => m.comment === null), record);
  });
});
