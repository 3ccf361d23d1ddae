// The review of saved games, the results charts and the live graph of a reloaded page, in
// headless Chromium against the real centre (tests/browser/live_host.cpp). The saved games are
// real ones: KataGo (with analysis) against GNU Go on the simulator, saved by each side.
//
// Environment: LIVE_HOST, the host program; SCREENSHOT_DIR, where to write pictures.

import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { openPage, startLiveHost as startHost, stopHost } from "./page_session.mjs";

const fixtures = new URL("../fixtures/games/", import.meta.url).pathname;
const shots = process.env.SCREENSHOT_DIR;
const analysed = "20261218-043201-room-1.sgf";
const plain = "20261218-043201-room-2.sgf";
const huge = "20261218-050000-room-3.sgf";
const broken = "20261218-051000-room-4.sgf";

function indexLine(fields) {
  return JSON.stringify({
    room: "1", date: "2026-12-18T04:32:01Z", black: "katago", white: "gnugo", colour: "B",
    opponent: "gnugo", result: "W+", moves: 39, seconds: 65, ended: "count", ...fields,
  });
}

// 24 games over five days, of three sizes, two engines and four opponents, won, lost and void.
function mixedResults() {
  const results = ["B+R", "W+3.5", "B+T", "W+R", "Void", "B+12.5"];
  const endings = ["resign", "count", "time", "resign", "left", "count"];
  return Array.from({ length: 24 }, (_, i) => indexLine({
    room: String(100 + i), date: `2026-12-1${3 + (i % 5)}T0${i % 10}:00:00Z`,
    colour: i % 3 ? "B" : "W", opponent: ["kim", "lee", "park", "choi"][i % 4],
    result: results[i % 6], ended: endings[i % 6], file: `game-${i}.sgf`,
    board_size: [9, 13, 19][i % 3],
    engine: i % 2 ? "/usr/games/gnugo --mode gtp --level 1" : "katago gtp -config a.cfg",
    // Three games given up by the watchdog, one by the resign policy.
    ...(i % 8 === 3 ? { given_up_by: "watchdog" } : i === 9 ? { given_up_by: "policy" } : {}),
  }));
}

// The stones GNU Go finds on the board at the end of `record`: its own reading of the SGF.
function gnugoStones(record) {
  const answer = execFileSync("/usr/games/gnugo", ["--mode", "gtp"], {
    input: `loadsgf ${record}\nlist_stones black\nlist_stones white\nquit\n`,
  }).toString();
  const [black, white] = answer.split("\n\n").filter((part) => part.startsWith("= ")).slice(1, 3)
    .map((part) => part.slice(2).trim().split(/\s+/).filter(Boolean).sort());
  return { black, white };
}

