// The configuration page in headless Chromium against the real centre (tests/browser/
// centre_host.cpp): what a person sees and what reaches ./config.json.
//
// Environment: CENTRE_HOST, the host program; SCREENSHOT, where to write a picture of the page.

import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { after, before, describe, it } from "node:test";
import { openPage, stopHost } from "./page_session.mjs";

const stored = {
  user: { account: "kim", password: "stored-secret", auto: 1 },
  gtp: "/usr/games/gnugo --mode gtp --level 1",
  game: {
    mode: 2,
    time_settings: 5,
    section: 250.5,
    black_list: ["77", "301"],
    main_time: 600,
    handicap: 2,
    byo_yomi_time: 30,
  },
  welcome: "have a good game",
  move_deadline_cap: 120,
  on_engine_timeout: "count",
};

// Starts the centre in `dir` and resolves with its process and port.
function startCentre(dir) {
  const host = spawn(process.env.CENTRE_HOST, [], { cwd: dir, stdio: ["pipe", "pipe", "inherit"] });
  return new Promise((resolve, reject) => {
    host.once("error", reject);
    host.once("exit", (code) => reject(new Error(`centre host exited with ${code}`)));
    createInterface({ input: host.stdout }).once("line", (line) => resolve({ host, port: Number(line) }));
  });
}

