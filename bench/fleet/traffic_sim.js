'use strict';
// The platform simulator in a process of its own, for the fleet benchmark, with a watch on its
// real-time traffic: for each player, the time from sending it a "move" of its opponent to
// reading its answering "gen_move", taken as the relay benchmark takes it on its platform.
//
// Started by fleet_bench.js with an IPC channel: it says {ready: addresses} once it listens,
// answers {relay} to "relay" (user id → [{mcnt, ns}]) and closes on "stop".
//
// Usage: node traffic_sim.js ACCOUNTS_FILE

const {startSimulator} = require('../../tools/platform-sim/src/simulator');

const BOARD_SIZE = 19;

/** Times each "gen_move" from the "move" of the other colour sent to the same player last. */
function watchRelay(simulator) {
  const relay = {};
  const lastMove = new Map();
  const players = simulator.sim.players;
  const emit = players.emit.bind(players);
  players.emit = (userId, event, payload) => {
    if (event === 'move') {
      lastMove.set(Number(userId), {at: process.hrtime.bigint(), c: Number(payload.move.c)});
    }
    return emit(userId, event, payload);
  };
  simulator.io.on('connection', (socket) => socket.prependAny((event, payload) => {
    if (event !== 'gen_move') return;
    const at = process.hrtime.bigint();
    const userId = socket.data.userId;
    const last = lastMove.get(userId);
    const move = payload && payload.move;
    if (!last || !move || Number(move.c) === last.c) return;
    lastMove.delete(userId);
    (relay[userId] ||= []).push({mcnt: Number(move.mcnt), ns: String(at - last.at)});
  }));
  return relay;
}

async function main() {
  const simulator = await startSimulator({
    accountsFile: process.argv[2], boardSize: BOARD_SIZE, seed: 1,
    log: (line) => process.stdout.write(line + '\n'),
  });
  const relay = watchRelay(simulator);
  process.on('message', async (message) => {
    if (message === 'relay') process.send({relay});
    if (message === 'stop') {
      await simulator.close();
      process.exit(0);
    }
  });
  process.send({ready: simulator.addresses});
}

main().catch((error) => {
  process.stderr.write(`traffic_sim: ${error.stack}\n`);
  process.exit(1);
});
