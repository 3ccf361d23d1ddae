'use strict';
// Leela Zero, a neural-network engine, plays a whole 19x19 game against GNU Go with the clocks
// running: the game ends, its record is saved, no move is refused, Leela Zero is told its clock
// the way it understands it, and its analysis of each of its moves is kept in the record.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const h = require('./harness');
const leela = require('./leela');
const {movesWithComments} = require('./analysis');

const ACCOUNTS = {lz: 'lz-pw', gnu: 'gnu-pw'};

test('Leela Zero plays a whole 19x19 game against GNU Go', async (t) => {
  await h.runScenario(t, 'leela_zero', async (run) => {
    await run.startSimulator(ACCOUNTS, ['--board-size', '19', '--clocks']);
    const record = path.join(run.dir, 'leelaz-commands');
    run.startOrvex({account: 'lz', password: ACCOUNTS.lz, gtp: leela.recordingLeelaz(run.dir, record),
                    more: {analysis_interval: 50}});
    run.startOrvex({account: 'gnu', password: ACCOUNTS.gnu});

    const game = await run.game((g) => g.status === 3, 'the 19x19 game to end', 540);
    run.note(`game ${game.room}: ${game.handsCount} moves, ${game.result.resultDesc}`);
    assert.ok(game.handsCount > 19, `only ${game.handsCount} moves were played`);
    await h.checkNoRefusals(Object.keys(ACCOUNTS));

    const saved = path.join(run.orvexDir({account: 'lz'}), 'games');
    const records = await run.until(() => {
      const files = fs.existsSync(saved) ? fs.readdirSync(saved) : [];
      return files.filter((file) => file.endsWith('.sgf')).length > 0 && files;
    }, 'the game record to be saved', 30);
    const sgf = fs.readFileSync(path.join(saved, records.find((f) => f.endsWith('.sgf'))), 'utf8');
    assert.match(sgf, /SZ\[19\]/);

    const commands = leela.recorded(record);
    assert.ok(commands.includes('boardsize 19'), 'Leela Zero was not set up for 19x19');
    assert.ok(commands.includes('known_command kgs-time_settings'));
    assert.ok(commands.some((c) => /^kgs-time_settings byoyomi \d+ \d+ \d+$/.test(c)),
        'Leela Zero was not given its byo-yomi clock');
    const timeLeft = commands.filter((c) => /^time_left (black|white) \d+ \d+$/.test(c));
    const genmoves = commands.filter((c) => /^lz-genmove_analyze (black|white) 50$/.test(c));
    assert.ok(genmoves.length > 0, 'Leela Zero was never asked for a move');
    assert.equal(timeLeft.length, genmoves.length, 'not every move was preceded by time_left');
    assert.ok(!commands.some((c) => c.startsWith('genmove')), 'plain genmove sent with analysis on');
    run.note(`Leela Zero: ${genmoves.length} moves asked, ${timeLeft.length} time_left`);

    // Each of Leela Zero's moves carries its analysis; GNU Go's carry none.
    const moves = movesWithComments(sgf);
    const lzColour = moves.find((m) => m.comment !== null)?.colour;
    assert.ok(lzColour, 'no move of the record carries an analysis');
    for (const [i, move] of moves.entries()) {
      if (move.colour === lzColour) {
        assert.match(move.comment ?? '', /^win rate \d+\.\d%.* \d+ visits, line [A-T]\d+/,
            `Leela Zero's move ${i + 1} has no analysis`);
      } else {
        assert.equal(move.comment, null, `GNU Go's move ${i + 1} has a comment`);
      }
    }
  });
});
