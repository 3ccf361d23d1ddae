// What the browser tests share: headless Chromium on the page a host program serves, collecting
// the page's errors and every request that leaves the host, and the host's orderly end.

import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";
import { chromium } from "playwright-core";

const chromiumFlags = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--no-first-run",
  "--disable-quic",
];

// Opens `origin`/ in a fresh browser; `contextOptions` go to the browser context (viewport,
// downloads). The arrays fill as the page runs: errors it raised or logged, foreign requests.
export async function openPage(origin, contextOptions) {
  const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: chromiumFlags });
  const page = await (await browser.newContext(contextOptions)).newPage();
  const pageErrors = [];
  const foreignRequests = [];
  page.on("pageerror", (error) => pageErrors.push(error.message));
  page.on("console", (message) => message.type() === "error" && pageErrors.push(message.text()));
  page.on("request", (request) => {
    if (!request.url().startsWith(origin + "/")) foreignRequests.push(request.url());
  });
  await page.goto(origin + "/");
  return { browser, page, pageErrors, foreignRequests };
}

// Closes the host's standard input, which ends it, and waits until it has exited.
export async function stopHost(host) {
  if (!host) return;
  const ended = new Promise((resolve) => host.once("exit", resolve));
  host.stdin.end();
  await ended;
}

// Starts the live host (LIVE_HOST) in `dir`; resolves with the process, its port and a function
// that sends one command and resolves once the host has carried it out.
export function startLiveHost(dir) {
  const host = spawn(process.env.LIVE_HOST, [], { cwd: dir, stdio: ["pipe", "pipe", "inherit"] });
  const lines = createInterface({ input: host.stdout });
  const waiting = [];
  lines.on("line", (line) => waiting.shift()?.(line));
  const nextLine = () => new Promise((resolve) => waiting.push(resolve));
  const command = async (text) => {
    const answered = nextLine();
    host.stdin.write(text + "\n");
    assert.equal(await answered, "ok");
  };
  return new Promise((resolve, reject) => {
    host.once("error", reject);
    host.once("exit", (code) => reject(new Error(`live host exited with ${code}`)));
    nextLine().then((line) => resolve({ host, port: Number(line), command }));
  });
}
