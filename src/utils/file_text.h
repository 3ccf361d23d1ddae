#pragma once

#include <string>

#include "utils/result.h"

namespace orvex::utils {

/// The whole content of the file at `path`.
Result<std::string> ReadFileText(const std::string& path);

/// Replaces the content of the file at `path` with `text` so that a crash at any moment leaves
/// either the old or the new content, never a mix or a truncated file: the text goes to a
/// temporary file in the same directory, is flushed to disk and renamed over `path`. A symbolic
/// link at `path` is followed and stays a link. An existing file keeps its permission bits; a new
/// one is readable and writable by its owner only.
Status ReplaceFileText(const std::string& path, const std::string& text);

/// Creates the file at `path` with `text`, with the same guarantee, unless something already
/// bears that name: true when created, false (and nothing changed) when the name was taken. The
/// new file is readable by everyone and writable by its owner.
Result<bool> CreateFileText(const std::string& path, const std::string& text);

}  // namespace orvex::utils
