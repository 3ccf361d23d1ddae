#pragma once

#include <string_view>

#include "platform/httpclient.h"

namespace orvex::platform {

/// Whether two ASCII texts are equal without regard to letter case.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

/// Decodes the body text of an answer into the envelope, starting from the answer's `headers`.
/// The text must hold one JSON object (or null); members are matched to fields without regard to
/// letter case, unknown ones ignored. "Status" must be an integer number written without fraction
/// or exponent (or null), "Message" a string (or null), "Body" an object (or null) and "Headers"
/// an object of lists of strings (or null); "Result" takes any value.
utils::Result<HttpResponse> DecodeEnvelope(std::string_view text, HeaderFields headers);

}  // namespace orvex::platform
