"use strict";

// The configuration page: fills the form from /load, sends it to /save as JSON and tries the
// engine command line through /test. Plain script, no build step, no external resources.

const integerFields = ["time_settings", "handicap", "main_time", "byo_yomi_time"];
const capField = "move_deadline_cap";
const form = document.getElementById("config-form");
const blackList = document.getElementById("black-list");
const blackEntry = document.getElementById("black-entry");
const engineRows = document.getElementById("engines-by-size");
const smallestBoard = 2;
const largestBoard = 25;

function showStatus(id, kind, text) {
  const element = document.getElementById(id);
  element.hidden = false;
  element.className = "notice " + kind;
  element.textContent = text;
}

function field(id) {
  return document.getElementById(id);
}

function addBlackEntry(text) {
  const item = document.createElement("li");
  const label = document.createElement("span");
  label.textContent = text;
  const remove = document.createElement("button");
  remove.type = "button";
  remove.textContent = "×";
  remove.title = "删除 Remove " + text;
  remove.setAttribute("aria-label", "删除 Remove " + text);
  remove.addEventListener("click", () => item.remove());
  item.append(label, remove);
  blackList.append(item);
}

function blackEntries() {
  return Array.from(blackList.querySelectorAll("li > span"), (span) => span.textContent);
}

// One board size and the command line of its engine, with a button that removes the row.
function addEngineRow(size, line) {
  const item = document.createElement("li");
  const sizeInput = document.createElement("input");
  sizeInput.type = "number";
  sizeInput.className = "engine-size";
  sizeInput.min = String(smallestBoard);
  sizeInput.max = String(largestBoard);
  sizeInput.step = "1";
  sizeInput.value = size;
  sizeInput.setAttribute("aria-label", "棋盘大小 Board size");
  const lineInput = document.createElement("input");
  lineInput.type = "text";
  lineInput.className = "engine-line";
  lineInput.spellcheck = false;
  lineInput.value = line;
  lineInput.placeholder = "/usr/games/leelaz --gtp …";
  lineInput.setAttribute("aria-label", "引擎命令行 Engine command line");
  const remove = document.createElement("button");
  remove.type = "button";
  remove.className = "secondary";
  remove.textContent = "×";
  remove.title = "删除 Remove";
  remove.setAttribute("aria-label", "删除 Remove");
  remove.addEventListener("click", () => item.remove());
  item.append(sizeInput, lineInput, remove);
  engineRows.append(item);
  return sizeInput;
}

function engineRowInputs() {
  return Array.from(engineRows.children, (item) => ({
    size: item.querySelector(".engine-size"),
    line: item.querySelector(".engine-line"),
  }));
}

// The rows as the "engines_by_board_size" object: board size text to command line.
function enginesBySize() {
  const engines = {};
  for (const row of engineRowInputs()) engines[String(row.size.valueAsNumber)] = row.line.value;
  return engines;
}

// Checks every row: a whole board size in range, given once, with a command line; returns the
// first invalid input, or null.
function invalidEngineRow() {
  const seen = new Set();
  const range = `${smallestBoard} - ${largestBoard}`;
  for (const row of engineRowInputs()) {
    const size = row.size.valueAsNumber;
    const inRange = Number.isSafeInteger(size) && size >= smallestBoard && size <= largestBoard;
    if (!validate(row.size, inRange, `请输入整数 ${range} · Enter a whole number, ${range}`)) {
      return row.size;
    }
    if (!validate(row.size, !seen.has(size), "棋盘大小重复 · This board size is given twice")) {
      return row.size;
    }
    seen.add(size);
    const hasLine = row.line.value.trim() !== "";
    if (!validate(row.line, hasLine, "请输入命令行 · Enter a command line")) return row.line;
  }
  return null;
}

function selectMode(mode) {
  field("mode").value = String(mode);
}

function fillForm(config) {
  const user = config.user || {};
  const game = config.game || {};
  field("account").value = user.account || "";
  field("password").value = "";
  field("gtp").value = config.gtp || "";
  field("welcome").value = config.welcome || "";
  selectMode(game.mode);
  field("section").value = game.section;
  for (const name of integerFields) field(name).value = game[name];
  blackList.replaceChildren();
  for (const entry of game.black_list || []) addBlackEntry(entry);
  field(capField).value = config.move_deadline_cap;
  field("on_engine_timeout").value = config.on_engine_timeout;
  engineRows.replaceChildren();
  const engines = config.engines_by_board_size || {};
  for (const size of Object.keys(engines)) addEngineRow(size, engines[size]);
}

// Marks the input invalid with `message` unless `ok`; returns `ok`.
function validate(input, ok, message) {
  input.setCustomValidity(ok ? "" : message);
  return ok;
}

