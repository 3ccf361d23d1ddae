"use strict";

// The live view: switches between the configuration and the live tab, and while the live tab is
// shown polls /status every 500 ms to draw the board, the clocks, the engine's view of the game,
// the link and engine state and the recent log, and reads /games for the finished games. Plain
// script, no build step.

const svgNamespace = "http://www.w3.org/2000/svg";
const pollInterval = 500;
const columnLetters = "ABCDEFGHJKLMNOPQRSTUVWXYZ";
const endingNames = {
  resign: "认输 Resignation",
  count: "数子 Count",
  time: "超时 Time",
  left: "对手离开 Opponent left",
};
// A game the bot gave up is named by who gave it up rather than by the platform's ending.
const givenUpNames = {
  watchdog: "引擎超时 Watchdog",
  policy: "认输策略 Resign policy",
};

// How a saved game ended, from its index line.
function endingText(entry) {
  return givenUpNames[entry.given_up_by] || endingNames[entry.ended] || entry.ended;
}

let liveShown = false;
let pollTimer = null;
// Each showing of the live tab starts one polling loop; a loop of an earlier showing stops.
let pollRound = 0;
let drawnBoard = "";
let listedGames = -1;
// The engine's analyses of the game on the board by move number: read once from /analyses when
// the game first shows (so a page opened mid-game graphs the whole game), then kept up from the
// latest one that /status carries.
let analysedGame = "";
let analysisByMove = new Map();
let drawnGraph = "";

function byId(id) {
  return document.getElementById(id);
}

function setText(id, text) {
  byId(id).textContent = text;
}

// ---- Tabs -------------------------------------------------------------------------------------

const viewNames = ["config", "live", "results", "review"];

// Shows one view: "config", "live", "results" or "review" (of the game named after "#review=").
function showView(name) {
  liveShown = name === "live";
  for (const view of viewNames) byId(view + "-view").hidden = view !== name;
  byId("config-intro").hidden = name !== "config";
  for (const tab of ["config", "live", "results"]) {
    byId(tab + "-tab").setAttribute("aria-selected", String(tab === name));
  }
  const hash = name === "config" ? "" : name === "review" ? location.hash : "#" + name;
  if (location.hash !== hash) history.replaceState(null, "", hash || location.pathname);
  clearTimeout(pollTimer);
  pollRound++;
  // Views reported while the live view was hidden are read again with the rest.
  if (liveShown) analysedGame = "";
  if (liveShown) poll(pollRound);
  if (name === "results") showResults();
  if (name === "review") showReview(decodeURIComponent(location.hash.slice("#review=".length)));
}

function viewOfHash() {
  if (location.hash.startsWith("#review=")) return "review";
  if (location.hash === "#results") return "results";
  if (location.hash === "#live" || document.body.dataset.pages === "watch") return "live";
  return "config";
}

// ---- Text forms -------------------------------------------------------------------------------

function clockText(clock) {
  const seconds = Math.max(0, Math.floor(clock.seconds_left));
  const minutes = Math.floor(seconds / 60);
  const text = minutes + ":" + String(seconds % 60).padStart(2, "0");
  return clock.periods_left > 0 ? text + " · " + clock.periods_left + "×" : text;
}

function durationText(seconds) {
  const whole = Math.max(0, Math.round(seconds));
  if (whole < 60) return whole + " s";
  const minutes = Math.floor(whole / 60);
  if (minutes < 60) return minutes + " min " + (whole % 60) + " s";
  return Math.floor(minutes / 60) + " h " + (minutes % 60) + " min";
}

function localTime(utc) {
  return utc ? new Date(utc).toLocaleString() : "—";
}

function secondsBetween(from, to) {
  return (new Date(to) - new Date(from)) / 1000;
}

// ---- Board ------------------------------------------------------------------------------------

function svgElement(name, attributes) {
  const element = document.createElementNS(svgNamespace, name);
  for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, value);
  return element;
}

