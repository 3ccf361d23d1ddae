'use strict';
// SIGHUP reads config.json again at once and logs each changed setting; a file that cannot be
// read keeps the settings in memory and says so.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const h = require('./harness');

test('SIGHUP logs the changed settings and keeps them when the file is broken', async (t) => {
  await h.runScenario(t, 'reload', async (run) => {
    await run.startSimulator({gamma: 'gamma-pw'});
    const gamma = run.startOrvex({account: 'gamma', password: 'gamma-pw'});
    await run.until(() => gamma.stderr().includes('Automatic starting matching'), 'matching', 60);
    const file = path.join(run.dir, 'orvex-gamma', 'config.json');
    const settings = JSON.parse(fs.readFileSync(file, 'utf8'));
    const reload = async (text, line) => {
      fs.writeFileSync(file, text);
      gamma.signal('SIGHUP');
      await run.until(() => gamma.stderr().includes(line), `"${line}"`, 10);
    };

    await reload('{"user": ', 'cannot read the configuration again, the settings in memory stay');
    // Still mode 1 in memory: the change below is reported from it.
    settings.game.mode = 2;
    await reload(JSON.stringify(settings), 'configuration changed: game.mode: 1 -> 2');
    const changes = gamma.stderr().split('\n').filter((l) => l.includes('configuration changed'));
    assert.equal(changes.length, 1, `unexpected changes: ${changes.join(' | ')}`);
    assert.ok(gamma.running, 'orvex ended on SIGHUP');
  });
});
