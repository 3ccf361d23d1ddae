"use strict";

// The review of a finished game (board stepped through move by move, the engine's view of each of
// the bot's moves, its graph over the game) and the results of the saved games drawn as charts.
// Uses the board and graph drawing of live.js, which loads before this file. Plain script.

let reviewed = null;  // {file, review, shown}
let reviewRound = 0;

// ---- Review -----------------------------------------------------------------------------------

function reviewMessage(text) {
  const notice = byId("review-status");
  notice.hidden = !text;
  notice.className = "notice error";
  notice.textContent = text;
}

async function showReview(file) {
  const round = ++reviewRound;
  byId("review-download").href = "/games/" + encodeURIComponent(file);
  byId("review-download").download = file;
  setText("review-file", file);
  reviewMessage("");
  byId("review-body").hidden = true;
  try {
    const response = await fetch("/review/" + encodeURIComponent(file), {cache: "no-store"});
    if (response.status === 404) throw new Error("没有这局棋 no such saved game");
    if (!response.ok) throw new Error("HTTP " + response.status);
    const review = await response.json();
    if (round !== reviewRound) return;
    if (review.code !== "success") throw new Error(review.message);
    reviewed = {file, review, shown: review.moves.length};
    byId("review-body").hidden = false;
    showReviewFacts(review);
    byId("review-slider").max = String(review.moves.length);
    showReviewMove(review.moves.length);
  } catch (error) {
    if (round !== reviewRound) return;
    reviewed = null;
    reviewMessage("无法回放 · Cannot review this game: " + error.message);
  }
}

function showReviewFacts(review) {
  const game = review.game || {};
  const ours = game.colour || "";
  setText("review-black", review.black + (ours === "B" ? " (Orvex)" : ""));
  setText("review-white", review.white + (ours === "W" ? " (Orvex)" : ""));
  setText("review-result", review.result || "—");
  setText("review-ended", game.ended ? endingText(game) : "—");
  setText("review-date", game.date ? localTime(game.date) : review.date || "—");
  const analysed = reviewViews(review);
  byId("review-graph-panel").hidden = analysed.length === 0;
  byId("review-no-analysis").hidden = analysed.length > 0;
}

// The analysed moves as the graph of live.js takes them: numbered from 1.
function reviewViews(review) {
  const views = [];
  review.moves.forEach((move, index) => {
    if (move.analysis) views.push({...move.analysis, move_number: index + 1});
  });
  return views;
}

// Shows the board after move `number` (0: before the first).
function showReviewMove(number) {
  if (!reviewed) return;
  const review = reviewed.review;
  number = Math.max(0, Math.min(review.moves.length, number));
  reviewed.shown = number;
  const move = number > 0 ? review.moves[number - 1] : null;
  const size = review.board_size;
  const onBoard = move && move.x >= 0 && move.y >= 0;
  // The moves in the shape the live page draws from: the expected line is drawn while the moves
  // played since its view follow it, here the shown move alone.
  const played = review.moves.slice(0, number).map((m) => ({
    vertex: m.x >= 0 && m.y >= 0 ? vertexName(m.x, m.y, size) : "pass",
  }));
  drawBoard({
    board_size: size,
    position: review.positions[number],
    colour: move ? move.colour : "B",
    moves: played,
    last_move: onBoard ? {x: move.x, y: move.y, colour: move.colour,
                          vertex: vertexName(move.x, move.y, size)} : null,
    analysis: move && move.analysis ? {...move.analysis, move_number: number} : null,
  }, byId("review-board"));
  byId("review-slider").value = String(number);
  setText("review-move-number", number + " / " + review.moves.length);
  setText("review-move", move ? (move.colour === "B" ? "黑 Black " : "白 White ") +
    (onBoard ? vertexName(move.x, move.y, size) : "pass") : "—");
  setText("review-comment", move && move.comment ? move.comment : "—");
  drawReviewGraph(number);
}

function drawReviewGraph(number) {
  const views = reviewViews(reviewed.review);
  if (views.length === 0) return;
  const svg = byId("review-graph");
  const xOf = drawGraph(reviewed.review.moves.length, views, svg);
  if (number < 1) return;
  const {top, height, bottom} = graphBox;
  svg.append(svgElement("line", {
    x1: xOf(number), y1: top, x2: xOf(number), y2: height - bottom,
    class: "shown-move", "data-move": number,
  }));
  for (const point of svg.querySelectorAll(`[data-move="${number}"]`)) {
    point.classList.add("shown");
  }
}

function stepReview(to) {
  if (reviewed) showReviewMove(to(reviewed.shown, reviewed.review.moves.length));
}

