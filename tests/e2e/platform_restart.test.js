'use strict';
// The platform restarts in the middle of a game, losing its games, connections and login tokens:
// each player's old token is refused, each logs its account in again, leaves the game the
// platform no longer has and plays the next game, without being restarted itself.

const test = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');

const ACCOUNTS = {mu: 'mu-pw', nu: 'nu-pw'};
const RESTART_AFTER_MOVES = 4;

test('after a platform restart in the middle of a game the next game is played', async (t) => {
  await h.runScenario(t, 'platform_restart', async (run) => {
    await run.startSimulator(ACCOUNTS);
    const players = Object.keys(ACCOUNTS);
    const orvexes = players.map((account) =>
      run.startOrvex({account, password: ACCOUNTS[account]}));
    const lost = await run.game((g) => g.status === 2 && g.handsCount >= RESTART_AFTER_MOVES,
                                `${RESTART_AFTER_MOVES} moves`, 90);

    await run.restartSimulator();
    const restarted = Date.now();
    run.note(`simulator restarted at move ${lost.handsCount} of game ${lost.room}`);

    const next = await run.game((g) => g.status >= 2, 'the next game', 60);
    const done = await run.game((g) => g.room === next.room && g.status === 3,
                                'end of the next game', 150);
    const since = async (direction, name) => Promise.all(players.map(
        (who) => h.firstEventAfter(who, direction, name, restarted)));
    const logins = await since('received', 'login');
    const moves = (await since('received', 'gen_move')).filter((time) => time !== null);
    players.forEach((who, i) => run.note(`${who} logged in again ${logins[i] - restarted} ms ` +
                                         'after the restart'));
    run.note(`next game found ${await h.firstEventAfter(players[0], 'sent', 'waiting', restarted) -
             restarted} ms, first move ${Math.min(...moves) - restarted} ms after the restart`);
    run.note(`next game ${done.room}: ${done.handsCount} moves, ${done.result.resultDesc}`);

    for (const [i, who] of players.entries()) {
      const log = orvexes[i].stderr();
      assert.match(log, /^the real-time server refused the login token \(unknown token\): logging the account in again$/m,
                   `${who} said why it logs in again`);
      assert.match(log, new RegExp(`^the game in room ${lost.room} is no longer on the server: back to the lobby$`, 'm'),
                   `${who} said it left the lost game`);
      assert.ok(orvexes[i].running, `${who} ended`);
    }
    await h.checkNoRefusals(players);
    // The restarted simulator refused nothing but each player's first login, with the old token.
    const refused = {};
    for (const player of (await h.admin.get('players')).players) {
      for (const [event, count] of Object.entries(player.refused)) {
        refused[event] = (refused[event] || 0) + count;
      }
    }
    assert.deepEqual(refused, {login: players.length}, 'events refused by the restarted simulator');
    await h.checkCountedGame(done);
  });
});
