'use strict';
// Board position with the capture rules the play client applies: captures, no suicide for new
// moves, and the single-stone ko record (a retake of the one stone just captured is refused until
// the captured side has played elsewhere or passed). Points are (x, y) with y counted from the
// top; (-1, -1) is a pass. Colours: 1 black, -1 white, 0 empty.

const BLACK = 1;
const WHITE = -1;
const EMPTY = 0;

function isPass(x, y) {
  return x === -1 && y === -1;
}

class Position {
  constructor(size) {
    this.size = size;
    this.cells = new Array(size * size).fill(EMPTY);
    this.blackCaptures = 0;
    this.whiteCaptures = 0;
    this.ko = null; // {x, y, c}: the stone captured alone by the most recent single capture
  }

  onBoard(x, y) {
    return Number.isInteger(x) && Number.isInteger(y) && x >= 0 && y >= 0 && x < this.size &&
        y < this.size;
  }

  get(x, y) {
    return this.cells[x * this.size + y];
  }

  set(x, y, c) {
    if (this.onBoard(x, y)) this.cells[x * this.size + y] = c;
  }

  neighbours(x, y) {
    const result = [];
    if (y > 0) result.push([x, y - 1]);
    if (x > 0) result.push([x - 1, y]);
    if (y < this.size - 1) result.push([x, y + 1]);
    if (x < this.size - 1) result.push([x + 1, y]);
    return result;
  }

  /** The chain of colour c through (x, y) and whether it has a liberty. */
  chainAt(x, y) {
    const c = this.get(x, y);
    const stones = [];
    const seen = new Set([x * this.size + y]);
    const stack = [[x, y]];
    let hasLiberty = false;
    while (stack.length > 0) {
      const [px, py] = stack.pop();
      stones.push([px, py]);
      for (const [nx, ny] of this.neighbours(px, py)) {
        const value = this.get(nx, ny);
        if (value === EMPTY) hasLiberty = true;
        const key = nx * this.size + ny;
        if (value === c && !seen.has(key)) {
          seen.add(key);
          stack.push([nx, ny]);
        }
      }
    }
    return {stones, hasLiberty};
  }

  /** Removes the opposing chains around (x, y) left without a liberty; returns their stones. */
  removeDeadNeighbours(x, y, c) {
    const captured = [];
    for (const [nx, ny] of this.neighbours(x, y)) {
      if (this.get(nx, ny) !== -c) continue;
      const chain = this.chainAt(nx, ny);
      if (chain.hasLiberty) continue;
      for (const [sx, sy] of chain.stones) {
        this.set(sx, sy, EMPTY);
        captured.push({x: sx, y: sy, c: -c});
      }
    }
    return captured;
  }

  clone() {
    const copy = new Position(this.size);
    copy.cells = this.cells.slice();
    copy.blackCaptures = this.blackCaptures;
    copy.whiteCaptures = this.whiteCaptures;
    copy.ko = this.ko && {...this.ko};
    return copy;
  }

  /**
   * Why the new move (x, y, c) is illegal, or null when it is legal. Checks the point, the
   * colour, occupation, the ko retake and suicide; changes nothing.
   */
  illegality(x, y, c) {
    if (c !== BLACK && c !== WHITE) return 'colour must be 1 or -1';
    if (isPass(x, y)) return null;
    if (!this.onBoard(x, y)) return 'point is off the board';
    if (this.get(x, y) !== EMPTY) return 'point is occupied';
    const trial = this.clone();
    trial.set(x, y, c);
    const captured = trial.removeDeadNeighbours(x, y, c);
    // Only a retake that captures exactly one stone repeats the position.
    const koPoint = this.ko && this.ko.x === x && this.ko.y === y && this.ko.c === c;
    if (koPoint && captured.length === 1) return 'ko retake';
    if (captured.length === 0 && !trial.chainAt(x, y).hasLiberty) return 'suicide';
    return null;
  }

  /**
   * Puts a stone down with captures and keeps the ko record up to date. A stored move is applied
   * even when it would be suicide (the stone stays), as replaying a record does.
   */
  apply(x, y, c) {
    if (!isPass(x, y) && !this.onBoard(x, y)) return [];
    this.set(x, y, c);
    const captured = isPass(x, y) ? [] : this.removeDeadNeighbours(x, y, c);
    for (const stone of captured) {
      if (stone.c === WHITE) this.blackCaptures += 1;
      else this.whiteCaptures += 1;
    }
    if (this.ko && this.ko.c === c && (this.ko.x !== x || this.ko.y !== y)) this.ko = null;
    if (captured.length === 1) this.ko = {...captured[0]};
    return captured;
  }

  /**
   * Area count: stones on the board plus the empty regions that touch stones of one colour only.
   * Nothing is taken as dead.
   */
  area() {
    let black = 0;
    let white = 0;
    const seen = new Set();
    for (let x = 0; x < this.size; x += 1) {
      for (let y = 0; y < this.size; y += 1) {
        const value = this.get(x, y);
        if (value === BLACK) black += 1;
        else if (value === WHITE) white += 1;
        else if (!seen.has(x * this.size + y)) {
          const region = this.emptyRegion(x, y, seen);
          if (region.owner === BLACK) black += region.points;
          else if (region.owner === WHITE) white += region.points;
        }
      }
    }
    return {black, white};
  }

  /** The empty region through (x, y): its size and its owner (0 none or both, else the colour). */
  emptyRegion(x, y, seen) {
    const stack = [[x, y]];
    seen.add(x * this.size + y);
    let points = 0;
    let touchesBlack = false;
    let touchesWhite = false;
    while (stack.length > 0) {
      const [px, py] = stack.pop();
      points += 1;
      for (const [nx, ny] of this.neighbours(px, py)) {
        const value = this.get(nx, ny);
        const key = nx * this.size + ny;
        if (value === BLACK) touchesBlack = true;
        else if (value === WHITE) touchesWhite = true;
        else if (!seen.has(key)) {
          seen.add(key);
          stack.push([nx, ny]);
        }
      }
    }
    let owner = EMPTY;
    if (touchesBlack && !touchesWhite) owner = BLACK;
    if (touchesWhite && !touchesBlack) owner = WHITE;
    return {points, owner};
  }

  /** The board as the play client prints it: column letters without "I", X black, O white. */
  render() {
    const letters = 'ABCDEFGHJKLMNOPQRSTUVWXYZ';
    let text = '  ' + [...letters.slice(0, this.size)].map((l) => l.padStart(3)).join('') + '\n';
    for (let y = 0; y < this.size; y += 1) {
      let row = String(this.size - y).padStart(2);
      for (let x = 0; x < this.size; x += 1) {
        const value = this.get(x, y);
        row += (value === BLACK ? 'X' : value === WHITE ? 'O' : '-').padStart(3);
      }
      text += row + '\n';
    }
    return text;
  }
}

module.exports = {Position, BLACK, WHITE};