byId("review-first").addEventListener("click", () => stepReview(() => 0));
byId("review-back").addEventListener("click", () => stepReview((shown) => shown - 1));
byId("review-forward").addEventListener("click", () => stepReview((shown) => shown + 1));
byId("review-last").addEventListener("click", () => stepReview((shown, last) => last));
byId("review-slider").addEventListener("input",
  (event) => stepReview(() => Number(event.target.value)));
byId("review-graph").addEventListener("click", (event) => {
  const move = event.target.closest("[data-move]");
  if (move) stepReview(() => Number(move.dataset.move));
});
document.addEventListener("keydown", (event) => {
  if (byId("review-view").hidden || event.target.closest("input, textarea, select")) return;
  const steps = {
    ArrowLeft: (shown) => shown - 1, ArrowRight: (shown) => shown + 1,
    Home: () => 0, End: (shown, last) => last,
    ArrowUp: (shown) => shown - 10, ArrowDown: (shown) => shown + 10,
  };
  if (!steps[event.key]) return;
  event.preventDefault();
  stepReview(steps[event.key]);
});

// ---- Results ----------------------------------------------------------------------------------

// "won", "lost" or "other" (a void game, a draw) for the bot.
function outcomeOf(entry) {
  if (!/^[BW]\+/.test(entry.result)) return "other";
  return entry.result[0] === entry.colour ? "won" : "lost";
}

// Counts of each outcome by the key `keyOf` gives, in first-seen order.
function tally(entries, keyOf) {
  const groups = new Map();
  for (const entry of entries) {
    const key = keyOf(entry);
    if (!groups.has(key)) groups.set(key, {key, won: 0, lost: 0, other: 0});
    groups.get(key)[outcomeOf(entry)]++;
  }
  return [...groups.values()];
}

const chartBox = {width: 400, rowHeight: 18, label: 180, top: 6};

// Horizontal bars, one row per group: wins, losses and the rest side by side in one bar.
function drawBars(svg, groups) {
  const {width, rowHeight, label, top} = chartBox;
  const largest = Math.max(1, ...groups.map((group) => group.won + group.lost + group.other));
  const scale = (width - label - 40) / largest;
  const height = top * 2 + groups.length * rowHeight;
  svg.setAttribute("viewBox", `0 0 ${width} ${height}`);
  const parts = [];
  groups.forEach((group, row) => {
    const y = top + row * rowHeight;
    const name = graphText(label - 6, y + rowHeight * 0.7, String(group.key), "end", "bar-label");
    parts.push(name);
    let x = label;
    for (const outcome of ["won", "lost", "other"]) {
      if (group[outcome] === 0) continue;
      parts.push(svgElement("rect", {
        x, y: y + 2, width: group[outcome] * scale, height: rowHeight - 4,
        class: "bar " + outcome, "data-key": group.key, "data-count": group[outcome],
      }));
      x += group[outcome] * scale;
    }
    parts.push(graphText(x + 4, y + rowHeight * 0.7,
      `${group.won}–${group.lost}` + (group.other ? ` (${group.other})` : ""), "start", "bar-count"));
  });
  svg.replaceChildren(...parts);
}

function shortened(text, length) {
  return text.length > length ? text.slice(0, length - 1) + "…" : text;
}

async function showResults() {
  const notice = byId("results-status");
  try {
    const response = await fetch("/games", {cache: "no-store"});
    if (!response.ok) throw new Error("HTTP " + response.status);
    const entries = (await response.json()).slice().reverse();  // oldest first
    notice.hidden = entries.length > 0;
    notice.className = "hint";
    notice.textContent = "还没有保存的对局。No saved games yet.";
    const won = entries.filter((entry) => outcomeOf(entry) === "won").length;
    setText("results-total", `${entries.length} 局 games · ${won} 胜 won · ` +
      `${entries.filter((entry) => outcomeOf(entry) === "lost").length} 负 lost`);
    drawBars(byId("results-by-day"), tally(entries, (entry) => entry.date.slice(0, 10)));
    drawBars(byId("results-by-size"), tally(entries, (entry) =>
      entry.board_size ? `${entry.board_size}×${entry.board_size}` : "?")
      .sort((a, b) => parseInt(a.key) - parseInt(b.key)));
    drawBars(byId("results-by-opponent"), tally(entries, (entry) => shortened(entry.opponent, 18))
      .sort((a, b) => (b.won + b.lost + b.other) - (a.won + a.lost + a.other)).slice(0, 12));
    drawBars(byId("results-by-engine"),
      tally(entries, (entry) => shortened((entry.engine || "?").replace(/^\S*\//, ""), 30)));
    drawBars(byId("results-by-ending"), tally(entries, endingText));
  } catch (error) {
    notice.hidden = false;
    notice.className = "notice error";
    notice.textContent = "无法读取对局 · Cannot read the saved games: " + error.message;
  }
}
