'use strict';
// The real-time server's events: login, rooms, matching, invitations and the moves of a game.
// Every event received is recorded per player; a refused one is recorded with the reason.

const {Server} = require('socket.io');
const {HALL, STATUS_WAITING, STATUS_PLAYING, STATUS_FINISHED} = require('./game');
const {BLACK, WHITE} = require('./board');
const {LOBBY, ANONYMOUS} = require('./players');
const {isPlainObject} = require('./http_util');

const PLATFORM = 4;
const GIVE_UP_DESC = {[BLACK]: '黑中盘胜', [WHITE]: '白中盘胜'};
const ON_TIME_DESC = {[BLACK]: '黑超时胜', [WHITE]: '白超时胜'};

/** Attaches the Socket.IO server (Engine.IO 3 clients allowed) to the real-time HTTP server. */
function attachRealtime(httpServer, sim) {
  const io = new Server(httpServer, {allowEIO3: true, serveClient: false});
  io.on('connection', (socket) => {
    socket.onAny((event, payload) => {
      // A fault in one handler must not take the whole simulator down with it.
      try {
        onEvent(sim, socket, event, payload);
      } catch (error) {
        sim.log(`realtime: ${event} failed: ${error.stack}`);
      }
    });
    socket.on('disconnect', (reason) => onDisconnect(sim, socket, reason));
  });
  return io;
}

const handlers = {
  entry_room: entryRoom,
  match,
  ready,
  gen_move: genMove,
  give_up: giveUp,
  final_score: finalScore,
  del_my_game: deleteMyGame,
  leave_room: leaveRoom,
  check_status: checkStatus,
  chat,
  invite,
  refuse_invite: refuseInvite,
};

function onEvent(sim, socket, event, payload) {
  if (event === 'login') return login(sim, socket, payload);
  const player = sim.players.ofSocket(socket);
  if (!player) {
    return sim.players.record(ANONYMOUS, 'received', event, payload, 'not logged in');
  }
  const handler = handlers[event];
  const problem = !isPlainObject(payload) ? 'payload is not an object' :
      envelopeProblem(payload, player) || (handler ? handler(sim, player, payload) : null);
  sim.players.record(player.userId, 'received', event, payload, problem);
  if (problem) sim.log(`realtime: ${event} from ${player.name}: ${problem}`);
}

/** What is wrong with the envelope every event but "login" carries, or null. */
function envelopeProblem(payload, player) {
  if (payload.hall !== HALL) return 'envelope "hall" is not "1"';
  if (typeof payload.room !== 'string') return 'envelope "room" is not text';
  if (payload.user_id !== player.userId) return 'envelope "user_id" is not the logged-in user';
  if (payload.platform !== PLATFORM) return 'envelope "platform" is not 4';
  return null;
}

function login(sim, socket, payload) {
  const account = isPlainObject(payload) && sim.accounts.byTokenValue(payload.token);
  if (!account) {
    const userId = socket.data.userId || ANONYMOUS;
    sim.players.record(userId, 'received', 'login', payload, 'unknown token');
    socket.emit('unauthorized', {message: 'unknown token'});
    return;
  }
  const player = sim.players.attach(account, socket);
  sim.players.record(player.userId, 'received', 'login', payload);
  sim.log(`realtime: ${account.name} logged in`);
  sim.players.emit(player.userId, 'userinfo', {user_name: account.name, user_id: account.userId});
}

function onDisconnect(sim, socket, reason) {
  const player = sim.players.detach(socket);
  if (!player) return;
  sim.log(`realtime: ${player.name} disconnected (${reason})`);
  sim.rooms.leaveQueue(player.userId);
  const game = sim.rooms.game(player.room);
  const colour = game ? game.colourOf(player.userId) : 0;
  if (colour && game.status === STATUS_PLAYING) setOff(sim, game, colour, 1);
}

function setOff(sim, game, colour, value) {
  game.isOff[colour] = value;
  const key = colour === BLACK ? 'blackIsOff' : 'whiteIsOff';
  sendToRoom(sim, game, 'update_game', {[key]: value});
}

/** Sends an event to the players of a game who are in its room. */
function sendToRoom(sim, game, event, payload) {
  for (const colour of [BLACK, WHITE]) {
    const player = sim.players.get(game.players[colour].userId);
    if (player && player.room === game.room) sim.players.emit(player.userId, event, payload);
  }
}

function entryRoom(sim, player, payload) {
  if (payload.room === LOBBY) {
    player.room = LOBBY;
    sim.players.emit(player.userId, 'init', {room: LOBBY, game_info: {}});
    return null;
  }
  const game = sim.rooms.game(payload.room);
  if (!game) return 'no such room';
  const colour = game.colourOf(player.userId);
  if (!colour) return 'not a player of this game';
  sim.rooms.leaveQueue(player.userId);
  const wasOff = game.isOff[colour];
  game.isOff[colour] = 0;
  player.room = game.room;
  sim.players.emit(player.userId, 'init', {room: game.room, game_info: game.gameInfo(colour)});
  if (wasOff) setOff(sim, game, colour, 0);
  return null;
}

