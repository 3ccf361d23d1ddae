'use strict';
// The rooms of the real-time server: the games, the match queue and the invitations.

const fs = require('node:fs');
const path = require('node:path');
const {Game} = require('./game');

const FIRST_ROOM = 1;

class Rooms {
  /**
   * settings: the game settings of matched games {size, komi, handicap, mainTime, byoYomi,
   * byoYomiPeriods}; random: a function giving [0, 1); resultsDir: where finished games go, or
   * null.
   */
  constructor({settings, random, resultsDir}) {
    this.settings = settings;
    this.random = random;
    this.resultsDir = resultsDir;
    this.games = new Map();
    this.nextRoom = FIRST_ROOM;
    this.matchQueue = new Map(); // key → {userId, name}
    this.invitations = new Map();
    this.nextInvitation = 1;
  }

  game(room) {
    return this.games.get(Number(room)) || null;
  }

  /** Opens a game between two players; colours are drawn by lot unless `creatorBlack` says. */
  openGame(first, second, settings, creatorBlack) {
    const firstIsBlack = creatorBlack === undefined ? this.random() < 0.5 : creatorBlack;
    const [black, white] = firstIsBlack ? [first, second] : [second, first];
    const game = new Game(this.nextRoom, black, white, settings);
    this.nextRoom += 1;
    this.games.set(game.id, game);
    return game;
  }

  /**
   * A player asks for a match with a key: returns the new game when another player waits with
   * the same key, otherwise queues the player and returns null. isAvailable(userId) tells whether
   * a queued player can still play (connected and in the lobby).
   */
  match(player, key, isAvailable) {
    const waiting = this.matchQueue.get(key);
    if (waiting && waiting.userId !== player.userId && isAvailable(waiting.userId)) {
      this.matchQueue.delete(key);
      return this.openGame(waiting, player, this.settings);
    }
    this.matchQueue.set(key, player);
    return null;
  }

  leaveQueue(userId) {
    for (const [key, player] of this.matchQueue) {
      if (player.userId === userId) this.matchQueue.delete(key);
    }
  }

  /** Games a player plays in and has not deleted, oldest first. */
  gamesOf(userId) {
    return [...this.games.values()].filter((g) => g.colourOf(userId) && !g.deletedBy.has(userId));
  }

  /**
   * Creates an invitation from creator {userId, name} to the player `to` (a user id or null).
   * rule: the detail served by "/get_rule/<id>".
   */
  createInvitation(creator, to, rule) {
    const id = String(this.nextInvitation);
    this.nextInvitation += 1;
    const invitation = {
      id, creator, to, state: 'open',
      rule: {
        regular_time: this.settings.mainTime,
        readsec_time: this.settings.byoYomi,
        handicap: 0,
        board_size: this.settings.size,
        komi: this.settings.komi,
        creator_score: 1500,
        accepter_score: 1500,
        ...rule,
        create_by: String(creator.userId),
        creator_name: creator.name,
      },
    };
    this.invitations.set(id, invitation);
    return invitation;
  }

  /** Accepts an open invitation for the player; returns {game} or {problem}. */
  acceptInvitation(id, player) {
    const invitation = this.invitations.get(String(id));
    if (!invitation || invitation.state !== 'open') return {problem: 'no open invitation'};
    if (invitation.to !== null && invitation.to !== player.userId) {
      return {problem: 'invitation is for another player'};
    }
    invitation.state = 'accepted';
    const rule = invitation.rule;
    const settings = {
      ...this.settings,
      size: Number(rule.board_size), komi: Number(rule.komi), handicap: Number(rule.handicap),
      mainTime: Number(rule.regular_time), byoYomi: Number(rule.readsec_time),
    };
    // With a handicap the creator, who set it, takes white.
    const creatorBlack = settings.handicap >= 2 ? false : undefined;
    return {game: this.openGame(invitation.creator, player, settings, creatorBlack)};
  }

  refuseInvitation(id) {
    const invitation = this.invitations.get(String(id));
    if (invitation && invitation.state === 'open') invitation.state = 'refused';
  }

  /** Ends a game and writes its SGF and result to the results directory, if there is one. */
  finishGame(game, result, resultDesc, endedBy) {
    game.finish(result, resultDesc, endedBy);
    if (!this.resultsDir) return;
    fs.mkdirSync(this.resultsDir, {recursive: true});
    const base = path.join(this.resultsDir, `game-${game.id}`);
    fs.writeFileSync(`${base}.sgf`, game.sgf() + '\n');
    fs.writeFileSync(`${base}.json`, JSON.stringify(game.summary(), null, 2) + '\n');
  }
}

module.exports = {Rooms};
