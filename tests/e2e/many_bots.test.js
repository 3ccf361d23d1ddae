'use strict';
// Two bots on one machine, as a service runs them (`--web=false` for beta), each with its
// read-only pages on an address of its own and its password outside config.json: alpha's in a
// file that config.json names, beta's in a service manager's credential ($CREDENTIALS_DIRECTORY).
// Both log in and play each other; each address shows its own bot, none offers /save, /test or
// /load; beta's live page follows the game in headless Chromium; alpha's configuration centre
// saves without writing or showing the secret; no secret reaches a log or a page.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const h = require('./harness');

const SECRETS = {alpha: 'alpha-file-secret-6021', beta: 'beta-credential-secret-3387'};
const CREDENTIAL = 'orvex-password';

async function get(url, init) {
  const response = await fetch(url, init);
  return {status: response.status, body: await response.text()};
}

/** What a bot's read-only pages answer: its /status, once it is logged in. */
async function loggedInStatus(pages) {
  const reply = await fetch(`${pages}/status`).catch(() => null);
  if (!reply?.ok) return null;
  const status = await reply.json();
  return status.account.name ? status : null;
}

async function checkReadOnlyPages(name, pages) {
  const status = await loggedInStatus(pages);
  assert.equal(status.account.name, name, `${name}'s pages show another bot`);
  const metrics = await get(`${pages}/metrics`);
  assert.equal(metrics.status, 200);
  assert.match(metrics.body, /^orvex_connected 1$/m, `${name}'s metrics`);
  const page = await get(`${pages}/`);
  assert.equal(page.status, 200);
  assert.match(page.body, /<body data-pages="watch">/);
  const games = await get(`${pages}/games`);
  assert.equal(games.status, 200);
  const origin = {Origin: pages};
  for (const [method, target] of [['POST', '/save'], ['GET', '/test?path=/bin/true'],
    ['GET', '/load']]) {
    const body = method === 'POST' ? JSON.stringify({gtp: '/bin/true'}) : undefined;
    const reply = await get(`${pages}${target}`, {method, headers: origin, body});
    assert.equal(reply.status, 404, `${method} ${target} on ${name}'s pages`);
  }
}

/**
 * Beta's live page in headless Chromium: the live view alone, following a game of the simulator's
 * (the first game may end, and the next begin, before the browser is up).
 */
async function checkLivePage(run, pages) {
  const {openPage} = await import('../browser/page_session.mjs');
  const {browser, page, pageErrors, foreignRequests} = await openPage(pages,
      {viewport: {width: 1200, height: 900}});
  try {
    await page.locator('#live-view').waitFor();
    const shown = await run.until(() => page.evaluate(() => {
      const text = document.getElementById('game-room').textContent;
      const stones = document.querySelectorAll('#board .stone').length;
      return stones > 0 && {room: (text.match(/\d+/) || [null])[0], stones};
    }), 'stones on beta\'s live board', 60);
    const rooms = (await h.admin.games()).map((game) => String(game.room));
    assert.ok(rooms.includes(shown.room), `the live page shows room ${shown.room}, not a game`);
    const hidden = await page.evaluate(() => ['config-tab', 'config-view'].map(
        (id) => document.getElementById(id).checkVisibility()));
    assert.deepEqual(hidden, [false, false], 'the configuration or its tab is shown');
    assert.deepEqual(pageErrors, [], 'script errors on the page');
    assert.deepEqual(foreignRequests, [], 'requests that left the bot\'s pages');
    run.note(`beta's live page showed ${shown.stones} stones of room ${shown.room}`);
  } finally {
    await browser.close();
  }
}

function checkNoSecretIn(what, text) {
  for (const [name, secret] of Object.entries(SECRETS)) {
    assert.ok(!text.includes(secret), `${name}'s password in ${what}`);
  }
}

test('two bots, each watched on its own address with its password outside config.json',
    async (t) => {
      await h.runScenario(t, 'many_bots', async (run) => {
        await run.startSimulator(SECRETS);
        const pages = {alpha: `http://127.0.0.1:${await h.freePort()}`,
          beta: `http://127.0.0.1:${await h.freePort()}`};
        const passwordFile = path.join(run.dir, 'alpha.password');
        fs.writeFileSync(passwordFile, `${SECRETS.alpha}\n`, {mode: 0o600});
        const credentials = path.join(run.dir, 'beta-credentials');
        fs.mkdirSync(credentials);
        fs.writeFileSync(path.join(credentials, CREDENTIAL), SECRETS.beta, {mode: 0o600});
        const alpha = run.startOrvex({account: 'alpha', password: '', web: true, more: {
          watch_address: pages.alpha.slice('http://'.length), password_file: passwordFile,
        }});
        const beta = run.startOrvex({account: 'beta', password: '',
          more: {watch_address: pages.beta.slice('http://'.length)},
          env: {CREDENTIALS_DIRECTORY: credentials}});

        for (const name of ['alpha', 'beta']) {
          await run.until(() => loggedInStatus(pages[name]), `${name} logged in`, 30);
          await checkReadOnlyPages(name, pages[name]);
        }

        const game = await run.game((g) => g.status === 2, 'a game between the two', 60);
        const rooms = await run.until(async () => {
          const shown = await Promise.all(['alpha', 'beta'].map(
              async (name) => (await loggedInStatus(pages[name]))?.game?.room));
          return shown.every((room) => room === game.room) && shown;
        }, 'both pages to show the game', 30);
        run.note(`both bots' pages show room ${rooms[0]}`);
        await checkLivePage(run, pages.beta);

        // Saving on alpha's centre keeps the password where it is and logs in no second time.
        const centreHeaders = {'Content-Type': 'application/json', 'Origin': h.WEB_CENTRE};
        const saved = await get(`${h.WEB_CENTRE}/save`, {method: 'POST', headers: centreHeaders,
          body: JSON.stringify({welcome: 'hello from the page'})});
        assert.equal(saved.body, '{"code":"success"}');
        const written = JSON.parse(
            fs.readFileSync(path.join(run.orvexDir({account: 'alpha'}), 'config.json'), 'utf8'));
        assert.equal(written.user.password, '');
        assert.equal(written.password_file, passwordFile);
        assert.equal(written.welcome, 'hello from the page');
        const load = await get(`${h.WEB_CENTRE}/load`);
        assert.equal(JSON.parse(load.body).user.password, '');
        // Each finished game is followed by a login of its own; the save adds none.
        const log = alpha.stderr();
        const count = (line) => log.split(line).length - 1;
        assert.ok(count('success login') <= 1 + count('Game Over'),
            `alpha logged in ${count('success login')} times for ${count('Game Over')} games`);

        for (const name of ['alpha', 'beta']) {
          checkNoSecretIn(`${name}'s /status`, (await get(`${pages[name]}/status`)).body);
          checkNoSecretIn(`${name}'s /metrics`, (await get(`${pages[name]}/metrics`)).body);
        }
        checkNoSecretIn('/load', load.body);
        checkNoSecretIn('alpha\'s config.json',
            fs.readFileSync(path.join(run.orvexDir({account: 'alpha'}), 'config.json'), 'utf8'));
        for (const bot of [alpha, beta]) {
          checkNoSecretIn(`${bot.name}'s log`, bot.stdout() + bot.stderr());
        }
        await h.checkNoRefusals(['alpha', 'beta']);
      });
    });
