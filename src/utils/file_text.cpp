#include "utils/file_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "utils/write_all.h"

namespace orvex::utils {

namespace {

Error SystemError(std::string_view operation, const std::string& path, int error_number) {
  return Error{std::string(operation) + " " + path + ": " + std::strerror(error_number)};
}

// Closes a descriptor when the scope ends, unless released.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  /// Closes now and reports whether the close succeeded (it can report a failed delayed write).
  bool Close() {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// The file a path names once symbolic links are followed; the path itself when it names nothing
// yet (or a link that points nowhere).
std::string ResolvedTarget(const std::string& path) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return path;
  return resolved;
}

mode_t PermissionsFor(const std::string& target) {
  struct stat status;
  if (::stat(target.c_str(), &status) == 0) return status.st_mode & 07777;
  return S_IRUSR | S_IWUSR;
}

std::string DirectoryOf(const std::string& target) {
  size_t slash = target.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : target.substr(0, slash);
}

// Makes the rename itself durable. The new content is already in place when this runs, so a
// failure here is not reported: the caller could do nothing about it.
void SyncDirectory(const std::string& directory) {
  FileDescriptor fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) ::fsync(fd.get());
}

Status WriteTemporary(int fd, const std::string& path, const std::string& text, mode_t mode) {
  if (::fchmod(fd, mode) != 0) return SystemError("chmod", path, errno);
  if (!WriteAll(fd, text)) return SystemError("write", path, errno);
  if (::fsync(fd) != 0) return SystemError("sync", path, errno);
  return {};
}

// Writes `text` to a new temporary file beside `target` (flushed to disk) and returns its path.
Result<std::string> WriteTemporaryBeside(const std::string& target, const std::string& path,
                                         const std::string& text, mode_t mode) {
  std::string temporary = target + ".tmp-XXXXXX";
  FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (fd.get() < 0) return SystemError("open", path, errno);
  Status written = WriteTemporary(fd.get(), path, text, mode);
  if (written.ok() && !fd.Close()) written = SystemError("close", path, errno);
  if (!written.ok()) {
    ::unlink(temporary.c_str());
    return written.error();
  }
  return temporary;
}

}  // namespace

Result<std::string> ReadFileText(const std::string& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return SystemError("open", path, errno);
  std::string text;
  char buffer[65536];
  for (;;) {
    ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return SystemError("read", path, errno);
    if (count == 0) return text;
    text.append(buffer, static_cast<size_t>(count));
  }
}

Status ReplaceFileText(const std::string& path, const std::string& text) {
  const std::string target = ResolvedTarget(path);
  Result<std::string> temporary = WriteTemporaryBeside(target, path, text, PermissionsFor(target));
  if (!temporary.ok()) return temporary.error();
  if (::rename(temporary->c_str(), target.c_str()) != 0) {
    const int reason = errno;
    ::unlink(temporary->c_str());
    return SystemError("rename", path, reason);
  }
  SyncDirectory(DirectoryOf(target));
  return {};
}

// link() publishes the file under its name only when the name is free, in one step, so two
// writers of the same name can never both succeed.
Result<bool> CreateFileText(const std::string& path, const std::string& text) {
  Result<std::string> temporary =
      WriteTemporaryBeside(path, path, text, S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH);
  if (!temporary.ok()) return temporary.error();
  const int linked = ::link(temporary->c_str(), path.c_str());
  const int reason = errno;
  ::unlink(temporary->c_str());
  if (linked != 0 && reason == EEXIST) return false;
  if (linked != 0) return SystemError("link", path, reason);
  SyncDirectory(DirectoryOf(path));
  return true;
}

}  // namespace orvex::utils
