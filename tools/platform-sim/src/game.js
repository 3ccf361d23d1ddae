'use strict';
// One game room: its players, settings, moves and the game information the server sends.

const {Position, BLACK, WHITE} = require('./board');
const {writeSgf} = require('./sgf');
const {scoreSgf} = require('./scoring');
const {GameClock} = require('./clock');

const HALL = '1';
const STATUS_WAITING = 1;
const STATUS_PLAYING = 2;
const STATUS_FINISHED = 3;
// The letter after the winner in the SGF result, by the way the game ended.
const SGF_RESULT_SUFFIX = {give_up: 'R', time: 'T'};

/** The usual handicap points: corners first, then the sides, the centre for odd counts. */
function handicapStones(size, count) {
  if (count < 2) return [];
  const low = size >= 13 ? 3 : 2;
  const high = size - 1 - low;
  const mid = (size - 1) / 2;
  const corners = [[high, low], [low, high], [high, high], [low, low]];
  const sides = [[low, mid], [high, mid], [mid, low], [mid, high]];
  const centre = [[mid, mid]];
  const byCount = {
    2: corners.slice(0, 2), 3: corners.slice(0, 3), 4: corners, 5: [...corners, ...centre],
    6: [...corners, ...sides.slice(0, 2)], 7: [...corners, ...sides.slice(0, 2), ...centre],
    8: [...corners, ...sides], 9: [...corners, ...sides, ...centre],
  };
  const points = size % 2 === 1 ? byCount[Math.min(count, 9)] : corners.slice(0, count);
  return points.map(([x, y]) => ({x, y, c: BLACK}));
}

class Game {
  /**
   * black, white: {userId, name}. settings: {size, komi, handicap, mainTime, byoYomi,
   * byoYomiPeriods, clocks}; the players' clocks run only when `clocks` is true.
   */
  constructor(id, black, white, settings) {
    this.id = id;
    this.players = {[BLACK]: black, [WHITE]: white};
    this.settings = settings;
    this.status = STATUS_WAITING;
    this.ready = new Set();
    this.setup = handicapStones(settings.size, settings.handicap);
    this.moves = [];
    this.position = new Position(settings.size);
    for (const stone of this.setup) this.position.set(stone.x, stone.y, stone.c);
    this.curColor = this.setup.length > 0 ? WHITE : BLACK;
    this.isOff = {[BLACK]: 0, [WHITE]: 0};
    this.result = null;
    this.deletedBy = new Set();
    this.chats = [];
    this.createdAt = new Date().toISOString();
    this.clock = settings.clocks ? new GameClock(settings) : null;
  }

  get room() {
    return String(this.id);
  }

  colourOf(userId) {
    if (this.players[BLACK].userId === userId) return BLACK;
    if (this.players[WHITE].userId === userId) return WHITE;
    return 0;
  }

  sgf() {
    const header = {
      size: this.settings.size, komi: this.settings.komi, handicap: this.settings.handicap,
      black: this.players[BLACK].name, white: this.players[WHITE].name,
      result: this.result && this.result.sgfResult,
    };
    return writeSgf(header, this.setup, this.moves);
  }

  /** The whole game information for the player of colour `role`. */
  gameInfo(role) {
    const s = this.settings;
    return {
      hall: HALL,
      room: this.room,
      sgf: this.sgf(),
      boardSize: s.size,
      komi: s.komi,
      handicap: s.handicap,
      startTime: Math.floor(Date.parse(this.createdAt) / 1000),
      status: this.status,
      role,
      curColor: this.curColor,
      handsCount: this.moves.length,
      blackName: this.players[BLACK].name,
      whiteName: this.players[WHITE].name,
      blackId: this.players[BLACK].userId,
      whiteId: this.players[WHITE].userId,
      blackReadTime: s.mainTime,
      whiteReadTime: s.mainTime,
      readSecTime: s.byoYomi,
      readSecLimit: s.byoYomiPeriods,
      blackReadSecLimit: s.byoYomiPeriods,
      whiteReadSecLimit: s.byoYomiPeriods,
      blackIsReadSec: 0,
      whiteIsReadSec: 0,
      ...this.clockFields(),
      blackIsOff: this.isOff[BLACK],
      whiteIsOff: this.isOff[WHITE],
      resultDesc: this.result ? this.result.resultDesc : '',
      result: this.result ? this.result.result : 0,
    };
  }

  /** The remaining times of the running clocks, as of now; nothing when clocks are off. */
  clockFields() {
    return this.clock ? this.clock.fields() : {};
  }

  /** The clocks as they stood when the player to move began; nothing when clocks are off. */
  turnClockFields() {
    return this.clock ? this.clock.fieldsAtTurn() : {};
  }

  /** Starts the clock of the first player to move; onFlagFall(colour) runs if one falls. */
  startClock(onFlagFall) {
    if (this.clock) this.clock.start(this.curColor, onFlagFall);
  }

  /** Marks a player ready; returns true when this made the game start. */
  markReady(userId) {
    if (this.status !== STATUS_WAITING || !this.colourOf(userId)) return false;
    this.ready.add(userId);
    if (this.ready.size < 2) return false;
    this.status = STATUS_PLAYING;
    return true;
  }

  /**
   * Checks and plays a move {x, y, c} sent by userId. Returns {problem} when refused, otherwise
   * {move} with the colour as a number.
   */
  play(userId, move) {
    const colour = this.colourOf(userId);
    if (this.status !== STATUS_PLAYING) return {problem: 'game is not being played'};
    if (!colour) return {problem: 'not a player of this game'};
    if (colour !== this.curColor) return {problem: 'not your turn'};
    if (Number(move.c) !== colour) return {problem: 'colour is not yours'};
    if (this.clock && !this.clock.hasTimeLeft()) return {problem: 'time is up'};
    const problem = this.position.illegality(move.x, move.y, colour);
    if (problem) return {problem};
    this.position.apply(move.x, move.y, colour);
    const played = {x: move.x, y: move.y, c: colour};
    this.moves.push(played);
    this.curColor = -colour;
    if (this.clock) this.clock.turnTo(this.curColor);
    return {move: played};
  }

  /** Ends the game. result: 1 black wins, -1 white wins, 0 draw. */
  finish(result, resultDesc, endedBy) {
    const sgfResult = {[BLACK]: 'B+', [WHITE]: 'W+'}[result] || '0';
    this.status = STATUS_FINISHED;
    if (this.clock) this.clock.stop();
    this.result = {
      result, resultDesc, endedBy,
      sgfResult: sgfResult + (SGF_RESULT_SUFFIX[endedBy] || ''),
      areaScore: scoreSgf(this.sgf()).cn,
    };
    this.endedAt = new Date().toISOString();
  }

  /** What the admin interface and the results directory show of the game. */
  summary() {
    return {
      id: this.id,
      room: this.room,
      status: this.status,
      black: this.players[BLACK],
      white: this.players[WHITE],
      settings: this.settings,
      handsCount: this.moves.length,
      curColor: this.curColor,
      sgf: this.sgf(),
      board: this.position.render(),
      result: this.result,
      chats: this.chats,
      createdAt: this.createdAt,
      endedAt: this.endedAt || null,
    };
  }
}

module.exports = {Game, HALL, STATUS_WAITING, STATUS_PLAYING, STATUS_FINISHED};