// Checks the number inputs; returns the first invalid one, or null.
function invalidNumber() {
  for (const name of integerFields) {
    const input = field(name);
    const ok = input.value !== "" && Number.isSafeInteger(input.valueAsNumber);
    if (!validate(input, ok, "请输入整数 · Enter a whole number")) return input;
  }
  const section = field("section");
  const finite = section.value !== "" && Number.isFinite(section.valueAsNumber);
  if (!validate(section, finite, "请输入数字 · Enter a number")) return section;
  const cap = field(capField);
  const inRange = Number.isSafeInteger(cap.valueAsNumber) &&
      cap.valueAsNumber >= Number(cap.min) && cap.valueAsNumber <= Number(cap.max);
  const range = `${cap.min} - ${cap.max}`;
  if (!validate(cap, inRange, `请输入整数 ${range} · Enter a whole number, ${range}`)) return cap;
  return null;
}

function collectForm() {
  const game = {
    mode: Number(field("mode").value),
    section: field("section").valueAsNumber,
    black_list: blackEntries(),
  };
  for (const name of integerFields) game[name] = field(name).valueAsNumber;
  return {
    user: {account: field("account").value, password: field("password").value},
    gtp: field("gtp").value,
    game: game,
    welcome: field("welcome").value,
    move_deadline_cap: field(capField).valueAsNumber,
    on_engine_timeout: field("on_engine_timeout").value,
    engines_by_board_size: enginesBySize(),
  };
}

async function requestJson(url, options) {
  const response = await fetch(url, options);
  if (!response.ok) throw new Error("HTTP " + response.status);
  return response.json();
}

async function loadSettings() {
  try {
    fillForm(await requestJson("/load"));
    document.getElementById("load-status").hidden = true;
    field("save").disabled = false;
  } catch (error) {
    showStatus("load-status", "error", "读取配置失败 · Could not load the settings: " + error.message);
  }
}

// Runs one request for a button: the button is disabled meanwhile, and the reply's outcome is
// shown in the status line `statusId`.
async function runAction(buttonId, statusId, request, succeeded, failed) {
  const button = field(buttonId);
  button.disabled = true;
  try {
    const reply = await request();
    if (reply.code === "success") {
      showStatus(statusId, "success", succeeded);
    } else {
      showStatus(statusId, "error", failed + reply.message);
    }
    return reply.code === "success";
  } catch (error) {
    showStatus(statusId, "error", failed + error.message);
    return false;
  } finally {
    button.disabled = false;
  }
}

async function saveSettings(event) {
  event.preventDefault();
  const invalid = invalidNumber() || invalidEngineRow();
  if (invalid) {
    invalid.reportValidity();
    return;
  }
  showStatus("save-status", "", "正在保存… · Saving…");
  const saved = await runAction("save", "save-status", () => requestJson("/save", {
    method: "POST",
    headers: {"Content-Type": "application/json"},
    body: JSON.stringify(collectForm()),
  }), "保存成功 · Saved", "保存失败 · Not saved: ");
  if (saved) field("password").value = "";
}

// Tries the command line, then each board size's line with its size; the first failure is
// the reply, named by its board size.
async function testEveryEngine() {
  const first = await requestJson("/test?path=" + encodeURIComponent(field("gtp").value));
  if (first.code !== "success") return first;
  for (const row of engineRowInputs()) {
    const size = row.size.value;
    const query = `path=${encodeURIComponent(row.line.value)}&size=${encodeURIComponent(size)}`;
    const reply = await requestJson("/test?" + query);
    if (reply.code !== "success") return {...reply, message: `${size}×${size}: ${reply.message}`};
  }
  return first;
}

function testEngine() {
  showStatus("test-status", "", "正在测试引擎… · Testing the engine…");
  return runAction("test-engine", "test-status", testEveryEngine,
                   "引擎正常 · The engine answers GTP", "引擎测试失败 · Engine test failed: ");
}

function addTypedBlackEntry() {
  const text = blackEntry.value.trim();
  if (text !== "" && !blackEntries().includes(text)) addBlackEntry(text);
  blackEntry.value = "";
  blackEntry.focus();
}

document.getElementById("black-add").addEventListener("click", addTypedBlackEntry);
blackEntry.addEventListener("keydown", (event) => {
  if (event.key === "Enter") {
    event.preventDefault();
    addTypedBlackEntry();
  }
});
field("test-engine").addEventListener("click", testEngine);
field("engine-size-add").addEventListener("click", () => addEngineRow("", "").focus());
// An edited input is checked again at the next save; until then it is no longer marked.
form.addEventListener("input", (event) => event.target.setCustomValidity(""));
form.addEventListener("submit", saveSettings);
// The read-only pages serve no settings.
if (document.body.dataset.pages !== "watch") loadSettings();
