#pragma once

#include <httplib.h>

#include "config/config.h"
#include "utils/result.h"

namespace orvex::controller {

/// Reads a "/save" request into `config`, choosing the reader by the media type of its
/// Content-Type:
/// - "application/json": an object with the keys of ./config.json; absent keys leave their
///   settings as they are, unknown keys are ignored, a value of the wrong type fails, and so does
///   a null "user" or "game" (it would erase a whole record);
/// - XML, MessagePack, Protocol Buffers, YAML and TOML, which this program cannot read: refused;
/// - anything else: form fields (URL-encoded or multipart body, then the query string) named as
///   in the form field table; an absent field leaves its setting, an empty number field sets 0,
///   a number that does not parse fails, and "AcceptBlack" given n times makes a list of n;
///   "MoveDeadlineCap" and "OnEngineTimeout" must hold a usable cap and an action's name.
/// In every reading a password that arrives empty keeps the stored one. On failure `config` may
/// be partly changed, so read into a copy.
utils::Status ReadSaveRequest(const httplib::Request& request, config::Config& config);

}  // namespace orvex::controller
