'use strict';
// The container image run as a container runtime would run it, without one: unpacked with umoci,
// its process started as the image says (user, working directory, environment, command) in a
// chroot with namespaces of its own (mount and PID, so the bot is process 1), its folder and its
// password secret mounted, the host's network shared to reach the simulator on loopback. The bot
// plays a whole game against one on the host; a SIGTERM in the middle of it lets the game finish
// before the bot exits; its health check (curl on /status inside the image) answers meanwhile.

const test = require('node:test');
const assert = require('node:assert/strict');
const {execFileSync} = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const h = require('./harness');

const IMAGE = process.env.IMAGE_LAYOUT;  // the OCI layout, "<dir>:<tag>"
const SECRET = 'image-secret-7741';
const BETA = {account: 'beta', password: 'beta-pw'};
const GNUGO_IN_IMAGE = '/usr/games/gnugo --mode gtp --level 0 --never-resign';

/** The image unpacked into `dir`: its root file system and the process it runs. */
function unpack(dir) {
  execFileSync('umoci', ['unpack', '--image', IMAGE, dir]);
  const {process: spec} = JSON.parse(fs.readFileSync(path.join(dir, 'config.json'), 'utf8'));
  return {rootfs: path.join(dir, 'rootfs'), spec};
}

/**
 * The command that runs the image's process in `rootfs`, with `mounts` (host path → path in the
 * image) bound, as process 1 of a PID namespace of its own.
 */
function containerCommand(rootfs, spec, mounts) {
  const quote = (word) => `'${word.replaceAll('\'', '\'\\\'\'')}'`;
  // As a container runtime does, a mount point missing from the image is made.
  const binds = Object.entries(mounts).map(([from, to]) => {
    const target = quote(path.join(rootfs, to));
    return `mkdir -p ${target} && mount --bind ${quote(from)} ${target}`;
  });
  const inside = `cd ${quote(spec.cwd)} && exec ${spec.args.map(quote).join(' ')}`;
  const script = [
    'set -e',
    ...binds,
    `mount --rbind /dev ${quote(path.join(rootfs, 'dev'))}`,
    `mount -t proc proc ${quote(path.join(rootfs, 'proc'))}`,
    `exec chroot --userspec=${spec.user.uid}:${spec.user.gid} ${quote(rootfs)} ` +
        `/usr/bin/env -i ${spec.env.map(quote).join(' ')} /bin/sh -c ${quote(inside)}`,
  ].join('\n');
  return ['unshare', ['--mount', '--pid', '--fork', '--', '/bin/sh', '-c', script]];
}

test('the image plays a whole game and drains on SIGTERM', async (t) => {
  assert.ok(IMAGE, 'IMAGE_LAYOUT names no image');
  await h.runScenario(t, 'image_game', async (run) => {
    const {rootfs, spec} = unpack(path.join(run.dir, 'bundle'));
    assert.notEqual(spec.user.uid, 0, 'the image runs as root');
    const credentials = spec.env.find((e) => e.startsWith('CREDENTIALS_DIRECTORY='))?.split('=')[1];
    assert.ok(credentials, 'the image names no credentials directory');

    await run.startSimulator({alpha: SECRET, beta: BETA.password});
    const port = await h.freePort();
    const folder = path.join(run.dir, 'alpha-folder');
    const secrets = path.join(run.dir, 'alpha-secrets');
    fs.mkdirSync(folder);
    fs.mkdirSync(secrets);
    fs.writeFileSync(path.join(folder, 'config.json'), JSON.stringify({
      user: {account: 'alpha', password: '', auto: 1}, gtp: GNUGO_IN_IMAGE,
      game: {mode: 1, time_settings: 2, section: 300, black_list: [], main_time: -1, handicap: 0,
        byo_yomi_time: -1},
      welcome: '', watch_address: `127.0.0.1:${port}`,
    }));
    fs.writeFileSync(path.join(secrets, 'orvex-password'), `${SECRET}\n`, {mode: 0o400});
    for (const owned of [folder, path.join(folder, 'config.json'), secrets,
      path.join(secrets, 'orvex-password')]) {
      fs.chownSync(owned, spec.user.uid, spec.user.gid);
    }

    const [command, args] = containerCommand(rootfs, spec,
        {[folder]: spec.cwd, [secrets]: credentials});
    const alpha = run.start('orvex-image', command, args, run.dir);
    alpha.mustRun = true;
    run.startOrvex(BETA);

    const health = () => execFileSync('chroot', [rootfs, 'curl', '--fail', '--silent',
      `http://127.0.0.1:${port}/status`], {encoding: 'utf8'});
    await run.until(() => {
      try {
        return JSON.parse(health()).account.name === 'alpha';
      } catch {
        return false;
      }
    }, 'the image\'s health check to pass with alpha logged in', 60);

    const game = await run.game((g) => g.status === 2 && g.handsCount >= 2,
        'the image\'s bot to play', 90);
    const pid1 = h.childProcesses(alpha.pid)[0];
    assert.equal(pid1?.command, 'orvex');
    assert.match(fs.readFileSync(`/proc/${pid1.pid}/status`, 'utf8'), /^NSpid:\s+\d+\s+1$/m,
        'the bot is not the first process of its PID namespace');
    alpha.mustRun = false;
    process.kill(pid1.pid, 'SIGTERM');

    const finished = await run.game((g) => g.room === game.room && g.status === 3,
        'the game to end after SIGTERM', 240);
    await h.checkCountedGame(finished);
    const exit = await alpha.exitWithin(30000);
    assert.ok(exit, 'the bot did not exit after its game');
    assert.equal(exit.code, 0);
    assert.match(alpha.stderr(), /stopping once the game in progress is over/);
    assert.match(alpha.stderr(), /\nstopped\n/);
    const index = fs.readFileSync(path.join(folder, 'games', 'index.jsonl'), 'utf8').trim();
    assert.equal(JSON.parse(index).room, game.room, 'the game saved in the bot\'s folder');
    assert.equal(fs.statSync(path.join(folder, 'games')).uid, spec.user.uid);
    assert.ok(!(alpha.stdout() + alpha.stderr()).includes(SECRET), 'the password in the log');
    run.note(`room ${game.room}: ${finished.handsCount} moves, exit ${exit.ms} ms after the end`);
  });
});
