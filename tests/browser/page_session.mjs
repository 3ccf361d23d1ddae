// What both browser tests share: headless Chromium on the page a host program serves, collecting
// the page's errors and every request that leaves the host, and the host's orderly end.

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
