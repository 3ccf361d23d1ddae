#pragma once

#include "utils/result.h"

namespace orvex::utils {

/// The program's one fatal-error exit: with an error, logs "ERROR:<text> \n" and ends the process
/// with status 1; with none, does nothing.
void CheckError(const Status& status);
void CheckError(const Error& error);

}  // namespace orvex::utils
