'use strict';
// SGF as the platform exchanges it: a one-line game with the board size, komi and handicap in the
// root, set-up stones as AB/AW, and one move per node. Points are two letters, "a" = 0, rows from
// the top; a pass is written [tt] and read from [] (and from [tt] on boards up to 19 lines).

const {Position, BLACK, WHITE} = require('./board');

function pointText(x, y) {
  if (x === -1 && y === -1) return 'tt';
  return String.fromCharCode(97 + x) + String.fromCharCode(97 + y);
}

function escapeValue(text) {
  return String(text).replace(/[\\\]]/g, (ch) => '\\' + ch);
}

/**
 * Writes a game: header {size, komi, handicap, black, white, result}, set-up stones
 * [{x, y, c}] and moves [{x, y, c}]. Names and result are written only when given.
 */
function writeSgf(header, setup, moves) {
  let text = `(;GM[1]FF[4]SZ[${header.size}]KM[${header.komi}]HA[${header.handicap || 0}]`;
  if (header.black !== undefined) text += `PB[${escapeValue(header.black)}]`;
  if (header.white !== undefined) text += `PW[${escapeValue(header.white)}]`;
  if (header.result) text += `RE[${escapeValue(header.result)}]`;
  const black = setup.filter((s) => s.c === BLACK);
  const white = setup.filter((s) => s.c === WHITE);
  if (black.length > 0) text += 'AB' + black.map((s) => `[${pointText(s.x, s.y)}]`).join('');
  if (white.length > 0) text += 'AW' + white.map((s) => `[${pointText(s.x, s.y)}]`).join('');
  for (const move of moves) {
    text += `;${move.c === BLACK ? 'B' : 'W'}[${pointText(move.x, move.y)}]`;
  }
  return text + ')';
}

/** Splits SGF text into the property lists of the nodes of its main line (first variations). */
function mainLineNodes(text) {
  const nodes = [];
  let depth = 0;
  let skipDepth = 0; // > 0 while inside a variation that is not the first one
  const seenVariationAt = [];
  let i = 0;
  while (i < text.length) {
    const ch = text[i];
    if (ch === '(') {
      depth += 1;
      if (skipDepth === 0 && seenVariationAt[depth]) skipDepth = depth;
      i += 1;
    } else if (ch === ')') {
      if (skipDepth === depth) skipDepth = 0;
      seenVariationAt[depth] = true;
      seenVariationAt.length = depth + 1;
      depth -= 1;
      i += 1;
    } else if (ch === ';') {
      const node = {};
      i = readProperties(text, i + 1, node);
      if (skipDepth === 0) nodes.push(node);
    } else {
      i += 1;
    }
  }
  return nodes;
}

function readProperties(text, start, node) {
  let i = start;
  for (;;) {
    while (i < text.length && /\s/.test(text[i])) i += 1;
    const ident = /^[A-Za-z]+/.exec(text.slice(i, i + 32));
    if (!ident) return i;
    i += ident[0].length;
    const values = [];
    for (;;) {
      while (i < text.length && /\s/.test(text[i])) i += 1;
      if (text[i] !== '[') break;
      let value = '';
      i += 1;
      while (i < text.length && text[i] !== ']') {
        if (text[i] === '\\' && i + 1 < text.length) i += 1;
        value += text[i];
        i += 1;
      }
      i += 1;
      values.push(value);
    }
    const key = ident[0].toUpperCase();
    node[key] = (node[key] || []).concat(values);
  }
}

function readPoint(value, size) {
  if (value === '' || (value === 'tt' && size <= 19)) return {x: -1, y: -1};
  if (!/^[a-z]{2}/.test(value)) return null;
  return {x: value.charCodeAt(0) - 97, y: value.charCodeAt(1) - 97};
}

function firstNumber(node, key, fallback) {
  const number = Number(node[key] && node[key][0]);
  return node[key] && node[key][0] !== '' && Number.isFinite(number) ? number : fallback;
}

/**
 * Reads a game's main line: {size, komi, handicap, setup, moves}. Size defaults to 19 and komi to
 * 7.5, as the play client reads them. Unreadable points are skipped.
 */
function parseSgf(text) {
  const nodes = mainLineNodes(String(text));
  const root = nodes[0] || {};
  const size = Math.trunc(firstNumber(root, 'SZ', 19)) || 19;
  const game = {
    size,
    komi: firstNumber(root, 'KM', 7.5),
    handicap: Math.trunc(firstNumber(root, 'HA', 0)),
    setup: [],
    moves: [],
  };
  for (const node of nodes) {
    for (const [key, c] of [['AB', BLACK], ['AW', WHITE]]) {
      for (const value of node[key] || []) {
        const point = readPoint(value, size);
        if (point && point.x >= 0) game.setup.push({...point, c});
      }
    }
    for (const [key, c] of [['B', BLACK], ['W', WHITE]]) {
      for (const value of node[key] || []) {
        const point = readPoint(value, size);
        if (point) game.moves.push({...point, c});
      }
    }
  }
  return game;
}

/** The position after the set-up stones and every move of the main line, with captures. */
function replay(game) {
  const position = new Position(game.size);
  for (const stone of game.setup) position.set(stone.x, stone.y, stone.c);
  for (const move of game.moves) position.apply(move.x, move.y, move.c);
  return position;
}

module.exports = {writeSgf, parseSgf, replay};
