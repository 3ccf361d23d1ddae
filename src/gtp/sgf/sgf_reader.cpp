#include "gtp/sgf/sgf_reader.h"

#include <re2/re2.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "gtp/sgf/decimal.h"

namespace orvex::sgf {

namespace {

// The grammar, compiled once. Latin-1 mode makes every byte one character, so an invalid UTF-8
// byte inside a value cannot stop a match (in UTF-8 mode the node would silently end there).
// A piece: "(", ")" or a node text (";" and its properties).
LazyRE2 reg_seq = {R"re(\(|\)|(;(\s*[A-Z]+\s*((\[\])|(\[(.|\s)*?([^\\]\])))+)*))re", RE2::Latin1};
// One property: identifier and bracketed values.
LazyRE2 reg_node = {R"re([A-Z]+\s*((\[\])|(\[(.|\s)*?([^\\]\])))+)re", RE2::Latin1};
LazyRE2 reg_indent = {R"re([A-Z]+)re", RE2::Latin1};
// One bracketed value; it ends at the first "]" not preceded by a backslash.
LazyRE2 reg_props = {R"re((\[\])|(\[(.|\s)*?([^\\]\])))re", RE2::Latin1};
// Backslash, exclamation mark, backslash: removed from every value.
LazyRE2 reg_re = {R"re(\\!\\)re", RE2::Latin1};

// The leftmost match of `pattern` at or after `pos`, and `pos` moved past it. Every match of these
// patterns begins with one of `first_bytes`, so the search jumps to the next such byte and tries a
// match anchored there, which RE2 finds with one forward pass; when none starts there, an
// ordinary search from the next byte on finds the leftmost match, as a plain scan would.
std::optional<std::string_view> NextMatch(const RE2& pattern, std::string_view text,
                                          std::string_view first_bytes, size_t& pos) {
  pos = text.find_first_of(first_bytes, pos);
  if (pos == std::string_view::npos) return std::nullopt;
  const re2::StringPiece whole(text.data(), text.size());
  re2::StringPiece match;
  if (!pattern.Match(whole, pos, whole.size(), RE2::ANCHOR_START, &match, 1) &&
      !pattern.Match(whole, pos + 1, whole.size(), RE2::UNANCHORED, &match, 1)) {
    pos = std::string_view::npos;
    return std::nullopt;
  }
  pos = static_cast<size_t>(match.data() - text.data()) + match.size();
  return std::string_view(match.data(), match.size());
}

// Calls `on_match` with each successive non-overlapping match, left to right.
template <typename OnMatch>
void ForEachMatch(const RE2& pattern, std::string_view text, std::string_view first_bytes,
                  OnMatch on_match) {
  size_t pos = 0;
  while (std::optional<std::string_view> match = NextMatch(pattern, text, first_bytes, pos)) {
    on_match(*match);
  }
}

constexpr std::string_view kCapitals = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// A value without its brackets and without any backslash-bang-backslash; `storage` holds the
// text only when something had to be removed.
std::string_view ValueText(std::string_view bracketed, std::string& storage) {
  std::string_view value = bracketed.substr(1, bracketed.size() - 2);
  if (value.find("\\!\\") == std::string_view::npos) return value;
  storage.assign(value);
  RE2::GlobalReplace(&storage, *reg_re, "");
  return storage;
}

// A point value: empty, or "tt" on boards up to 19, is a pass; otherwise its first two letters.
// A value of one letter names no point.
std::optional<Stone> ReadPoint(std::string_view value, int32_t size, int32_t colour) {
  if (value.empty() || (size <= 19 && value == "tt")) return Stone{-1, -1, colour};
  if (value.size() < 2) return std::nullopt;
  return Stone{ToNum(value, 0), ToNum(value, 1), colour};
}

// The readers of the move and setup properties: each value adds a setup stone or sets the move;
// false when the value names no point.
bool abaw(const Kifu& kifu, Node& node, std::string_view value, std::string_view ident) {
  std::optional<Stone> stone = ReadPoint(value, kifu.Size, ident == "AB" ? B : W);
  if (stone) node.AddSetup(*stone);
  return stone.has_value();
}

bool bw(const Kifu& kifu, Node& node, std::string_view value, std::string_view ident) {
  std::optional<Stone> move = ReadPoint(value, kifu.Size, ident == "B" ? B : W);
  if (!move) return false;
  node.X = move->X;
  node.Y = move->Y;
  node.C = move->C;
  return true;
}

// The largest board SGF can name (points are letters a-z and A-Z).
constexpr int64_t kMaxSize = 52;

int32_t ReadSize(std::string_view value) {
  std::optional<int64_t> size = ParseDecimal(value, 1, kMaxSize);
  return size ? static_cast<int32_t>(*size) : 19;
}

int64_t ReadHandicap(std::string_view value) {
  return ParseDecimal(value, std::numeric_limits<int64_t>::min(),
                      std::numeric_limits<int64_t>::max())
      .value_or(0);
}

float ReadKomi(std::string_view value) {
  // strtof also skips leading white space and reads "nan(...)"; neither is a number here.
  if (value.empty() || std::isspace(static_cast<unsigned char>(value[0])) ||
      value.find('(') != std::string_view::npos) {
    return 7.5f;
  }
  std::string owned(value);
  char* end = nullptr;
  errno = 0;
  float komi = std::strtof(owned.c_str(), &end);
  if (end != owned.c_str() + owned.size()) return 7.5f;
  if (errno == ERANGE && std::isinf(komi)) return 7.5f;
  return komi;
}

// One value of the property `ident`; only the first value of SZ, KM and HA counts.
void ReadValue(Kifu& kifu, Node& node, std::string_view ident, std::string_view value, bool first) {
  if (ident == "B" || ident == "W") {
    if (bw(kifu, node, value, ident)) ++kifu.NodeCount;
  } else if (ident == "AB" || ident == "AW") {
    if (abaw(kifu, node, value, ident)) ++kifu.NodeCount;
  } else if (first && ident == "SZ") {
    kifu.Size = ReadSize(value);
  } else if (first && ident == "KM") {
    kifu.Komi = ReadKomi(value);
  } else if (first && ident == "HA") {
    kifu.Handicap = ReadHandicap(value);
  }
}

void ReadProperty(Kifu& kifu, Node& node, std::string_view prop) {
  size_t start = 0;
  const std::string_view ident = NextMatch(*reg_indent, prop, kCapitals, start).value_or("");
  bool first = true;
  std::string storage;
  ForEachMatch(*reg_props, prop, "[", [&](std::string_view bracketed) {
    ReadValue(kifu, node, ident, ValueText(bracketed, storage), first);
    first = false;
  });
}

}  // namespace

Kifu ParseSgf(std::string_view text) {
  Kifu kifu;
  kifu.SgfStr = std::string(text);
  Node* node = nullptr;
  std::vector<Node*> stack;
  ForEachMatch(*reg_seq, text, "();", [&](std::string_view piece) {
    if (piece == "(") {
      stack.push_back(node);
    } else if (piece == ")") {
      if (stack.empty()) return;
      node = stack.back();
      if (stack.size() > 1) stack.pop_back();
    } else {
      node = node == nullptr ? kifu.Root.get() : node->AppendChild();
      ForEachMatch(*reg_node, piece, kCapitals,
                   [&](std::string_view prop) { ReadProperty(kifu, *node, prop); });
    }
  });
  return kifu;
}

}  // namespace orvex::sgf