describe("review and results", () => {
  let dir, host, command, browser, page, origin, pageErrors, foreignRequests;

  const boardStones = (colour) => page.locator(`#review-board .stone.${colour}`)
    .evaluateAll((stones) => stones.map((stone) => stone.dataset.vertex).sort());
  const moveNumber = () => page.locator("#review-move-number").textContent();
  const openReview = async (file) => {
    await page.goto(`${origin}/#live`);
    await page.locator(`#games a.review-link[href="#review=${file}"]`).click();
    await page.locator("#review-view").waitFor();
    // Loaded: the page names this file and shows its board, or the message of a record it cannot
    // show.
    await page.waitForFunction((name) => {
      const shown = (id) => !document.getElementById(id).hidden;
      return document.getElementById("review-file").textContent === name &&
        (shown("review-body") || shown("review-status"));
    }, file);
  };

  before(async () => {
    dir = mkdtempSync(join(tmpdir(), "orvex-review-"));
    writeFileSync(join(dir, "config.json"), "{}");
    const games = join(dir, "games");
    mkdirSync(games);
    copyFileSync(join(fixtures, "analysed-9x9.sgf"), join(games, analysed));
    copyFileSync(join(fixtures, "plain-9x9.sgf"), join(games, plain));
    writeFileSync(join(games, huge), "(;SZ[19]C[" + "x".repeat(1100 * 1024) + "])");
    writeFileSync(join(games, broken), "this is not a record");
    writeFileSync(join(games, "index.jsonl"), [
      ...mixedResults(),
      "{\"room\":\"torn", "not json at all",
      indexLine({ file: analysed, board_size: 9, engine: "katago gtp" }),
      indexLine({ room: "2", colour: "W", opponent: "katago", file: plain }),
      indexLine({ room: "3", file: huge }),
      indexLine({ room: "4", file: broken }),
    ].join("\n") + "\n");
    let port;
    ({ host, port, command } = await startHost(dir));
    origin = `http://127.0.0.1:${port}`;
    ({ browser, page, pageErrors, foreignRequests } =
      await openPage(origin, { viewport: { width: 1200, height: 1000 } }));
  });

  after(async () => {
    await browser?.close();
    await stopHost(host);
    rmSync(dir, { recursive: true, force: true });
  });

  it("opens a finished game from the list and replays it to the saved final position", async () => {
    await openReview(analysed);
    assert.equal(await moveNumber(), "39 / 39");
    const expected = gnugoStones(join(dir, "games", analysed));
    assert.ok(expected.black.length > 5, JSON.stringify(expected));
    assert.deepEqual({ black: await boardStones("black"), white: await boardStones("white") },
      expected);
    const record = readFileSync(join(fixtures, "analysed-9x9.sgf"), "utf8");
    const analysedMoves = record.match(/C\[win rate/g).length;
    assert.equal(await page.locator("#review-graph .win-rate-point").count(), analysedMoves);
    assert.match(await page.locator("#review-black").textContent(), /katago \(Orvex\)/);
    assert.equal(await page.locator("#review-result").textContent(), "W+");
    assert.match(await page.locator("#review-ended").textContent(), /Count/);
    assert.equal(await page.locator("#review-download").getAttribute("href"), `/games/${analysed}`);
    await page.screenshot({ path: join(shots, "review-analysis.png"), fullPage: true });
  });

  it("steps through the moves with the keys, the buttons and the graph", async () => {
    await page.keyboard.press("Home");
    assert.equal(await moveNumber(), "0 / 39");
    assert.equal(await page.locator("#review-board .stone").count(), 0);
    for (let i = 0; i < 3; i++) await page.keyboard.press("ArrowRight");
    assert.equal(await moveNumber(), "3 / 39");
    assert.equal(await page.locator("#review-board .stone").count(), 3);
    await page.keyboard.press("ArrowLeft");
    assert.equal(await moveNumber(), "2 / 39");
    await page.click("#review-last");
    assert.equal(await moveNumber(), "39 / 39");
    await page.click("#review-first");
    await page.click("#review-forward");
    assert.equal(await moveNumber(), "1 / 39");

    await page.locator('#review-graph .win-rate-point[data-move="5"]').click();
    assert.equal(await moveNumber(), "5 / 39");
    assert.equal(await page.locator("#review-graph .shown-move").getAttribute("data-move"), "5");
    assert.match(await page.locator('#review-graph .win-rate-point[data-move="5"]')
      .getAttribute("class"), /shown/);
    assert.match(await page.locator("#review-comment").textContent(), /^win rate 99\.6%/);
    assert.ok(await page.locator("#review-board .variation").count() > 0);
    assert.equal(await page.locator("#review-board .last-move").getAttribute("data-vertex"), "C5");
    await page.screenshot({ path: join(shots, "review-move-5.png"), fullPage: true });
    await page.keyboard.press("ArrowRight");
    assert.equal(await page.locator("#review-board .variation").count(), 0);
  });

  it("shows a game saved without analysis with its board and no graph", async () => {
    await openReview(plain);
    assert.equal(await moveNumber(), "39 / 39");
    assert.deepEqual({ black: await boardStones("black"), white: await boardStones("white") },
      gnugoStones(join(dir, "games", plain)));
    assert.equal(await page.locator("#review-graph-panel").isHidden(), true);
    assert.equal(await page.locator("#review-no-analysis").isVisible(), true);
    await page.screenshot({ path: join(shots, "review-plain.png"), fullPage: true });
  });

  it("says why a record too large or unreadable cannot be shown, and stays usable", async () => {
    for (const [file, message] of [[huge, /more than the 1024 KiB a review reads/],
                                   [broken, /not an SGF game record/]]) {
      await openReview(file);
      const notice = page.locator("#review-status");
      await notice.waitFor();
      assert.match(await notice.textContent(), message);
      assert.equal(await page.locator("#review-body").isHidden(), true);
    }
    await page.screenshot({ path: join(shots, "review-unreadable.png") });
    await openReview(analysed);
    assert.equal(await moveNumber(), "39 / 39");
    assert.equal(await page.locator("#review-status").isHidden(), true);
  });

  it("draws the results of every readable index line as charts", async () => {
    await page.goto(`${origin}/#live`);
    await page.click("#results-tab");
    await page.locator("#results-by-day rect.bar").first().waitFor();
    // 24 games, the four listed below them and the one the host saves; the two torn lines left out.
    assert.match(await page.locator("#results-total").textContent(), /^29 局 games/);
    const labels = (id) => page.locator(`#${id} .bar-label`).allTextContents();
    assert.deepEqual((await labels("results-by-day")).slice(0, 5),
      ["2026-12-13", "2026-12-14", "2026-12-15", "2026-12-16", "2026-12-17"]);
    assert.deepEqual(await labels("results-by-size"), ["9×9", "13×13", "19×19", "?"]);
    assert.ok((await labels("results-by-opponent")).includes("park"));
    assert.ok((await labels("results-by-engine")).includes("gnugo --mode gtp --level 1"));
    const counted = await page.locator("#results-by-size rect.bar").evaluateAll((bars) =>
      bars.reduce((sum, bar) => sum + Number(bar.dataset.count), 0));
    assert.equal(counted, 29);
    const endedBy = (key) => page.locator(`#results-by-ending rect.bar[data-key="${key}"]`)
      .evaluateAll((bars) => bars.reduce((sum, bar) => sum + Number(bar.dataset.count), 0));
    assert.equal(await endedBy("引擎超时 Watchdog"), 3);
    assert.equal(await endedBy("认输策略 Resign policy"), 1);
    await page.screenshot({ path: join(shots, "results.png"), fullPage: true });
  });

  it("graphs the whole game so far on a live page opened mid-game", async () => {
    for (let move = 1; move <= 5; move += 2) {
      await command(`analysis ${move} E5 ${0.4 + move / 20} ${move - 2.5} 100 E5 C3`);
    }
    await page.goto(`${origin}/#live`);
    await page.locator("#analysis-graph .win-rate-point").nth(2).waitFor();
    assert.deepEqual(await page.locator("#analysis-graph .win-rate-point").evaluateAll(
      (points) => points.map((point) => Number(point.dataset.move))), [1, 3, 5]);
    await page.screenshot({ path: join(shots, "live-reloaded.png"), fullPage: true });
  });

  it("raised no error and asked for nothing outside the host", () => {
    assert.deepEqual(pageErrors, []);
    assert.deepEqual(foreignRequests, []);
  });
});
