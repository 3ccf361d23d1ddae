/*
 * Hashes a byte string with OpenSSL's one-shot digest call and spells the result in hexadecimal.
 */
#include "utils/md5.h"

#include <openssl/evp.h>

namespace orvex::utils {

std::string GenMD5(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    // High nibble first, leading zeros kept: byte 0x0a becomes "0a".
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0xf];
  }
  return hex;
}

}  // namespace orvex::utils