function starPoints(size) {
  if (size < 7) return [];
  const edge = size < 13 ? 2 : 3;
  const far = size - 1 - edge;
  const middle = (size - 1) / 2;
  const points = [[edge, edge], [far, edge], [edge, far], [far, far]];
  if (size % 2 === 1) points.push([middle, middle]);
  if (size % 2 === 1 && size >= 13) {
    points.push([middle, edge], [middle, far], [edge, middle], [far, middle]);
  }
  return points;
}

function vertexName(x, y, size) {
  return columnLetters[x] + (size - y);
}

// The point of a vertex such as "D4" on a board of `size`; null for a pass or a point off it.
function pointOf(vertex, size) {
  const x = columnLetters.indexOf(vertex.charAt(0).toUpperCase());
  const y = size - Number(vertex.slice(1));
  const onBoard = x >= 0 && x < size && Number.isInteger(y) && y >= 0 && y < size;
  return onBoard ? {x, y} : null;
}

// Whether the moves played since the engine's view was taken, from the move it was for, all follow
// its expected line: once one does not, the line tells nothing about the game any more.
function gameFollowsLine(game) {
  const line = game.analysis.pv;
  const played = game.moves.slice(Math.max(game.analysis.move_number - 1, 0));
  return played.every((move, index) =>
    index < line.length && move.vertex.toUpperCase() === line[index].toUpperCase());
}

// The engine's expected line as numbered translucent stones, its first move in our colour, while
// the game follows it. A point already taken (the move just played, or one the line comes back to)
// keeps what is there.
function variationStones(game) {
  if (!game.analysis || !gameFollowsLine(game)) return [];
  const colours = game.colour === "B" ? ["black", "white"] : ["white", "black"];
  const taken = new Set();
  const parts = [];
  game.analysis.pv.forEach((vertex, index) => {
    const point = pointOf(vertex, game.board_size);
    if (!point || game.position[point.y][point.x] !== "." || taken.has(vertex)) return;
    taken.add(vertex);
    const colour = colours[index % 2];
    const stone = svgElement("g", {
      class: "variation " + colour, "data-vertex": vertex, "data-order": index + 1,
    });
    stone.append(svgElement("circle", {cx: point.x, cy: point.y, r: 0.45}));
    const number = svgElement("text", {x: point.x, y: point.y});
    number.textContent = String(index + 1);
    stone.append(number);
    parts.push(stone);
  });
  return parts;
}

// Draws the grid, coordinates, stones, the mark of the last move and the engine's expected line;
// one unit per line gap.
function drawBoard(game, svg = byId("board")) {
  const size = game.board_size;
  const margin = 1.1;
  const extent = size - 1 + 2 * margin;
  svg.setAttribute("viewBox", `${-margin} ${-margin} ${extent} ${extent}`);
  const parts = [svgElement("rect", {
    x: -margin, y: -margin, width: extent, height: extent, rx: 0.25, class: "wood",
  })];
  for (let i = 0; i < size; i++) {
    parts.push(svgElement("line", {x1: 0, y1: i, x2: size - 1, y2: i, class: "grid"}));
    parts.push(svgElement("line", {x1: i, y1: 0, x2: i, y2: size - 1, class: "grid"}));
    const column = svgElement("text", {x: i, y: size - 1 + 0.75, class: "coordinate"});
    column.textContent = columnLetters[i];
    const row = svgElement("text", {x: -0.75, y: i, class: "coordinate"});
    row.textContent = String(size - i);
    parts.push(column, row);
  }
  for (const [x, y] of starPoints(size)) {
    parts.push(svgElement("circle", {cx: x, cy: y, r: 0.1, class: "star"}));
  }
  game.position.forEach((row, y) => {
    Array.from(row).forEach((point, x) => {
      if (point === ".") return;
      parts.push(svgElement("circle", {
        cx: x, cy: y, r: 0.47,
        class: "stone " + (point === "B" ? "black" : "white"),
        "data-vertex": vertexName(x, y, size),
      }));
    });
  });
  const last = game.last_move;
  if (last && last.x >= 0 && last.y >= 0) {
    parts.push(svgElement("circle", {
      cx: last.x, cy: last.y, r: 0.2,
      class: "last-move " + (last.colour === "B" ? "on-black" : "on-white"),
      "data-vertex": last.vertex,
    }));
  }
  parts.push(...variationStones(game));
  svg.replaceChildren(...parts);
}

