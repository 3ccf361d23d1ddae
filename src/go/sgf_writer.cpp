// Writing a record as SGF: the current line, the whole tree, and the move-only forms.

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "go/kifu.h"

namespace orvex::sgf {

namespace {

// The komi in its shortest single-precision form: plain when the decimal exponent is from -4 to
// 5 (7.5, 0.5, 375), otherwise with an exponent of at least two digits (1e+06, 2.5e-05).
std::string KomiText(float komi) {
  if (std::isnan(komi)) return "NaN";
  if (std::isinf(komi)) return komi > 0 ? "+Inf" : "-Inf";
  if (komi == 0) return std::signbit(komi) ? "-0" : "0";
  char buffer[64];
  auto scientific =
      std::to_chars(buffer, buffer + sizeof buffer, komi, std::chars_format::scientific);
  std::string text(buffer, scientific.ptr);
  size_t e = text.find('e');
  int exponent = std::atoi(text.c_str() + e + 1);
  if (exponent >= -4 && exponent < 6) {
    auto fixed = std::to_chars(buffer, buffer + sizeof buffer, komi, std::chars_format::fixed);
    return std::string(buffer, fixed.ptr);
  }
  std::string digits = std::to_string(std::abs(exponent));
  if (digits.size() < 2) digits.insert(0, "0");
  return text.substr(0, e) + "e" + (exponent < 0 ? "-" : "+") + digits;
}

// `text` followed by AB with the black and AW with the white stones of `setups`.
std::string getSetup(const std::vector<Stone>& setups, std::string text) {
  std::string ab;
  std::string aw;
  for (const Stone& stone : setups) {
    if (stone.C == Colour::kBlack) ab += CoorToStr(stone.X, stone.Y);
    if (stone.C == Colour::kWhite) aw += CoorToStr(stone.X, stone.Y);
  }
  if (!ab.empty()) text += "AB" + ab;
  if (!aw.empty()) text += "AW" + aw;
  return text;
}

// The nodes from the root down to `node`, root first.
std::vector<const Node*> LineTo(const Node* node) {
  std::vector<const Node*> line;
  for (; node != nullptr; node = node->Parent) line.push_back(node);
  return {line.rbegin(), line.rend()};
}

}  // namespace

std::string Kifu::Head() const {
  return "(;SZ[" + std::to_string(size_) + "]KM[" + KomiText(komi_) + "]HA[" +
         std::to_string(handicap_) + "]";
}

std::string Kifu::WriteInfo(const Node& node, std::string text) const {
  for (const auto& [ident, values] : node.Info) {
    text += ident;
    for (const std::string& value : values) text += "[" + value + "]";
  }
  return text;
}

// An unpositioned record is written as if positioned at its root.
std::string Kifu::ToCurSgf() const {
  std::string text = getSetup(root_->Steup, Head());
  for (const Node* node : LineTo(cur_node_ != nullptr ? cur_node_ : root_)) {
    text = WriteInfo(*node, text + node->GetSgfMove());
  }
  return text + ")";
}

std::string Kifu::ToCleanSgf() const {
  std::string text = getSetup(root_->Steup, Head());
  for (const Node* node : LineTo(cur_node_ != nullptr ? cur_node_ : root_)) {
    text += node->GetSgfMove();
  }
  return text + ")";
}

// A line without variations is written in a loop, so only nested variations recurse.
std::string Kifu::WriteNode(const Node& node, std::string text) const {
  const Node* current = &node;
  while (true) {
    text = getSetup(current->Steup, WriteInfo(*current, text + current->GetSgfMove()));
    if (current->Childrens.size() != 1) break;
    current = current->Childrens.front();
  }
  if (current->Childrens.size() > 1) {
    for (const Node* child : current->Childrens) text = WriteVarian(*child, std::move(text));
  }
  return text;
}

std::string Kifu::WriteVarian(const Node& node, std::string text) const {
  return WriteNode(node, text + "(") + ")";
}

std::string Kifu::ToSgf() const { return WriteNode(*root_, Head()) + ")"; }

std::vector<std::string> Kifu::GetCleanSgf() const {
  return ForChildrens(*root_, getSetup(root_->Steup, Head()), {});
}

std::vector<std::string> Kifu::ForChildrens(const Node& node, const std::string& text,
                                            std::vector<std::string> list) const {
  std::string line = text;
  const Node* current = &node;
  while (current->Childrens.size() == 1) {
    current = current->Childrens.front();
    line += current->GetSgfMove();
  }
  if (current->Childrens.empty()) {
    list.push_back(line + ")");
    return list;
  }
  for (const Node* child : current->Childrens) {
    list = ForChildrens(*child, line + child->GetSgfMove(), std::move(list));
  }
  return list;
}

}  // namespace orvex::sgf
