/*
 * Compares GenMD5 with known lowercase hexadecimal digests, one of them for non-ASCII text, whose
 * digest depends on the source file's encoding.
 */
#include "utils/md5.h"

#include <gtest/gtest.h>

namespace orvex::utils {
namespace {

TEST(GenMD5, MatchesRfc1321TestSuite) {
  EXPECT_EQ(GenMD5(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(GenMD5("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(GenMD5("message digest"), "f96b697d7cb7938d525a2f31aaf161d0");
  EXPECT_EQ(GenMD5("围棋"), "64408f17859127e816aa7aabcbf8cbc9");
}

}  // namespace
}  // namespace orvex::utils
