'use strict';
// The real-time link goes silent in the middle of a game, with no close on either side, for
// 100 s: each player notices (the server's ping answer does not come), says why in its log, and
// is back within 2 s of the link's return; the game goes on to its count with no event refused.

const test = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');
const {SilentProxy} = require('./silent_proxy');

const ACCOUNTS = {epsilon: 'epsilon-pw', zeta: 'zeta-pw'};
// The address compiled into orvex, where the proxy stands in for the simulator.
const RT_ADDRESS = {host: '127.0.0.1', port: 18081};
const SILENT_AFTER_MOVES = 6;
const SILENCE_SECONDS = 100;
const BACK_WITHIN_MS = 2000;

test('a link silent for 100 s is left, redialled at its return, and the game goes on',
     async (t) => {
  await h.runScenario(t, 'dead_link', async (run) => {
    await run.startSimulator(ACCOUNTS, ['--rt', '127.0.0.1:0']);
    const proxy = await SilentProxy.start(RT_ADDRESS, run.addresses.rt);
    try {
      const players = Object.keys(ACCOUNTS);
      const orvexes = players.map((account) =>
        run.startOrvex({account, password: ACCOUNTS[account]}));
      const playing = await run.game(
          (g) => g.status === 2 && g.handsCount >= SILENT_AFTER_MOVES,
          `${SILENT_AFTER_MOVES} moves`, 90);

      proxy.silence();
      const silenceEnds = Date.now() + SILENCE_SECONDS * 1000;
      await run.until(() => Date.now() >= silenceEnds, 'the end of the silence',
                      SILENCE_SECONDS + 10);
      proxy.restore();
      const returned = Date.now();
      run.note(`link silent for ${SILENCE_SECONDS} s from move ${playing.handsCount}`);

      const backAt = await run.until(async () => {
        const logins = await Promise.all(
            players.map((who) => h.firstEventAfter(who, 'received', 'login', returned)));
        return logins.every((time) => time !== null) && logins;
      }, 'both players logged in again', 30);
      const nextMove = await run.until(async () => {
        const moves = await Promise.all(
            players.map((who) => h.firstEventAfter(who, 'received', 'gen_move', returned)));
        const times = moves.filter((time) => time !== null);
        return times.length > 0 && Math.min(...times);
      }, 'the next move', 60);
      players.forEach((who, i) => run.note(`${who} back ${backAt[i] - returned} ms after the return`));
      run.note(`next move ${nextMove - returned} ms after the return`);

      const game = await run.game((g) => g.room === playing.room && g.status === 3,
                                  'end of the game', 150);
      run.note(`game ${game.room}: ${game.handsCount} moves, ${game.result.resultDesc}`);
      for (const [i, who] of players.entries()) {
        assert.ok(backAt[i] - returned <= BACK_WITHIN_MS,
                  `${who} back ${backAt[i] - returned} ms after the link returned`);
        assert.match(orvexes[i].stderr(),
                     /real-time link lost: no answer to a ping within 20 s\n/);
      }
      await h.checkCountedGame(game);
      await h.checkNoRefusals(players);
    } finally {
      await proxy.close();
    }
  });
});
