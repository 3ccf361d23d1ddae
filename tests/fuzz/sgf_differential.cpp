// The program's record reader against the reader by regular expressions it replaced: on any bytes
// both must build the same record, field for field and node for node, and the same board at the
// end of its line.

#include <cstdio>
#include <string>

#include "fuzz_target.h"
#include "go/kifu.h"
#include "go/sgf_reader.h"
#include "pattern_sgf_reader.h"
#include "record_difference.h"

namespace orvex::fuzz {

namespace {

void RequireSame(const sgf::Kifu& ours, const sgf::Kifu& oracle, std::string_view promise) {
  const std::string difference = sgf::oracle::RecordDifference(ours, oracle);
  if (!difference.empty()) std::fprintf(stderr, "%s\n", difference.c_str());
  Require(difference.empty(), promise);
}

}  // namespace

void FuzzOneInput(std::string_view input) {
  sgf::Kifu ours = sgf::ParseSgf(input);
  sgf::Kifu oracle = sgf::oracle::ParseSgfByPatterns(input);
  RequireSame(ours, oracle, "both readers build the same record");
  ours.Last();
  oracle.Last();
  RequireSame(ours, oracle, "both records end their line on the same board");
}

}  // namespace orvex::fuzz
