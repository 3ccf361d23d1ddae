'use strict';
// An engine that plays 19x19 only (Leela Zero) configured for every size: in a 9x9 game it refuses
// the board size, and the bot says so in one line and resigns without sending a move.

const test = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');
const leela = require('./leela');

const ACCOUNTS = {iota: 'iota-pw', kappa: 'kappa-pw'};

test('a 9x9 game with only a 19x19 engine ends with one clear line and no move', async (t) => {
  await h.runScenario(t, 'size_refusal', async (run) => {
    await run.startSimulator(ACCOUNTS);
    const engine = leela.leelaz();
    const iota = run.startOrvex({account: 'iota', password: ACCOUNTS.iota, gtp: engine});
    run.startOrvex({account: 'kappa', password: ACCOUNTS.kappa});

    const game = await run.game((g) => g.status === 3, 'the 9x9 game to end', 120);
    assert.equal(game.result.endedBy, 'give_up');
    const line = `the engine "${engine}" refuses board size 9 ("? unacceptable size"): ` +
        'it cannot play this game; the game is resigned';
    const log = iota.stdout() + iota.stderr();
    assert.equal(log.split(line).length - 1, 1, 'the refusal was not logged in exactly one line');
    const iotaMoves = h.received(await h.admin.events('iota'), 'gen_move');
    assert.deepEqual(iotaMoves, [], 'a move was sent from the engine on another board');
    run.note(`game ${game.room}: ${game.handsCount} moves, ${game.result.resultDesc}`);
  });
});
