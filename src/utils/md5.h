#pragma once

#include <string>
#include <string_view>

namespace orvex::utils {

/// The MD5 digest (RFC 1321) of the bytes of `text`, as 32 lower-case hexadecimal digits.
std::string GenMD5(std::string_view text);

}  // namespace orvex::utils
