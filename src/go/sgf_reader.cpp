#include "go/sgf_reader.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "go/sgf_properties.h"

namespace orvex::sgf {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
bool IsCapital(char c) { return c >= 'A' && c <= 'Z'; }
bool IsBetweenPieces(char c) { return c != '(' && c != ')' && c != ';'; }

// Every backslash-bang-backslash taken out of a value, scanning left to right and never looking
// again at what a removal joins; `storage` holds the text only when something had to go.
std::string_view WithoutBangs(std::string_view value, std::string& storage) {
  constexpr std::string_view kBang = "\\!\\";
  size_t found = value.find(kBang);
  if (found == std::string_view::npos) return value;
  storage.clear();
  size_t from = 0;
  for (; found != std::string_view::npos; found = value.find(kBang, from)) {
    storage.append(value, from, found - from);
    from = found + kBang.size();
  }
  storage.append(value, from);
  return storage;
}

// Cuts the text in one pass, left to right, into pieces: "(", ")" and node texts. A node text is
// ";" and every property that follows it in full; a property is an identifier of capitals with
// optional white space around it, then one or more bracketed values written back to back. A node
// text ends before the first thing that is not such a property (a lowercase letter in an
// identifier, a value that never closes, any other character); the text from there to the next
// "(", ")" or ";" is skipped. Every byte is one character (Latin-1), so invalid UTF-8 in a value
// is read like any other byte.
class Reader {
 public:
  Reader(std::string_view text, bool keep_info) : text_(text), keep_info_(keep_info) {}

  Kifu Read() {
    // Every node text starts with ";", so their count bounds the nodes: one block holds them.
    Kifu kifu(static_cast<size_t>(std::ranges::count(text_, ';')));
    Node* node = nullptr;
    std::vector<Node*> stack;
    // A byte loop rather than find_first_of, which searches the set once per byte of text.
    for (size_t pos = SkipWhile(0, IsBetweenPieces); pos < text_.size();
         pos = SkipWhile(pos, IsBetweenPieces)) {
      const char piece = text_[pos++];
      if (piece == '(') {
        stack.push_back(node);
      } else if (piece == ')') {
        if (stack.empty()) continue;
        node = stack.back();
        if (stack.size() > 1) stack.pop_back();
      } else {
        node = node == nullptr ? kifu.Root() : kifu.AppendChild(*node);
        pos = ReadNode(pos, kifu, *node);
      }
    }
    // Copied last: a large block asked for while the small blocks of a freed record still wait
    // in the allocator's fast lists makes it merge them all first.
    kifu.SetSgfStr(std::string(text_));
    return kifu;
  }

 private:
  // Reads the properties from `pos` (just past ";") into `node`; returns where the last one ends.
  size_t ReadNode(size_t pos, Kifu& kifu, Node& node) {
    for (;;) {
      const size_t ident_begin = SkipWhile(pos, IsSpace);
      const size_t ident_end = SkipWhile(ident_begin, IsCapital);
      if (ident_end == ident_begin) return pos;
      const std::string_view ident = text_.substr(ident_begin, ident_end - ident_begin);
      const size_t open = SkipWhile(ident_end, IsSpace);
      const size_t end = ReadValues(open, [&](std::string_view value, bool first) {
        ReadPropertyValue(kifu, node, ident, value, first);
        if (keep_info_) node.Info[std::string(ident)].emplace_back(value);
      });
      if (end == open) return pos;
      pos = end;
    }
  }

  // Hands each bracketed value written back to back from `open` to `on_value` (with whether it
  // is the property's first); returns where the last one ends, or `open` when none is there.
  template <typename OnValue>
  size_t ReadValues(size_t open, OnValue on_value) {
    std::string storage;
    bool first = true;
    while (open < text_.size() && text_[open] == '[') {
      std::optional<size_t> end = ValueEnd(open);
      if (!end) break;
      on_value(WithoutBangs(text_.substr(open + 1, *end - open - 2), storage), first);
      first = false;
      open = *end;
    }
    return open;
  }

  // One past the "]" of the value opening at `open`: "[]" closes at once, any other value at the
  // first "]" at least two bytes on whose previous byte is not a backslash. nullopt when it
  // never closes.
  std::optional<size_t> ValueEnd(size_t open) {
    if (open + 1 < text_.size() && text_[open + 1] == ']') return open + 2;
    // Once a search has failed, no value opening later can close: a text of many unclosed
    // values is still read in linear time.
    if (open + 2 >= never_closes_from_) return std::nullopt;
    // A byte loop: most values are a few bytes, shorter than a call to memchr costs.
    for (size_t close = open + 2; close < text_.size(); ++close) {
      if (text_[close] == ']' && text_[close - 1] != '\\') return close + 1;
    }
    never_closes_from_ = open + 2;
    return std::nullopt;
  }

  size_t SkipWhile(size_t pos, bool (*wanted)(char)) const {
    while (pos < text_.size() && wanted(text_[pos])) ++pos;
    return pos;
  }

  std::string_view text_;
  const bool keep_info_;
  size_t never_closes_from_ = std::string_view::npos;
};

}  // namespace

Kifu ParseSgf(std::string_view text) { return Reader(text, false).Read(); }

Kifu ParseSgfKeepingInfo(std::string_view text) { return Reader(text, true).Read(); }

}  // namespace orvex::sgf