// ---- The engine's view -------------------------------------------------------------------------

const graphBox = {width: 320, height: 130, left: 34, right: 34, top: 8, bottom: 18};

function graphText(x, y, text, anchor, className) {
  const label = svgElement("text", {x, y, "text-anchor": anchor, class: className});
  label.textContent = text;
  return label;
}

function signed(number) {
  return (number > 0 ? "+" : "") + number.toFixed(1);
}

// Keeps the latest analysis of the game on the board; another game starts the history anew.
function rememberAnalysis(game) {
  const identity = game ? JSON.stringify([game.room, game.black, game.white]) : "";
  if (identity !== analysedGame) {
    analysedGame = identity;
    analysisByMove = new Map();
    if (game) readEarlierAnalyses(game.room, identity);
  }
  if (game && game.analysis) analysisByMove.set(game.analysis.move_number, game.analysis);
}

// Adds the analyses of the game so far; a view the page already holds is newer and stays.
async function readEarlierAnalyses(room, identity) {
  try {
    const response = await fetch("/analyses", {cache: "no-store"});
    if (!response.ok) return;
    const earlier = await response.json();
    if (earlier.room !== room || analysedGame !== identity) return;
    for (const view of earlier.analyses) {
      if (!analysisByMove.has(view.move_number)) analysisByMove.set(view.move_number, view);
    }
  } catch (error) {
    // The graph then starts from the latest view, as /status gives it.
  }
}

// The win rate (0 to 1, left scale) and the score lead (right scale, even about the middle) of
// every analysed move, over the moves of the game so far.
// Returns the x of a move on the graph.
function drawGraph(movesPlayed, views = [...analysisByMove.values()], svg = byId("analysis-graph")) {
  views = [...views].sort((a, b) => a.move_number - b.move_number);
  const {width, height, left, right, top, bottom} = graphBox;
  const plotWidth = width - left - right;
  const plotHeight = height - top - bottom;
  const lastMove = Math.max(10, movesPlayed, ...views.map((view) => view.move_number));
  const xOf = (move) => left + (move - 1) / (lastMove - 1) * plotWidth;
  const leads = views.filter((view) => view.score_lead !== null);
  const largestLead = Math.max(0, ...leads.map((view) => Math.abs(view.score_lead)));
  const leadScale = Math.max(1, Math.ceil(largestLead));
  const rateY = (rate) => top + (1 - rate) * plotHeight;
  const leadY = (lead) => top + (0.5 - lead / (2 * leadScale)) * plotHeight;
  const middle = top + plotHeight / 2;
  const parts = [
    svgElement("rect", {x: left, y: top, width: plotWidth, height: plotHeight, class: "frame"}),
    svgElement("line", {x1: left, y1: middle, x2: left + plotWidth, y2: middle, class: "middle"}),
    graphText(left - 4, top + 4, "100%", "end", "scale"),
    graphText(left - 4, middle + 4, "50%", "end", "scale"),
    graphText(left - 4, top + plotHeight, "0%", "end", "scale"),
    graphText(left, height - 4, "1", "middle", "scale"),
    graphText(left + plotWidth, height - 4, String(lastMove), "middle", "scale"),
  ];
  if (leads.length > 0) {
    const scaleX = left + plotWidth + 4;
    parts.push(graphText(scaleX, top + 4, "+" + leadScale, "start", "scale"),
               graphText(scaleX, top + plotHeight, "-" + leadScale, "start", "scale"));
    parts.push(svgElement("polyline", {
      points: leads.map((view) => xOf(view.move_number) + "," + leadY(view.score_lead)).join(" "),
      class: "score-lead",
    }));
  }
  parts.push(svgElement("polyline", {
    points: views.map((view) => xOf(view.move_number) + "," + rateY(view.win_rate)).join(" "),
    class: "win-rate",
  }));
  for (const view of leads) {
    parts.push(svgElement("circle", {
      cx: xOf(view.move_number), cy: leadY(view.score_lead), r: 2, class: "score-lead-point",
      "data-move": view.move_number, "data-score-lead": view.score_lead,
    }));
  }
  for (const view of views) {
    parts.push(svgElement("circle", {
      cx: xOf(view.move_number), cy: rateY(view.win_rate), r: 2, class: "win-rate-point",
      "data-move": view.move_number, "data-win-rate": view.win_rate,
    }));
  }
  svg.replaceChildren(...parts);
  return xOf;
}

