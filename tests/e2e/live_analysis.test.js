'use strict';
// The live page in headless Chromium while a bot whose engine reports its analysis plays a scripted
// opponent on the simulator: at the end the graph holds a point for each of the bot's moves, with the win rate
// and score lead its saved record gives that move, the engine's line shows on the board, and both
// go once the game is over. A screenshot of the page with two points on its graph is left in
// SCREENSHOT_DIR.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const h = require('./harness');
const {startThinker, startPlain, finishedGame, fakeEngine, savedRecords, movesWithComments} =
    require('./analysis');

// The policy resigns on the second win rate below 0.3: the bot's fourth move, which is not played.
const WIN_RATES = [0.62, 0.45, 0.2, 0.1];
// The fake engine's line is "<its move> A1 pass": A1 is left free so that the line shows on it.
const MOVES = 'J1 A9 J9 A2';
// Each answer comes this late, so that each analysis stays on /status over several of the page's
// polls (every 500 ms) and none is replaced before the page has read it.
const ANSWER_DELAY_MS = 800;
// The opponent's moves, on points the bot's moves and line leave free, each answered this late: the
// bot's line shows only until a reply leaves it, so the page's polls see it for that long.
const OPPONENT_MOVES = 'E5 D3 F7 C7 G3';
const OPPONENT_DELAY_MS = 1500;
const SCREENSHOT = path.join(process.env.SCREENSHOT_DIR || os.tmpdir(), 'live_analysis.png');

function engineScript(dir) {
  return fakeEngine(dir, [
    `analyze kata ${WIN_RATES.join(' ')}`,
    `delay kata-genmove_analyze ${ANSWER_DELAY_MS}`,
    `moves ${MOVES}`,
  ]);
}

/** The page's graph and the engine's line on its board, read in one go. */
function engineView(page) {
  return page.evaluate(() => {
    const all = (selector) => [...document.querySelectorAll(selector)];
    const leads = new Map(all('#analysis-graph .score-lead-point')
        .map((point) => [point.dataset.move, Number(point.dataset.scoreLead)]));
    return {
      room: document.getElementById('no-game').hidden
        ? document.getElementById('game-room').textContent.match(/\d+/)[0] : null,
      points: all('#analysis-graph .win-rate-point').map((point) => ({
        move: Number(point.dataset.move),
        winRate: Number(point.dataset.winRate),
        scoreLead: leads.get(point.dataset.move) ?? null,
      })),
      line: all('#board .variation').map((stone) =>
        `${stone.dataset.vertex} ${stone.dataset.order} ${stone.classList[1]}`),
    };
  });
}

/** A graph point as the saved record's comment writes it: "62.0%", "+3.6". */
function asRecorded({move, winRate, scoreLead}) {
  const signed = `${scoreLead >= 0 ? '+' : '-'}${Math.abs(scoreLead).toFixed(1)}`;
  return {move, winRate: `${(winRate * 100).toFixed(1)}%`, scoreLead: signed};
}

/** The bot's analysed moves in a saved record: move number, win rate and score lead. */
function recordedViews(record, colour) {
  return movesWithComments(record).flatMap((move, index) => {
    if (move.colour !== colour) return [];
    const comment = /^win rate ([\d.]+%), score lead ([+-][\d.]+),/.exec(move.comment);
    assert.ok(comment, `move ${index + 1} without the engine's view: ${move.comment}`);
    return [{move: index + 1, winRate: comment[1], scoreLead: comment[2]}];
  });
}

test('the live page graphs the engine\'s view of a game and shows its line', async (t) => {
  const {openPage} = await import('../browser/page_session.mjs');
  let browser;
  await h.runScenario(t, 'live_analysis', async (run) => {
    fs.rmSync(SCREENSHOT, {force: true});
    await startThinker(run, {
      engine: engineScript(run.dir),
      settings: {analysis_interval: 20, resign_below_win_rate: 0.3, resign_after_moves: 2,
        resign_not_before_move: 2},
      web: true,
    });
    await run.until(async () => (await fetch(`${h.WEB_CENTRE}/status`).catch(() => null))?.ok,
        'the web centre to answer', 30);
    let page;
    let pageErrors;
    ({browser, page, pageErrors} =
        await openPage(h.WEB_CENTRE, {viewport: {width: 1200, height: 900}}));
    await page.click('#live-tab');
    await page.locator('#live-view').waitFor();
    startPlain(run, fakeEngine(run.dir,
        [`delay genmove ${OPPONENT_DELAY_MS}`, `moves ${OPPONENT_MOVES}`], 'plain'));

    // The last view of the first game on the page, every stone of the line seen in it, and the
    // first view after it (no game, or the next one should the bots be matched again at once).
    let last = null;
    const lineSeen = new Set();
    const next = await run.until(async () => {
      const view = await engineView(page);
      if (view.room === null || (last && view.room !== last.room)) return last && view;
      if ((last?.points.length ?? 0) < 2 && view.points.length >= 2) {
        await page.screenshot({path: SCREENSHOT, fullPage: true});
      }
      last = view;
      view.line.forEach((stone) => lineSeen.add(stone));
      return null;
    }, 'a game on the page and its end', 120);
    const {game, dir} = await finishedGame(run, 20);
    run.note(`game ${game.room}: ${game.handsCount} moves, the page graphed ${last.points.length}`);
    // Without "analysis_chat_interval" the engine's view stays out of the game's chat.
    const chatted = [...game.chats, ...(await h.admin.get('comments')).comments]
        .filter((line) => line.content.startsWith('Orvex:'));
    assert.deepEqual(chatted, [], 'chat lines of the engine\'s view with the chat off');

    const own = game.black.name === 'thinker' ? 'B' : 'W';
    const recorded = recordedViews(savedRecords(dir)[0], own);
    assert.equal(recorded.length, 3, 'the bot\'s moves played before it resigned');
    // The resigning answer's analysis may reach the page before the game ends; its move is not
    // in the record.
    const resigningMove = game.handsCount + 1;
    const graphed = last.points.filter((point) => point.move !== resigningMove).map(asRecorded);
    assert.deepEqual(graphed, recorded);
    // The engine's analysis is on /status as soon as it answers, its move only once the server
    // has it: until then the line starts with the bot's own move, numbered 1. Once that is on
    // the board, the reply on A1 is what is left to show.
    const [ownWord, otherWord] = own === 'B' ? ['black', 'white'] : ['white', 'black'];
    const reply = `A1 2 ${otherWord}`;
    const ownMoves = new Set(MOVES.split(' ').map((move) => `${move} 1 ${ownWord}`));
    assert.ok(lineSeen.has(reply), `the reply on A1 was never drawn: ${[...lineSeen]}`);
    assert.deepEqual([...lineSeen].filter((stone) => stone !== reply && !ownMoves.has(stone)), [],
        'stones of the line other than the bot\'s next move and the reply');

    if (next.room === null) {
      assert.deepEqual([next.points, next.line], [[], []], 'the finished game\'s view is cleared');
    }
    assert.ok(fs.statSync(SCREENSHOT).size > 0, 'screenshot written');
    assert.deepEqual(pageErrors, [], 'script errors on the page');
  }).finally(() => browser?.close());
});
