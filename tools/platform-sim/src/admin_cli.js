#!/usr/bin/env node
'use strict';
// A command-line view of a running simulator's admin interface, for scripts such as the demo.
//
//   admin_cli.js [--rt HOST:PORT] players   one line per player: name, connected, room
//   admin_cli.js [--rt HOST:PORT] stage     "finished ROOM", "playing ROOM MOVES", "lobby N" or
//                                           "none" (the furthest any game or player has got)
//   admin_cli.js [--rt HOST:PORT] show ROOM  the game's players, final board, result and SGF
//
// Exit status 0, or 1 when the simulator cannot be reached or the game does not exist.

const {parseArgs} = require('node:util');
const {DEFAULTS} = require('./simulator');
const {STATUS_FINISHED, STATUS_PLAYING} = require('./game');

async function fetchAdmin(base, path) {
  const response = await fetch(`${base}/admin/${path}`);
  if (!response.ok) throw new Error(`${path}: HTTP ${response.status}`);
  return response.json();
}

async function players(base) {
  const list = (await fetchAdmin(base, 'players')).players.filter((p) => p.user_id !== 0);
  return list.map((p) => `${p.name} ${p.connected ? 'connected' : 'gone'} room ${p.room}`)
      .join('\n');
}

async function stage(base) {
  const games = (await fetchAdmin(base, 'games')).games;
  const finished = games.find((g) => g.status === STATUS_FINISHED);
  if (finished) return `finished ${finished.room}`;
  const playing = games.find((g) => g.status === STATUS_PLAYING);
  if (playing) return `playing ${playing.room} ${playing.handsCount}`;
  if (games.length > 0) return `starting ${games[0].room}`;
  const inLobby = (await fetchAdmin(base, 'players')).players
      .filter((p) => p.connected && p.room === '0').length;
  return inLobby > 0 ? `lobby ${inLobby}` : 'none';
}

async function show(base, room) {
  const game = await fetchAdmin(base, `games/${room}`);
  const result = game.result || {};
  return [
    `Game ${game.room}: ${game.black.name} (black) - ${game.white.name} (white), ` +
        `${game.handsCount} moves`,
    '',
    game.board,
    `Result: ${result.resultDesc || '(none)'} (ended by ${result.endedBy || '-'}; the ` +
        `simulator's own area count: ${result.areaScore})`,
    `SGF: ${game.sgf}`,
  ].join('\n');
}

async function main() {
  const {values, positionals} = parseArgs({options: {rt: {type: 'string'}}, allowPositionals: true});
  const rt = values.rt || `${DEFAULTS.rt.host}:${DEFAULTS.rt.port}`;
  const base = `http://${rt}`;
  const commands = {players: () => players(base), stage: () => stage(base),
                    show: () => show(base, positionals[1])};
  const command = commands[positionals[0]];
  if (!command) {
    process.stderr.write('usage: admin_cli.js [--rt HOST:PORT] players|stage|show ROOM\n');
    process.exit(2);
  }
  try {
    process.stdout.write(await command() + '\n');
  } catch (error) {
    process.stderr.write(`admin_cli: ${error.message}\n`);
    process.exit(1);
  }
}

main();