function showEngineView(game) {
  rememberAnalysis(game);
  const movesPlayed = game ? game.moves.length : 0;
  const graphKey = JSON.stringify([movesPlayed, [...analysisByMove.values()].map(
    (view) => [view.move_number, view.win_rate, view.score_lead])]);
  if (graphKey !== drawnGraph) {
    drawGraph(movesPlayed);
    drawnGraph = graphKey;
  }
  const analysis = game && game.analysis;
  setText("view-win-rate", analysis
    ? (analysis.win_rate * 100).toFixed(1) + "% · 第 " + analysis.move_number + " 手 move" : "—");
  setText("view-score-lead", analysis && analysis.score_lead !== null
    ? signed(analysis.score_lead) : "—");
  setText("view-visits", analysis ? String(analysis.visits) : "—");
  setText("view-line", analysis ? analysis.pv.join(" ") : "—");
}

// ---- Panels -----------------------------------------------------------------------------------

function showGame(game, now) {
  byId("board").classList.toggle("empty", !game);
  byId("no-game").hidden = Boolean(game);
  if (!game) {
    if (drawnBoard !== "") byId("board").replaceChildren();
    drawnBoard = "";
    setText("game-room", "");
    for (const id of ["move-count", "last-move", "komi", "thinking"]) setText(id, "—");
    for (const colour of ["black", "white"]) {
      const player = byId(colour + "-player");
      player.querySelector(".name").textContent = "—";
      player.querySelector(".clock").textContent = "—";
      player.classList.remove("to-move");
    }
    return;
  }
  const line = game.analysis ? [game.analysis.move_number, game.analysis.pv] : null;
  const boardKey = JSON.stringify([game.board_size, game.position, game.last_move, line]);
  if (boardKey !== drawnBoard) {
    drawBoard(game);
    drawnBoard = boardKey;
  }
  setText("game-room", "房间 Room " + game.room);
  for (const colour of ["black", "white"]) {
    const player = byId(colour + "-player");
    const ours = game.colour === colour[0].toUpperCase();
    player.querySelector(".name").textContent = game[colour] + (ours ? " (Orvex)" : "");
    player.querySelector(".clock").textContent = clockText(game.clocks[colour]);
    player.classList.toggle("to-move", game.to_move === colour[0].toUpperCase());
  }
  setText("move-count", String(game.moves.length));
  setText("last-move", game.last_move ? game.last_move.vertex : "—");
  setText("komi", String(game.komi));
  setText("thinking", game.engine_thinking_since
    ? "思考中 thinking for " + durationText(secondsBetween(game.engine_thinking_since, now))
    : "等待对手 waiting for the opponent");
}

