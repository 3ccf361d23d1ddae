#include "pattern_sgf_reader.h"

#include <re2/re2.h>

#include <optional>
#include <string>
#include <vector>

#include "go/sgf_properties.h"

namespace orvex::sgf::oracle {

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

void ReadProperty(Kifu& kifu, Node& node, std::string_view prop) {
  size_t start = 0;
  const std::string_view ident = NextMatch(*reg_indent, prop, kCapitals, start).value_or("");
  bool first = true;
  std::string storage;
  ForEachMatch(*reg_props, prop, "[", [&](std::string_view bracketed) {
    ReadPropertyValue(kifu, node, ident, ValueText(bracketed, storage), first);
    first = false;
  });
}

}  // namespace

Kifu ParseSgfByPatterns(std::string_view text) {
  Kifu kifu;
  kifu.SetSgfStr(std::string(text));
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
      node = node == nullptr ? kifu.Root() : kifu.AppendChild(*node);
      ForEachMatch(*reg_node, piece, kCapitals,
                   [&](std::string_view prop) { ReadProperty(kifu, *node, prop); });
    }
  });
  return kifu;
}

}  // namespace orvex::sgf::oracle
