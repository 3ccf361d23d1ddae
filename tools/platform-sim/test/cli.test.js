'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {spawn, spawnSync} = require('node:child_process');
const {md5} = require('../src/accounts');
const {signedHeaders, postJson} = require('../testlib/helpers');

const MAIN = path.join(__dirname, '..', 'src', 'main.js');

function readyLine(child) {
  return new Promise((resolve, reject) => {
    let text = '';
    child.stdout.on('data', (chunk) => {
      text += chunk;
      const match = /^platform-sim ready (.*)$/m.exec(text);
      if (match) resolve(JSON.parse(match[1]));
    });
    child.on('exit', (code) => reject(new Error(`exited with ${code} before it was ready`)));
  });
}

test('the command line starts the services with the accounts and secret it is given', async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'platform-sim-cli-'));
  t.after(() => fs.rmSync(dir, {recursive: true, force: true}));
  const accounts = path.join(dir, 'accounts.json');
  fs.writeFileSync(accounts, JSON.stringify({zoe: 'zoe-pw'}));
  const child = spawn(process.execPath, [
    MAIN, '--api', '127.0.0.1:0', '--rt', '127.0.0.1:0', '--score', '127.0.0.1:0',
    '--accounts', accounts, '--secret', 'cli-secret',
  ], {stdio: ['ignore', 'pipe', 'inherit']});
  const exited = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
  const addresses = await readyLine(child);
  const url = `http://127.0.0.1:${addresses.api.port}/authorize/byaccount`;
  const reply = await postJson(url, {account: 'zoe', password: md5('zoe-pw')},
                               signedHeaders('cli-secret'));
  assert.deepEqual(reply.body, {Status: 1200, Result: 1001, Message: 'success'});
  child.kill('SIGTERM');
  assert.equal(await exited, 0);
});

test('bad flags end with status 2 and the usage', () => {
  for (const args of [['--rt', '192.168.1.1:80'], ['--board-size', 'nine'], ['--nope']]) {
    const run = spawnSync(process.execPath, [MAIN, ...args], {encoding: 'utf8'});
    assert.equal(run.status, 2, args.join(' '));
    assert.match(run.stderr, /usage: node src\/main\.js/);
  }
});