describe("configuration page", () => {
  let dir;
  let host;
  let browser;
  let page;
  let origin;
  let pageErrors;
  let foreignRequests;
  const configPath = () => join(dir, "config.json");
  const savedConfig = () => JSON.parse(readFileSync(configPath(), "utf8"));

  async function statusOf(id, kind) {
    const status = page.locator(`#${id}.${kind}`);
    await status.waitFor();
    return status.textContent();
  }

  before(async () => {
    dir = mkdtempSync(join(tmpdir(), "orvex-browser-"));
    writeFileSync(configPath(), JSON.stringify(stored));
    let port;
    ({ host, port } = await startCentre(dir));
    origin = `http://127.0.0.1:${port}`;
    ({ browser, page, pageErrors, foreignRequests } =
      await openPage(origin, { viewport: { width: 900, height: 900 } }));
  });

  after(async () => {
    await browser?.close();
    await stopHost(host);
    rmSync(dir, { recursive: true, force: true });
  });

  it("shows every setting loaded from the centre, but not the password", async () => {
    await page.locator("#load-status").waitFor({ state: "hidden" });
    const values = {};
    for (const id of ["account", "password", "gtp", "mode", "time_settings", "section", "handicap",
                      "main_time", "byo_yomi_time", "welcome", "move_deadline_cap",
                      "on_engine_timeout"]) {
      values[id] = await page.locator(`#${id}`).inputValue();
    }
    assert.deepEqual(values, {
      account: "kim",
      password: "",
      gtp: "/usr/games/gnugo --mode gtp --level 1",
      mode: "2",
      time_settings: "5",
      section: "250.5",
      handicap: "2",
      main_time: "600",
      byo_yomi_time: "30",
      welcome: "have a good game",
      move_deadline_cap: "120",
      on_engine_timeout: "count",
    });
    assert.deepEqual(await page.locator("#black-list li > span").allTextContents(), ["77", "301"]);
  });

  it("saves the edited settings into config.json", async () => {
    await page.fill("#account", "lee");
    await page.fill("#password", "new-secret");
    await page.fill("#gtp", "/usr/games/gnugo --mode gtp");
    await page.selectOption("#mode", "1");
    await page.fill("#time_settings", "3");
    await page.fill("#section", "-1");
    await page.fill("#handicap", "0");
    await page.fill("#main_time", "900");
    await page.fill("#byo_yomi_time", "-1");
    await page.getByRole("button", { name: "删除 Remove 77" }).click();
    await page.fill("#black-entry", "4242");
    await page.press("#black-entry", "Enter");
    await page.fill("#welcome", "good luck 祝你好运");
    await page.fill("#move_deadline_cap", "45");
    await page.selectOption("#on_engine_timeout", "resign");
    await page.click("#save");

    assert.match(await statusOf("save-status", "success"), /Saved/);
    assert.deepEqual(savedConfig(), {
      user: { account: "lee", password: "new-secret", auto: 1 },
      gtp: "/usr/games/gnugo --mode gtp",
      game: {
        mode: 1,
        time_settings: 3,
        section: -1,
        black_list: ["301", "4242"],
        main_time: 900,
        handicap: 0,
        byo_yomi_time: -1,
      },
      welcome: "good luck 祝你好运",
      move_deadline_cap: 45,
    });
    assert.equal(await page.locator("#password").inputValue(), "");
  });

  it("keeps a move deadline cap out of range from being sent", async () => {
    const before = readFileSync(configPath(), "utf8");
    for (const cap of ["0", "86401", "1.5", ""]) {
      await page.fill("#move_deadline_cap", cap);
      await page.click("#save");
      const message = await page.locator("#move_deadline_cap").evaluate((e) => e.validationMessage);
      assert.match(message, /1 - 86400/, cap);
    }
    await page.fill("#move_deadline_cap", "45");
    assert.equal(await page.locator("#move_deadline_cap:invalid").count(), 0);
    assert.equal(readFileSync(configPath(), "utf8"), before);
  });

  it("reports that GNU Go answers GTP", async () => {
    await page.click("#test-engine");
    assert.match(await statusOf("test-status", "success"), /The engine answers GTP/);
  });

  it("edits the engines by board size and tries each line with its size", async () => {
    // Leela Zero plays 19x19 only: the test passes it for 19 and fails it for 9.
    const leelaz = `/usr/games/leelaz --gtp --cpu-only --noponder --playouts 1 --weights ${
      process.env.LEELAZ_WEIGHTS}`;
    const rows = page.locator("#engines-by-size li");
    await page.click("#engine-size-add");
    await rows.nth(0).locator(".engine-size").fill("19");
    await rows.nth(0).locator(".engine-line").fill(leelaz);
    await page.click("#test-engine");
    assert.match(await statusOf("test-status", "success"), /The engine answers GTP/);

    await page.click("#engine-size-add");
    await rows.nth(1).locator(".engine-size").fill("9");
    await rows.nth(1).locator(".engine-line").fill(leelaz);
    await page.click("#test-engine");
    assert.match(await statusOf("test-status", "error"),
                 /9×9: \[client\] gtp setting is error,please confirm/);

    // A size given twice, and one out of range, are kept from being sent.
    const before = readFileSync(configPath(), "utf8");
    for (const [size, message] of [["19", /given twice/], ["26", /2 - 25/]]) {
      await rows.nth(1).locator(".engine-size").fill(size);
      await page.click("#save");
      const shown = await rows.nth(1).locator(".engine-size").evaluate((e) => e.validationMessage);
      assert.match(shown, message, size);
    }
    assert.equal(readFileSync(configPath(), "utf8"), before);

    await rows.nth(1).locator(".engine-size").fill("9");
    await rows.nth(1).locator(".engine-line").fill("/usr/games/gnugo --mode gtp --level 0");
    await page.click("#save");
    assert.match(await statusOf("save-status", "success"), /Saved/);
    assert.deepEqual(savedConfig().engines_by_board_size,
                     { 9: "/usr/games/gnugo --mode gtp --level 0", 19: leelaz });

    await page.reload();
    await page.locator("#load-status").waitFor({ state: "hidden" });
    const shown = [];
    for (const row of await rows.all()) {
      shown.push([await row.locator(".engine-size").inputValue(),
                  await row.locator(".engine-line").inputValue()]);
    }
    assert.deepEqual(shown, [["9", "/usr/games/gnugo --mode gtp --level 0"], ["19", leelaz]]);

    await rows.nth(0).getByRole("button", { name: "删除 Remove" }).click();
    await page.click("#save");
    assert.match(await statusOf("save-status", "success"), /Saved/);
    assert.deepEqual(savedConfig().engines_by_board_size, { 19: leelaz });
  });

  it("leaves a screenshot of the page in the build directory", async () => {
    await page.screenshot({ path: process.env.SCREENSHOT, fullPage: true });
    assert.ok(readFileSync(process.env.SCREENSHOT).length > 0);
  });

  it("reports a program that does not exist", async () => {
    await page.fill("#gtp", "/no/such/engine --mode gtp");
    await page.click("#test-engine");
    assert.match(await statusOf("test-status", "error"),
                 /\[connection\] gtp setting is error,please confirm/);
  });

  it("ran without script errors and fetched nothing from elsewhere", () => {
    assert.deepEqual(pageErrors, []);
    assert.deepEqual(foreignRequests, []);
  });

  it("reports a save that failed", async () => {
    rmSync(configPath());
    mkdirSync(configPath());  // config.json cannot be replaced by a file now
    await page.fill("#welcome", "not saved");
    await page.click("#save");
    assert.match(await statusOf("save-status", "error"), /Not saved: .+/);
  });
});
