'use strict';
// The operator's view of a game played against the simulator: alpha serves the web centre, whose
// /status follows the game move by move, and saves the finished game to its games folder; beta's
// games folder cannot be created (a regular file holds its name), which must not disturb play.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const h = require('./harness');

const ALPHA = {account: 'alpha', password: 'alpha-pw', web: true};
const BETA = {account: 'beta', password: 'beta-pw'};

async function status() {
  const response = await fetch(`${h.WEB_CENTRE}/status`);
  assert.equal(response.status, 200, 'GET /status');
  return response.json();
}

// The moves /status lists, written as the simulator's SGF moves are ("B[cd]", a pass "B[]").
function statusMoves(game) {
  return game.moves.map(({colour, x, y}) =>
    `${colour}[${x === -1 ? '' : String.fromCharCode(97 + x, 97 + y)}]`);
}

function indexLines(dir) {
  const index = path.join(dir, 'games', 'index.jsonl');
  if (!fs.existsSync(index)) return [];
  return fs.readFileSync(index, 'utf8').split('\n').filter((line) => line !== '').map(JSON.parse);
}

// The simulator's moves of the game in `room` once it has at least `count`, or after 2 s: the
// bot's own move is on /status as soon as it goes out, and in the simulator's record a moment later.
async function simulatorMoves(room, count) {
  const deadline = Date.now() + 2000;
  for (;;) {
    const played = h.sgfMoves((await h.admin.game(room)).sgf);
    if (played.length >= count || Date.now() > deadline) return played;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

test('a game is followed on /status and saved once; an unwritable folder leaves play alone',
    async (t) => {
      await h.runScenario(t, 'operator_view', async (run) => {
        await run.startSimulator({alpha: ALPHA.password, beta: BETA.password});
        const betaDir = run.orvexDir(BETA);
        fs.mkdirSync(betaDir, {recursive: true});
        fs.writeFileSync(path.join(betaDir, 'games'), 'not a folder');
        run.startOrvex(ALPHA);
        const beta = run.startOrvex(BETA);

        // While the game is played, every answer of /status lists a prefix of the simulator's
        // moves, and the number of moves grows.
        const counts = [];
        const first = await run.until(async () => {
          const game = (await h.admin.games()).find((g) => g.status >= 2);
          if (!game) return null;
          const shown = (await status()).game;
          if (game.status === 3) return game;
          if (shown && shown.room === game.room) {
            const moves = statusMoves(shown);
            const played = await simulatorMoves(game.room, moves.length);
            assert.deepEqual(moves, played.slice(0, moves.length), 'moves on /status');
            if (counts[counts.length - 1] !== moves.length) counts.push(moves.length);
          }
          return null;
        }, 'first game to end', 180);
        run.note(`game ${first.room}: ${first.handsCount} moves; /status showed counts ${counts}`);
        assert.ok(counts.length >= 3, `/status showed too few move counts: ${counts}`);
        for (let i = 1; i < counts.length; ++i) {
          assert.ok(counts[i] > counts[i - 1], `the moves count fell: ${counts}`);
        }

        // The next game starting shows both players went on past the end of the first.
        await run.game((g) => g.room !== first.room && g.status === 2, 'second game', 60);
        const alphaDir = run.orvexDir(ALPHA);
        const lines = indexLines(alphaDir);
        assert.equal(lines.length, 1, 'index lines after one finished game');
        const [line] = lines;
        assert.equal(line.room, first.room);
        assert.equal(line.moves, first.handsCount);
        assert.equal(line.ended, 'count');
        const record = fs.readFileSync(path.join(alphaDir, 'games', line.file), 'utf8');
        assert.deepEqual(h.sgfMoves(record), h.sgfMoves(first.sgf), 'saved moves');
        assert.match(record, new RegExp(`RE\\[${first.result.sgfResult.replace('+', '\\+')}\\]`));
        const counters = (await status()).counters;
        assert.equal(counters.games, 1, 'games counted on /status');

        assert.ok(fs.statSync(path.join(betaDir, 'games')).isFile(), 'beta\'s games file');
        assert.match(beta.stderr(), /the finished game could not be saved/);
        await h.checkNoRefusals(['alpha', 'beta']);
        for (const name of ['alpha', 'beta']) await h.checkBackToLobby(name, first.room);
      });
    });
