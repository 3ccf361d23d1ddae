#pragma once

#include <fmt/format.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace orvex::utils {

/// A destination for whole entries. Each entry reaches the destination in one write, under a
/// mutex, so entries from concurrent tasks never interleave.
class OutputChannel {
 public:
  using Writer = std::function<void(std::string_view)>;

  explicit OutputChannel(int fd);
  ~OutputChannel();

  /// Writes one entry as it stands.
  void Write(std::string_view entry);

  /// Sends every later entry to `writer` instead of the file descriptor; an empty writer restores
  /// the descriptor. Tests use it to read what the program logs.
  void Redirect(Writer writer);

  /// Also hands every later entry, once written, to `tap`, under the same mutex (so the tap must
  /// not write to this channel); an empty tap removes it. What is written does not change. The
  /// status page keeps the recent log this way.
  void Tap(Writer tap);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

/// The single logger (standard error) and the plain output (standard output).
OutputChannel& LogChannel();
OutputChannel& PrintChannel();

namespace detail {
template <typename... Items>
std::string JoinItems(const Items&... items) {
  std::string text;
  ((text += (text.empty() ? "" : " "), text += fmt::format("{}", items)), ...);
  return text;
}
std::string EndLine(std::string text);
}  // namespace detail

/// One log entry: the items separated by single spaces, then a line feed.
template <typename... Items>
void Log(const Items&... items) {
  LogChannel().Write(detail::JoinItems(items...) + "\n");
}

/// One formatted log entry; a line feed is added only when the text does not end with one.
template <typename... Args>
void Logf(fmt::format_string<Args...> format, Args&&... args) {
  LogChannel().Write(detail::EndLine(fmt::format(format, std::forward<Args>(args)...)));
}

/// Plain output on standard output: the items separated by single spaces, nothing added.
template <typename... Items>
void Print(const Items&... items) {
  PrintChannel().Write(detail::JoinItems(items...));
}

}  // namespace orvex::utils
