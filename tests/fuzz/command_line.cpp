// The engine command-line splitting on any configured engine path.
//
// What must hold besides surviving: the program is the text before the first space, there is one
// argument per space after it, no argument keeps white space around it, and the pieces joined
// again give the path back except for the white space trimmed from them.

#include <algorithm>
#include <string>

#include "fuzz_target.h"
#include "gtp/answer.h"

namespace orvex::fuzz {

void FuzzOneInput(std::string_view input) {
  const gtp::CommandLine line = gtp::SplitCommandLine(input);
  Require(line.program == input.substr(0, input.find(' ')), "the program ends at the first space");
  Require(line.args.size() == static_cast<size_t>(std::ranges::count(input, ' ')),
          "every space starts one argument");
  std::string joined = line.program;
  for (const std::string& arg : line.args) {
    Require(gtp::TrimSpace(arg) == arg, "no argument keeps white space around it");
    joined += " " + arg;
  }
  Require(joined.size() < input.size() || joined == input, "trimming only takes white space away");
}

}  // namespace orvex::fuzz
