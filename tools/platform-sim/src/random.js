'use strict';
// A small seedable random source (mulberry32), so a given --seed draws the same colours.

const crypto = require('node:crypto');

/** Returns a function giving numbers in [0, 1); a missing seed takes one from the system. */
function makeRandom(seed) {
  let state = (seed === undefined ? crypto.randomBytes(4).readUInt32LE(0) : Number(seed)) >>> 0;
  return function next() {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

module.exports = {makeRandom};
