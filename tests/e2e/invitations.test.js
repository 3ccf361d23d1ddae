'use strict';
// Mode 2: an invitation that fails the filter is refused, one that passes it leads to a game; in
// that game the opponent's undo, draw and counting requests, sent through the simulator, get
// orvex's fixed answers.

const test = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');

const INVITED = 'eta';
const CREATOR = 'theta';
const ACCOUNTS = {[INVITED]: 'eta-pw', [CREATOR]: 'theta-pw'};

/** Waits for the first event `name` that the invited player sent and that `accept`s. */
function answer(run, name, accept = () => true) {
  return run.until(async () => h.received(await h.admin.events(INVITED), name).find(accept),
                   `"${name}" from ${INVITED}`, 20);
}

test('invitations are filtered in mode 2 and requests in the game are answered', async (t) => {
  await h.runScenario(t, 'invitations', async (run) => {
    await run.startSimulator(ACCOUNTS, ['--mixed-forms']);
    const start = (account, mode) =>
      run.startOrvex({account, password: ACCOUNTS[account], game: {mode}});
    const invited = start(INVITED, 2);
    const creator = start(CREATOR, 0);
    await run.until(() => invited.stderr().includes('Open automatically accept the invitation') &&
                        creator.stderr().includes('current mode is close'),
                    'both players in the lobby in their modes', 30);

    const invite = (rule) => h.admin.post('invitations', {creator: CREATOR, to: INVITED, ...rule});
    const tooLong = await invite({regular_time: 7201});
    assert.equal(tooLong.notified, true);
    await answer(run, 'refuse_invite', (e) => e.payload.rule_id === tooLong.id);
    assert.match(invited.stderr(), /此邀请为主时间超过2个小时，拒绝邀请/);

    const fair = await invite({regular_time: 7200});
    await answer(run, 'invite', (e) => e.payload.rule_id === fair.id);
    const states = Object.fromEntries((await h.admin.invitations()).map((i) => [i.id, i.state]));
    assert.deepEqual(states, {[tooLong.id]: 'refused', [fair.id]: 'accepted'});

    const playing = await run.game((g) => g.status === 2 && g.handsCount >= 2, 'invited game', 30);
    const role = playing.black.name === INVITED ? 1 : -1;
    const requests = [
      ['gg_undo', {}], ['draw', {}],
      ['area_scoring', {type: 1, rule: {cn: 3.5 * role}}],
      ['area_scoring', {type: 1, rule: {cn: -3.5 * role}}],
    ];
    for (const [event, payload] of requests) {
      await h.admin.post('send', {user: INVITED, event, payload});
    }
    await answer(run, 'gg_undo', (e) => e.payload.type === 3);
    await answer(run, 'draw', (e) => e.payload.type === 3);
    await answer(run, 'area_scoring', (e) => e.payload.type === 1);
    await answer(run, 'area', (e) => e.payload.type === 3);
    const events = await h.admin.events(INVITED);
    const answers = ['gg_undo', 'draw', 'area_scoring', 'area'].map(
        (name) => h.received(events, name).length);
    assert.deepEqual(answers, [1, 1, 1, 1], 'one answer per request');

    const game = await run.game((g) => g.room === playing.room && g.status === 3,
                                'end of the game', 150);
    run.note(`game ${game.room}: ${game.handsCount} moves, ${game.result.resultDesc}`);
    await h.checkCountedGame(game);
    await h.checkNoRefusals(Object.keys(ACCOUNTS));
  });
});
