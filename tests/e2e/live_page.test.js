'use strict';
// The live page in headless Chromium, following a game that alpha plays against beta on the
// simulator: the board it draws is the simulator's position, a new stone appears after a move,
// and once the game ends it is listed and its record downloads. A screenshot of the page during
// the game is left in SCREENSHOT_DIR.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const h = require('./harness');
const {parseSgf, replay} = require('../../tools/platform-sim/src/sgf');

const ALPHA = {account: 'alpha', password: 'alpha-pw', web: true};
const BETA = {account: 'beta', password: 'beta-pw'};
const COLUMN_LETTERS = 'ABCDEFGHJKLMNOPQRSTUVWXYZ';
const SCREENSHOT = path.join(process.env.SCREENSHOT_DIR || os.tmpdir(), 'live_game.png');

/** A point (y counted from the top, as in SGF) named as the page names it, "C7". */
function vertexName(x, y, size) {
  return COLUMN_LETTERS[x] + (size - y);
}

/** What the simulator's record shows after its first `count` moves: stones and the last move. */
function simulatorView(sgf, count) {
  const game = parseSgf(sgf);
  const moves = game.moves.slice(0, count);
  const position = replay({...game, moves});
  const stones = {};
  for (let x = 0; x < game.size; x += 1) {
    for (let y = 0; y < game.size; y += 1) {
      const colour = position.get(x, y);
      if (colour !== 0) stones[vertexName(x, y, game.size)] = colour === 1 ? 'black' : 'white';
    }
  }
  const last = moves[moves.length - 1];
  const lastVertex = last && last.x >= 0 ? vertexName(last.x, last.y, game.size) : null;
  return {stones, lastVertex, moves: moves.length};
}

/**
 * What the page shows at one moment, read in one go so that a poll cannot change it halfway:
 * the room, the moves count, the stones by vertex and the vertex marked as the last move.
 */
function pageView(page) {
  return page.evaluate(() => {
    const room = document.getElementById('game-room').textContent.match(/\d+/);
    const stones = {};
    for (const stone of document.querySelectorAll('#board .stone')) {
      stones[stone.getAttribute('data-vertex')] =
          stone.classList.contains('black') ? 'black' : 'white';
    }
    const mark = document.querySelector('#board .last-move');
    return {
      room: room ? room[0] : null,
      moves: Number(document.getElementById('move-count').textContent) || 0,
      stones,
      lastVertex: mark ? mark.getAttribute('data-vertex') : null,
    };
  });
}

/** The page shows exactly the simulator's position after the moves it counts. */
async function checkPageFollowsSimulator(shown) {
  const {sgf} = await h.admin.game(shown.room);
  const expected = simulatorView(sgf, shown.moves);
  assert.equal(expected.moves, shown.moves, 'the page counts more moves than the simulator has');
  assert.deepEqual(shown.stones, expected.stones, `stones after ${shown.moves} moves`);
  assert.equal(shown.lastVertex, expected.lastVertex, `last move after ${shown.moves} moves`);
}

test('the live page follows a game on the simulator and lists it once finished', async (t) => {
  const {openPage} = await import('../browser/page_session.mjs');
  let browser;
  await h.runScenario(t, 'live_page', async (run) => {
    await run.startSimulator({alpha: ALPHA.password, beta: BETA.password});
    run.startOrvex(ALPHA);
    run.startOrvex(BETA);
    await run.until(async () => (await fetch(`${h.WEB_CENTRE}/status`).catch(() => null))?.ok,
        'the web centre to answer', 30);
    let page;
    let pageErrors;
    let foreignRequests;
    ({browser, page, pageErrors, foreignRequests} = await openPage(h.WEB_CENTRE,
        {viewport: {width: 1200, height: 900}, acceptDownloads: true}));
    await page.click('#live-tab');
    await page.locator('#live-view').waitFor();

    // A stone played (not a pass) on the board, then a later one of the same game (should the
    // first game end meanwhile, the next one's): each view is the simulator's position.
    const placed = (view) => view.room !== null && view.lastVertex !== null;
    let before = null;
    const after = await run.until(async () => {
      const view = await pageView(page);
      if (!placed(view)) return null;
      if (before && view.room === before.room) return view.moves > before.moves && view;
      await checkPageFollowsSimulator(view);
      before = view;
      return null;
    }, 'two moves of one game on the live board', 90);
    await checkPageFollowsSimulator(after);
    // The point may have held a stone in the earlier view (taken since, as in a ko), so the check
    // is that the new move's stone is drawn, not that its point was empty before.
    assert.ok(after.stones[after.lastVertex], 'no stone drawn at the new last move');
    run.note(`room ${before.room}: the page showed ${before.moves} then ${after.moves} moves`);
    await page.screenshot({path: SCREENSHOT, fullPage: true});
    assert.ok(fs.statSync(SCREENSHOT).size > 0, 'screenshot written');

    const finished = await run.game((g) => g.room === before.room && g.status === 3,
        'the game to end', 180);
    const row = page.locator('#games tbody tr', {hasText: finished.result.sgfResult});
    await row.waitFor({timeout: 10000});
    const cells = await row.locator('td').allTextContents();
    assert.equal(cells[1], 'beta', 'opponent listed');
    assert.equal(cells[5], String(finished.handsCount), 'moves listed');

    const [download] = await Promise.all([page.waitForEvent('download'),
                                          row.locator('a[download]').click()]);
    const saved = path.join(run.orvexDir(ALPHA), 'games', download.suggestedFilename());
    const record = fs.readFileSync(await download.path(), 'utf8');
    assert.equal(record, fs.readFileSync(saved, 'utf8'), 'downloaded and saved records differ');
    assert.deepEqual(h.sgfMoves(record), h.sgfMoves(finished.sgf), 'downloaded moves');

    assert.deepEqual(pageErrors, [], 'script errors on the page');
    assert.deepEqual(foreignRequests, [], 'requests that left the centre');
  }).finally(() => browser?.close());
});
