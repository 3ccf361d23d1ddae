'use strict';
// The game the relay benchmark plays: a random legal line of moves (no passes) with black and
// white alternating, judged by the simulator's board, which applies the same capture, suicide and
// ko rules as the play client's record. A side fills its own one-point eyes only when nothing else
// is left, which gets its group captured and frees the board again, so the line can go on for as
// long as wanted.

const {Position, BLACK} = require('../../tools/platform-sim/src/board');
const {makeRandom} = require('../../tools/platform-sim/src/random');

// GTP column letters: "I" is skipped.
const COLUMNS = 'ABCDEFGHJKLMNOPQRSTUVWXYZ';

function isOwnEye(position, x, y, c) {
  return position.neighbours(x, y).every(([nx, ny]) => position.get(nx, ny) === c);
}

/** A random legal move of colour c among `points`, or null when all of them are refused. */
function randomLegal(position, points, c, random) {
  while (points.length > 0) {
    const pick = Math.floor(random() * points.length);
    const [x, y] = points[pick];
    if (position.illegality(x, y, c) === null) return {x, y, c};
    points[pick] = points[points.length - 1];
    points.pop();
  }
  return null;
}

/** A random legal move of colour c, one that fills an own eye only as a last resort. */
function randomMove(position, c, random) {
  const open = [];
  const eyes = [];
  for (let x = 0; x < position.size; x += 1) {
    for (let y = 0; y < position.size; y += 1) {
      if (position.get(x, y) !== 0) continue;
      (isOwnEye(position, x, y, c) ? eyes : open).push([x, y]);
    }
  }
  return randomLegal(position, open, c, random) || randomLegal(position, eyes, c, random);
}

/** `count` legal moves on a size x size board from one seed, black first; null when a side is
 * left with no legal move before the end. */
function lineFromSeed(size, count, seed) {
  const position = new Position(size);
  const random = makeRandom(seed);
  const moves = [];
  for (let c = BLACK; moves.length < count; c = -c) {
    const move = randomMove(position, c, random);
    if (move === null) return null;
    position.apply(move.x, move.y, move.c);
    moves.push(move);
  }
  return moves;
}

/**
 * `count` legal moves [{x, y, c}] on a size x size board, black first and no passes, from the
 * first seed from `seed` on whose line never leaves a side without a move (most do within a few
 * seeds). The same arguments always give the same line.
 */
function randomGame(size, count, seed) {
  for (let next = seed; ; next += 1) {
    const moves = lineFromSeed(size, count, next);
    if (moves !== null) return {moves, seed: next};
  }
}

/** The engine's vertex of a move ("D16"); rows count from the bottom in GTP. */
function engineVertex(move, size) {
  return `${COLUMNS[move.x]}${size - move.y}`;
}

module.exports = {randomGame, engineVertex};