function match(sim, player, payload) {
  if (player.room !== LOBBY) return 'not in the lobby';
  const account = sim.accounts.byTokenValue(payload.user_token);
  if (!account || account.userId !== player.userId) return '"user_token" is not the player\'s';
  if (typeof payload.key !== 'number') return '"key" is not a number';
  const isAvailable = (userId) => {
    const other = sim.players.get(userId);
    return sim.players.isConnected(userId) && other.room === LOBBY;
  };
  const game = sim.rooms.match({userId: player.userId, name: player.name}, payload.key, isAvailable);
  if (game) announceGame(sim, game);
  return null;
}

/** Tells both players of a new game which room to enter. */
function announceGame(sim, game) {
  sim.log(`realtime: game ${game.id}: ${game.players[BLACK].name} (black) - ` +
          `${game.players[WHITE].name} (white)`);
  for (const colour of [BLACK, WHITE]) {
    sim.players.emit(game.players[colour].userId, 'waiting', {room: game.id});
  }
}

/** The game of the room the player is in, or a problem text. */
function currentGame(sim, player) {
  const game = sim.rooms.game(player.room);
  if (!game) return {problem: 'not in a game room'};
  return {game};
}

function ready(sim, player) {
  const {game, problem} = currentGame(sim, player);
  if (problem) return problem;
  if (game.status !== STATUS_WAITING) return 'game has already started';
  if (game.markReady(player.userId)) {
    sim.log(`realtime: game ${game.id} starts`);
    game.startClock((loser) => endGame(sim, game, -loser, ON_TIME_DESC[-loser], 'time'));
    sendToRoom(sim, game, 'update_game', {
      status: game.status, curColor: game.curColor, handsCount: game.moves.length,
      ...game.turnClockFields(),
    });
  }
  return null;
}

function genMove(sim, player, payload) {
  const {game, problem} = currentGame(sim, player);
  if (problem) return problem;
  const move = payload.move;
  if (!isPlainObject(move) || !Number.isInteger(move.x) || !Number.isInteger(move.y)) {
    return '"move" needs integer "x" and "y"';
  }
  const outcome = game.play(player.userId, move);
  if (outcome.problem) {
    sim.players.emit(player.userId, 'illegal_move', {move, reason: outcome.problem});
    return outcome.problem;
  }
  const played = {...outcome.move, mcnt: game.moves.length};
  sendToRoom(sim, game, 'update_game',
             {handsCount: game.moves.length, curColor: game.curColor, ...game.turnClockFields()});
  sendToRoom(sim, game, 'move', {move: played});
  if (move.mcnt === played.mcnt) return null;
  return `move played, but its "mcnt" ${move.mcnt} is not its number ${played.mcnt}`;
}

function endGame(sim, game, result, resultDesc, endedBy) {
  sim.rooms.finishGame(game, result, resultDesc, endedBy);
  sim.log(`realtime: game ${game.id} over: ${resultDesc} (${endedBy})`);
  sendToRoom(sim, game, 'update_game', {status: game.status, result, resultDesc});
}

function giveUp(sim, player) {
  const {game, problem} = currentGame(sim, player);
  if (problem) return problem;
  const colour = game.colourOf(player.userId);
  if (game.status !== STATUS_PLAYING) return 'game is not being played';
  endGame(sim, game, -colour, GIVE_UP_DESC[-colour], 'give_up');
  return null;
}

function finalScore(sim, player, payload) {
  const {game, problem} = currentGame(sim, player);
  if (problem) return problem;
  if (game.status !== STATUS_PLAYING) return 'game is not being played';
  if (![1, -1, 0].includes(payload.result)) return '"result" is not 1, -1 or 0';
  if (typeof payload.result_desc !== 'string') return '"result_desc" is not text';
  endGame(sim, game, payload.result, payload.result_desc, 'final_score');
  return null;
}

function deleteMyGame(sim, player, payload) {
  const game = sim.rooms.game(payload.room);
  if (!game || !game.colourOf(player.userId)) return 'not a game of this player';
  if (game.status !== STATUS_FINISHED) return 'game is not finished';
  game.deletedBy.add(player.userId);
  return null;
}

function leaveRoom(sim, player, payload) {
  if (payload.room !== player.room) return 'not in that room';
  player.room = LOBBY;
  return null;
}

function checkStatus(sim, player) {
  const {game, problem} = currentGame(sim, player);
  if (problem) return problem;
  for (const colour of [BLACK, WHITE]) {
    const connected = sim.players.isConnected(game.players[colour].userId);
    if (game.isOff[colour] && connected) game.isOff[colour] = 0;
  }
  sim.players.emit(player.userId, 'update_game',
                   {blackIsOff: game.isOff[BLACK], whiteIsOff: game.isOff[WHITE]});
  return null;
}

function chat(sim, player, payload) {
  const {game, problem} = currentGame(sim, player);
  if (problem) return problem;
  game.chats.push({user_id: player.userId, user_name: payload.user_name, content: payload.content});
  return null;
}

function invite(sim, player, payload) {
  const outcome = sim.rooms.acceptInvitation(payload.rule_id, {userId: player.userId, name: player.name});
  if (outcome.problem) return outcome.problem;
  announceGame(sim, outcome.game);
  return null;
}

function refuseInvite(sim, player, payload) {
  sim.rooms.refuseInvitation(payload.rule_id);
  return null;
}

module.exports = {attachRealtime};
