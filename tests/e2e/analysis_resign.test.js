'use strict';
// A bot whose engine reports a falling win rate through kata-genmove_analyze: each of its moves is
// saved with the analysis as a comment, its view goes to the game's chat at most once per
// "analysis_chat_interval", the game's line in index.jsonl carries a summary of the analysis, and
// the resign policy gives the game up exactly at the move its rule names, saying why. The other bot
// runs GNU Go, which knows no analysis command.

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
// The least seconds between two chat lines of the engine's view.
const CHAT_INTERVAL = 10;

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
        resign_not_before_move: 2, analysis_chat_interval: CHAT_INTERVAL},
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

    // The chat: the view of the bot's first move at once, then none sooner than the interval
    // after the last line, each line the view of the move it is posted on.
    const chatLine = (i) => `Orvex: win rate ${percent(WIN_RATES[i])},` +
      ` score lead ${lead(WIN_RATES[i])}, expects ${played[i]} A1 pass`;
    const ownMoves = movesWithComments(record).flatMap((m, i) => (m.colour === own ? [i + 1] : []));
    const posted = (await h.admin.get('comments')).comments
        .filter((c) => c.content.startsWith('Orvex:'));
    run.note(`chat lines: ${posted.map((c) => `move ${c.hand} at ${c.time}`).join(', ')}`);
    assert.ok(posted.length >= 1, 'no chat line of the engine\'s view');
    assert.deepEqual(posted.map((c) => c.content),
                     posted.map((c) => chatLine(ownMoves.indexOf(c.hand))));
    assert.equal(posted[0].hand, ownMoves[0], 'the first chat line is on the bot\'s first move');
    for (let i = 1; i < posted.length; ++i) {
      const apart = (Date.parse(posted[i].time) - Date.parse(posted[i - 1].time)) / 1000;
      assert.ok(apart > CHAT_INTERVAL - 0.5, `chat lines ${i} and ${i + 1} ${apart} s apart`);
    }
    const span = (Date.parse(game.endedAt) - Date.parse(game.createdAt)) / 1000;
    assert.ok(posted.length <= 1 + Math.floor(span / CHAT_INTERVAL),
              `${posted.length} chat lines in a game of ${span} s`);
    assert.deepEqual(game.chats.filter((c) => c.content.startsWith('Orvex:'))
        .map((c) => [c.user_name, c.content]), posted.map((c) => ['thinker', c.content]));

    // The game's line in the index, with the summary of the analysed moves the record keeps and
    // the policy named as what gave the game up.
    const [line] = fs.readFileSync(path.join(dir, 'games', 'index.jsonl'), 'utf8').trim()
        .split('\n').map((text) => JSON.parse(text));
    assert.equal(line.given_up_by, 'policy');
    assert.deepEqual(line.analysis, {moves: 3, first_win_rate: WIN_RATES[0],
      last_win_rate: WIN_RATES[2], lowest_win_rate: WIN_RATES[2],
      last_score_lead: Number(lead(WIN_RATES[2]))});
  });
});
