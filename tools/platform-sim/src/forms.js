'use strict';
// Numbers in the forms the platform may send them. The client reads these fields through getters
// that take a number and numeric text alike; with mixed forms on, each goes out as one or the
// other, drawn at random for each message. Fields the client reads as JSON numbers only (the
// coordinates of a move, the room of "waiting", the "type" of a counting request) stay numbers.

const {makeRandom} = require('./random');

// The game information of "init" and "update_game", and the game list's entries.
const GAME_FIELDS = [
  'status', 'role', 'curColor', 'handsCount', 'boardSize', 'komi', 'handicap', 'startTime',
  'blackReadTime', 'whiteReadTime', 'readSecTime', 'readSecLimit', 'blackReadSecLimit',
  'whiteReadSecLimit', 'blackIsReadSec', 'whiteIsReadSec', 'blackIsOff', 'whiteIsOff', 'result',
  'room', 'hall', 'id',
];
const MOVE_FIELDS = ['c', 'mcnt'];
const ACCOUNT_FIELDS = ['user_id'];
// The detail of an invitation.
const RULE_FIELDS = [
  'regular_time', 'readsec_time', 'handicap', 'accepter_score', 'creator_score', 'create_by',
];

/**
 * The identity when `mixed` is off. Otherwise a function (kind, payload) → payload with the
 * getter-read fields of that kind of message each sent as a number or as numeric text; "curColor"
 * of an "update_game" is always text, as the move cycle reads it.
 */
function makeForms({mixed = false, seed} = {}) {
  if (!mixed) return (kind, payload) => payload;
  const random = makeRandom(seed);
  const vary = (object, fields, always = []) => {
    if (object === null || typeof object !== 'object' || Array.isArray(object)) return object;
    const copy = {...object};
    for (const field of fields) {
      if (typeof copy[field] !== 'number') continue;
      if (always.includes(field) || random() < 0.5) copy[field] = String(copy[field]);
    }
    return copy;
  };
  return (kind, payload) => {
    switch (kind) {
      case 'init':
        return {...payload, game_info: vary(payload.game_info, GAME_FIELDS)};
      case 'update_game':
        return vary(payload, GAME_FIELDS, ['curColor']);
      case 'move':
        return {...payload, move: vary(payload.move, MOVE_FIELDS)};
      case 'userinfo':
        return vary(payload, ACCOUNT_FIELDS);
      case 'game list':
        return payload.map((entry) => vary(entry, GAME_FIELDS));
      case 'rule':
        return vary(payload, RULE_FIELDS);
      default:
        return payload;
    }
  };
}

module.exports = {makeForms};
