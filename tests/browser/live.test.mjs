// The live view in headless Chromium against the real centre, whose status board a scripted game
// feeds (tests/browser/live_host.cpp): the board, its updates, the engine's view of the game, the
// finished games and their records, as a person sees them.
//
// Environment: LIVE_HOST, the host program; SCREENSHOT and ANALYSIS_SCREENSHOT, where to write
// pictures of the view.

import assert from "node:assert/strict";
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { openPage, startLiveHost as startHost, stopHost } from "./page_session.mjs";

describe("live view", () => {
  let dir;
  let host;
  let command;
  let browser;
  let page;
  let origin;
  let pageErrors;
  let foreignRequests;

  const stoneAt = (vertex) => page.locator(`#board .stone[data-vertex="${vertex}"]`);
  const lastMoveMark = () => page.locator("#board .last-move");
  const gameRows = () => page.locator("#games tbody tr");
  const winRatePoints = () => page.locator("#analysis-graph .win-rate-point");
  const scoreLeadPoints = () => page.locator("#analysis-graph .score-lead-point");
  const variation = () => page.locator("#board .variation");

  // Publishes the engine's view of one move and waits until the graph shows it: the page sees
  // only the latest view, so each must reach it before the next is published.
  const publishView = async (moveNumber, move, winRate, scoreLead, visits, line) => {
    await command(["analysis", moveNumber, move, winRate, scoreLead ?? "-", visits, ...line]
      .join(" "));
    await page.locator(`#analysis-graph .win-rate-point[data-move="${moveNumber}"]`).waitFor();
  };
  // Each graph point as [move number, value] and its place in the drawing.
  const graphPoints = (points, attribute) => points.evaluateAll((circles, name) => circles.map(
    (circle) => ({ move: Number(circle.dataset.move), value: Number(circle.getAttribute(name)),
                   x: Number(circle.getAttribute("cx")), y: Number(circle.getAttribute("cy")) })),
    attribute);
  const variationStones = () => variation().evaluateAll((stones) => stones.map(
    (stone) => [stone.dataset.vertex, stone.dataset.order, stone.getAttribute("class"),
                stone.textContent]));

  before(async () => {
    dir = mkdtempSync(join(tmpdir(), "orvex-live-"));
    writeFileSync(join(dir, "config.json"), "{}");
    let port;
    ({ host, port, command } = await startHost(dir));
    origin = `http://127.0.0.1:${port}`;
    ({ browser, page, pageErrors, foreignRequests } =
      await openPage(origin, { viewport: { width: 1200, height: 900 }, acceptDownloads: true }));
  });

  after(async () => {
    await browser?.close();
    await stopHost(host);
    rmSync(dir, { recursive: true, force: true });
  });

  it("opens on the configuration and shows the live view on its tab", async () => {
    assert.equal(await page.locator("#live-view").isHidden(), true);
    await page.click("#live-tab");
    await page.locator("#live-view").waitFor();
    assert.equal(await page.locator("#config-view").isHidden(), true);
    assert.equal(new URL(page.url()).hash, "#live");
  });

  it("draws the stones of the game in progress and marks the last move", async () => {
    await page.locator("#board .stone").nth(4).waitFor();
    assert.equal(await page.locator("#board .stone").count(), 5);
    for (const [vertex, colour] of [["C7", "black"], ["G3", "white"], ["G7", "black"],
                                    ["C3", "white"], ["E5", "black"]]) {
      assert.match(await stoneAt(vertex).getAttribute("class"), new RegExp(colour), vertex);
    }
    assert.equal(await lastMoveMark().getAttribute("data-vertex"), "E5");
    assert.equal(await page.locator("#last-move").textContent(), "E5");
    assert.equal(await page.locator("#move-count").textContent(), "5");
  });

  it("shows the clocks, the link, the engine and the log", async () => {
    assert.equal(await page.locator("#black-player .clock").textContent(), "8:32 · 3×");
    assert.equal(await page.locator("#white-player .clock").textContent(), "0:47 · 1×");
    assert.match(await page.locator("#black-player .name").textContent(), /orvex-bot \(Orvex\)/);
    assert.match(await page.locator("#white-player").getAttribute("class"), /to-move/);
    assert.match(await page.locator("#connection").textContent(), /Connected/);
    assert.match(await page.locator("#connection").getAttribute("class"), /\bup\b/);
    assert.equal(await page.locator("#engine-command").textContent(),
                 "/usr/games/gnugo --mode gtp --level 1");
    assert.match(await page.locator("#engine-process").textContent(), /pid 4242/);
    assert.match(await page.locator("#place").textContent(), /Room 8812/);
    assert.match(await page.locator("#live-log").textContent(), /move 5: black at \(4, 4\)/);
  });

  it("shows a new stone after the next move is published", async () => {
    await command("move");
    await stoneAt("E3").waitFor();
    assert.match(await stoneAt("E3").getAttribute("class"), /white/);
    await page.locator('#board .last-move[data-vertex="E3"]').waitFor();
    assert.equal(await page.locator("#board .stone").count(), 6);
    assert.match(await page.locator("#thinking").textContent(), /thinking for/);
    await page.locator("#live-log", { hasText: "move 6: white at (4, 6)" }).waitFor();
  });

  it("lists the finished games from the index", async () => {
    await gameRows().first().waitFor();
    const cells = await gameRows().first().locator("td").allTextContents();
    assert.deepEqual(cells.slice(1, 7), ["lee", "白 White", "W+4", "数子 Count", "2", "23 min 0 s"]);
  });

  it("graphs the engine's win rate and score lead for each analysed move", async () => {
    assert.equal(await winRatePoints().count(), 0);
    assert.equal(await page.locator("#view-win-rate").textContent(), "—");
    await publishView(1, "C7", 0.55, null, 400, ["C7", "G3"]);
    await publishView(3, "G7", 0.71, 4.5, 800, ["G7", "C3", "E5", "D5"]);
    await publishView(5, "E5", 0.38, -2.25, 1200, ["E5", "E3", "F4", "D4"]);

    const rates = await graphPoints(winRatePoints(), "data-win-rate");
    assert.deepEqual(rates.map(({ move, value }) => [move, value]),
                     [[1, 0.55], [3, 0.71], [5, 0.38]]);
    const leads = await graphPoints(scoreLeadPoints(), "data-score-lead");
    assert.deepEqual(leads.map(({ move, value }) => [move, value]), [[3, 4.5], [5, -2.25]]);
    // Later moves lie further right; a higher win rate or lead lies higher up.
    assert.ok(rates[0].x < rates[1].x && rates[1].x < rates[2].x);
    assert.ok(rates[1].y < rates[0].y && rates[0].y < rates[2].y);
    assert.ok(leads[0].y < leads[1].y);
    assert.equal(await page.locator("#view-win-rate").textContent(), "38.0% · 第 5 手 move");
    assert.equal(await page.locator("#view-score-lead").textContent(), "-2.3");
    assert.equal(await page.locator("#view-visits").textContent(), "1200");
    assert.equal(await page.locator("#view-line").textContent(), "E5 E3 F4 D4");
  });

  it("shows the latest expected line as numbered stones on the free points", async () => {
    // E5 and E3 are played already: the line shows from its third move, colours alternating from
    // ours, and nothing is left of the line of move 3.
    assert.deepEqual(await variationStones(), [["F4", "3", "variation black", "3"],
                                               ["D4", "4", "variation white", "4"]]);
    assert.equal(await stoneAt("F4").count(), 0);
    await page.screenshot({ path: process.env.ANALYSIS_SCREENSHOT, fullPage: true });
    assert.ok(readFileSync(process.env.ANALYSIS_SCREENSHOT).length > 0);
  });

  it("leaves a screenshot of the live view in the build directory", async () => {
    await page.screenshot({ path: process.env.SCREENSHOT, fullPage: true });
    assert.ok(readFileSync(process.env.SCREENSHOT).length > 0);
  });

  it("adds a game to the list once it ends, and its record downloads", async () => {
    await command("finish");
    await page.locator("#games tbody tr", { hasText: "B+R" }).waitFor();
    assert.equal(await gameRows().count(), 2);
    const newest = gameRows().first();
    assert.deepEqual((await newest.locator("td").allTextContents()).slice(1, 6),
                     ["kim", "黑 Black", "B+R", "认输 Resignation", "6"]);
    await page.locator("#no-game").waitFor();
    assert.equal(await page.locator("#board .stone").count(), 0);

    const saved = readdirSync(join(dir, "games")).filter((name) => name.includes("room-8812"));
    assert.equal(saved.length, 1);
    const [download] = await Promise.all([page.waitForEvent("download"),
                                          newest.locator("a[download]").click()]);
    assert.equal(download.suggestedFilename(), saved[0]);
    const record = readFileSync(await download.path(), "utf8");
    assert.equal(record, readFileSync(join(dir, "games", saved[0]), "utf8"));
    assert.match(record, /^\(;SZ\[9\]KM\[7\]HA\[0\].*PB\[orvex-bot\]PW\[kim\]RE\[B\+R\];B\[cc\]/);
    assert.match(record, /;W\[eg\]\)$/);
  });

  it("starts the graph and the line anew for another game", async () => {
    await command("rematch");
    await page.locator("#game-room", { hasText: "8813" }).waitFor();
    await page.locator("#board .stone").nth(1).waitFor();
    assert.equal(await winRatePoints().count(), 0);
    assert.equal(await variation().count(), 0);
    assert.equal(await page.locator("#view-line").textContent(), "—");
    await publishView(1, "C7", 0.51, 0.5, 300, ["C7", "G3", "E5", "pass"]);
    const rates = await graphPoints(winRatePoints(), "data-win-rate");
    assert.deepEqual(rates.map(({ move, value }) => [move, value]), [[1, 0.51]]);
    assert.deepEqual(await variationStones(), [["E5", "3", "variation black", "3"]]);
  });

  it("clears the expected line once a move off it is played", async () => {
    await command("move"); // G7, where the line expected E5
    await stoneAt("G7").waitFor();
    assert.equal(await variation().count(), 0);
    assert.equal(await stoneAt("E5").count(), 0);
  });

  it("goes back to the configuration on its tab", async () => {
    await page.click("#config-tab");
    await page.locator("#config-view").waitFor();
    assert.equal(await page.locator("#live-view").isHidden(), true);
  });

  it("ran without script errors and fetched nothing from elsewhere", () => {
    assert.deepEqual(pageErrors, []);
    assert.deepEqual(foreignRequests, []);
  });
});
