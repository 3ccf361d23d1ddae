/*
 * Compares two game records and describes the first difference found, or returns an empty string
 * when they match. Settings and the current position come first, then the two trees are walked in
 * step, node pair by node pair. The helpers share one convention, that an empty string means
 * equal, which lets FirstOf pick the first real difference from a list of checks.
 */
#include "record_difference.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <iterator>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace orvex::sgf::oracle {

namespace {

std::string StoneText(const Stone& stone) {
  return "(" + std::to_string(stone.X) + "," + std::to_string(stone.Y) + "," +
         std::to_string(sgf::RecordValue(stone.C)) + ")";
}

std::string StonesText(const std::vector<Stone>& stones) {
  std::string text;
  for (const Stone& stone : stones) text += StoneText(stone);
  return text;
}

template <typename Value>
std::string Differs(const std::string& field, const Value& a, const Value& b) {
  // Numbers are reported with both values, as in "Size: 19 != 13"; other types may have no text
  // form, so just the field is named.
  if (a == b) return "";
  if constexpr (std::is_arithmetic_v<Value>) {
    return field + ": " + std::to_string(a) + " != " + std::to_string(b);
  } else {
    return field + " differs";
  }
}

// The whole list is built before this runs, so every comparison in it is made even when the first
// one differs.
std::string FirstOf(std::initializer_list<std::string> differences) {
  for (const std::string& difference : differences) {
    if (!difference.empty()) return difference;
  }
  return "";
}

// Komi is compared by its bits, which is stricter than ==: 0.0 and -0.0 differ, while a NaN equals
// an identical NaN. The message therefore shows bit patterns, not komi values.
std::string SettingsDifference(const Kifu& a, const Kifu& b) {
  return FirstOf({
      Differs("Size", a.Size(), b.Size()),
      Differs("Komi bits", std::bit_cast<uint32_t>(a.Komi()), std::bit_cast<uint32_t>(b.Komi())),
      Differs("Handicap", a.Handicap(), b.Handicap()),
      Differs("NodeCount", a.NodeCount(), b.NodeCount()),
      Differs("CurColor", a.CurColor(), b.CurColor()),
      Differs("CurPath", a.CurPath(), b.CurPath()),
      Differs("SgfStr", a.SgfStr(), b.SgfStr()),
      Differs("CurPos.Size", a.CurPos().Size(), b.CurPos().Size()),
      Differs("CurPos.Schema()", a.CurPos().Schema(), b.CurPos().Schema()),
      Differs("CurPos.BlackCap()", a.CurPos().BlackCap(), b.CurPos().BlackCap()),
      Differs("CurPos.WhiteCap()", a.CurPos().WhiteCap(), b.CurPos().WhiteCap()),
      Differs("CurPos.HisNode()", a.CurPos().HisNode(), b.CurPos().HisNode()),
  });
}

// The children of `a` and `b` side by side, as far as both have them.
std::vector<std::pair<const Node*, const Node*>> ChildPairs(const Node& a, const Node& b) {
  std::vector<std::pair<const Node*, const Node*>> pairs;
  auto child_b = b.Childrens.begin();
  for (const Node* child_a : a.Childrens) {
    if (child_b == b.Childrens.end()) break;
    pairs.emplace_back(child_a, *child_b++);
  }
  return pairs;
}

std::string OwnFieldsDifference(const Kifu& ka, const Kifu& kb, const Node& a, const Node& b) {
  // The casts limit the comparison to the stone part of the node; the other fields are checked
  // below.
  if (static_cast<const Stone&>(a) != static_cast<const Stone&>(b)) {
    return "move " + StoneText(a) + " != " + StoneText(b);
  }
  if (a.Steup != b.Steup) return "setup " + StonesText(a.Steup) + " != " + StonesText(b.Steup);
  std::string difference = FirstOf({
      Differs("LastSelect", a.LastSelect, b.LastSelect),
      Differs("Info", a.Info, b.Info),
      Differs("children", a.Childrens.size(), b.Childrens.size()),
      Differs("current node", &a == ka.CurNode(), &b == kb.CurNode()),
  });
  if (!difference.empty()) return difference;
  size_t index = 0;
  for (auto [child_a, child_b] : ChildPairs(a, b)) {
    // Pointers of two records cannot be compared with each other, so each child is checked against
    // its own parent. The counts were found equal above, so the pairs cover all children.
    if (child_a->Parent != &a || child_b->Parent != &b) {
      return "parent link of child " + std::to_string(index);
    }
    ++index;
  }
  return "";
}

// The child indices from the root down to `node`, as "/0/2"; built only to report a difference.
std::string PathOf(const Node& node) {
  std::string path;
  for (const Node* child = &node; child->Parent != nullptr; child = child->Parent) {
    const auto& siblings = child->Parent->Childrens;
    const auto index = std::distance(siblings.begin(), std::ranges::find(siblings, child));
    // The climb runs from node to root, so each index goes in front: "/2" first, then "/0" makes
    // "/0/2".
    path.insert(0, "/" + std::to_string(index));
  }
  return path.empty() ? "/" : path;
}

}  // namespace

std::string RecordDifference(const Kifu& a, const Kifu& b) {
  if (std::string difference = SettingsDifference(a, b); !difference.empty()) return difference;
  // Past this point both are null or both are set, so the per-node check can test whether the same
  // place in each tree is current.
  if ((a.CurNode() == nullptr) != (b.CurNode() == nullptr)) return "only one has a current node";
  // Without recursion: a record may be one long chain of nodes.
  std::vector<std::pair<const Node*, const Node*>> pending = {{a.Root(), b.Root()}};
  while (!pending.empty()) {
    // The pair is copied, not referenced, because pop_back destroys the element.
    auto [node_a, node_b] = pending.back();
    pending.pop_back();
    std::string difference = OwnFieldsDifference(a, b, *node_a, *node_b);
    if (!difference.empty()) return difference + " at node " + PathOf(*node_a);
    // The last child is taken off first, so with differences under both "/0" and "/1" the one
    // under "/1" is reported.
    for (auto children : ChildPairs(*node_a, *node_b)) pending.push_back(children);
  }
  return "";
}

}  // namespace orvex::sgf::oracle
