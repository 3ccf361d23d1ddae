#include "utils/check_error.h"

#include <cstdlib>

#include "utils/log.h"

namespace orvex::utils {

void CheckError(const Status& status) {
  if (!status.ok()) CheckError(status.error());
}

void CheckError(const Error& error) {
  Logf("ERROR:{} \n", error.text);
  // Other tasks may still be running; _Exit ends the process without running destructors under
  // their feet.
  std::_Exit(1);
}

}  // namespace orvex::utils