function showSurroundings(status) {
  const connection = status.connection;
  const state = byId("connection");
  state.className = "state " + (connection.connected ? "up" : "down");
  state.textContent = (connection.connected ? "已连接 Connected" : "未连接 Disconnected") +
    (connection.since ? " · " + durationText(secondsBetween(connection.since, status.now)) : "") +
    " · 重连 reconnects " + connection.reconnects;
  setText("account-state", status.account.name
    ? status.account.name + " · " + status.account.mode : "—");
  setText("place", status.place.where === "room"
    ? "房间 Room " + status.place.room : "大厅 Lobby");
  const engine = status.engine;
  setText("engine-command", engine.command_line || "—");
  setText("engine-process", engine.pid
    ? "pid " + engine.pid + " · 重启 restarts " + engine.restarts + " · 超时 deadlines missed " +
      engine.deadlines_missed + (engine.last_answer
        ? " · 上次回答 answered " + durationText(secondsBetween(engine.last_answer, status.now)) +
          " ago" : "")
    : "未启动 Not running");
  const counters = status.counters;
  setText("counters", `${counters.games} 局 games · ${counters.wins} 胜 won · ` +
    `${counters.losses} 负 lost · 断线 disconnects ${counters.disconnects}`);
}

function showLog(lines) {
  const log = byId("live-log");
  const atBottom = log.scrollTop + log.clientHeight >= log.scrollHeight - 4;
  const text = lines.join("\n");
  if (log.textContent === text) return;
  log.textContent = text;
  if (atBottom) log.scrollTop = log.scrollHeight;
}

function gameRow(entry) {
  const row = document.createElement("tr");
  const cells = [
    localTime(entry.date),
    entry.opponent,
    entry.colour === "B" ? "黑 Black" : "白 White",
    entry.result,
    endingText(entry),
    String(entry.moves),
    durationText(entry.seconds),
  ];
  for (const text of cells) {
    const cell = document.createElement("td");
    cell.textContent = text;
    row.append(cell);
  }
  const link = document.createElement("a");
  link.href = "/games/" + encodeURIComponent(entry.file);
  link.download = entry.file;
  link.textContent = "下载 SGF";
  link.title = entry.file;
  const review = document.createElement("a");
  review.href = "#review=" + encodeURIComponent(entry.file);
  review.className = "review-link";
  review.textContent = "回放 Review";
  const cell = document.createElement("td");
  cell.append(review, " · ", link);
  row.append(cell);
  return row;
}

async function showGames() {
  const response = await fetch("/games", {cache: "no-store"});
  if (!response.ok) throw new Error("HTTP " + response.status);
  const entries = await response.json();
  byId("games").querySelector("tbody").replaceChildren(...entries.map(gameRow));
  byId("no-games").hidden = entries.length > 0;
}

// ---- Polling ----------------------------------------------------------------------------------

async function poll(round) {
  try {
    const response = await fetch("/status", {cache: "no-store"});
    if (!response.ok) throw new Error("HTTP " + response.status);
    const status = await response.json();
    showGame(status.game, status.now);
    showEngineView(status.game);
    showSurroundings(status);
    showLog(status.log);
    if (status.counters.games !== listedGames) {
      await showGames();
      listedGames = status.counters.games;
    }
    byId("live-status").hidden = true;
  } catch (error) {
    const notice = byId("live-status");
    notice.hidden = false;
    notice.className = "notice error";
    notice.textContent = "无法读取状态 · Cannot read the status: " + error.message;
  }
  if (liveShown && round === pollRound) pollTimer = setTimeout(() => poll(round), pollInterval);
}

// The read-only pages (a bot's own address) have no configuration: the live view stands alone.
function showLiveAlone() {
  byId("config-tab").hidden = true;
  byId("page-title").textContent = "Orvex 实况 · Live";
  document.title = "Orvex 实况 · Live";
}

byId("config-tab").addEventListener("click", () => showView("config"));
byId("live-tab").addEventListener("click", () => showView("live"));
byId("results-tab").addEventListener("click", () => showView("results"));
window.addEventListener("hashchange", () => showView(viewOfHash()));
if (document.body.dataset.pages === "watch") showLiveAlone();
// After every script of the page has run: the review and results views are review.js's.
document.addEventListener("DOMContentLoaded", () => showView(viewOfHash()));
