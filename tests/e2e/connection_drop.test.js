'use strict';
// The simulator drops one player's connection in the middle of a game: the player reconnects,
// logs in, re-enters its room, is brought back to the position, and the game goes on to its
// count with no move lost or played twice.

const test = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');

const ACCOUNTS = {gamma: 'gamma-pw', delta: 'delta-pw'};
const DROP_AFTER_MOVES = 10;

test('a dropped connection mid-game neither loses nor repeats a move', async (t) => {
  await h.runScenario(t, 'connection_drop', async (run) => {
    await run.startSimulator(ACCOUNTS);
    for (const [account, password] of Object.entries(ACCOUNTS)) {
      run.startOrvex({account, password});
    }

    const playing = await run.game((g) => g.status === 2 && g.handsCount >= DROP_AFTER_MOVES,
                                   `${DROP_AFTER_MOVES} moves`, 90);
    const dropped = playing.black.name;
    const loginsBefore = h.received(await h.admin.events(dropped), 'login').length;
    await h.admin.post('drop', {user: dropped});
    run.note(`dropped ${dropped} (black) after move ${playing.handsCount}`);

    const game = await run.game((g) => g.room === playing.room && g.status === 3, 'end of the game',
                                150);
    run.note(`game ${game.room}: ${game.handsCount} moves, ${game.result.resultDesc}`);
    const events = await h.admin.events(dropped);
    assert.equal(h.received(events, 'login').length, loginsBefore + 1, 'one login again');
    const reentered = h.sent(events, 'init').filter((e) => e.payload.room === playing.room);
    assert.ok(reentered.length >= 2, `${dropped} was not sent its game again after the drop`);
    const resumedAt = reentered[reentered.length - 1].payload.game_info.handsCount;
    assert.ok(resumedAt >= DROP_AFTER_MOVES, `resynchronised at move ${resumedAt}`);
    run.note(`${dropped} resynchronised at move ${resumedAt}`);
    await h.checkCountedGame(game);
    await h.checkNoRefusals(Object.keys(ACCOUNTS));
  });
});
