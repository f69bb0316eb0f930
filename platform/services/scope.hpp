#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace tabrin::platform {

// What the refusal says when an admitted path no longer leads to the file that was admitted.
inline constexpr std::string_view changed_file_error = "the file changed on disk; open it again";

// A file as the system knows it, whatever its name: a link, a rename or a save by rename that puts
// another file under the path changes it; writing into the file does not.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

FileIdentity identity_of(const struct stat& st);

// Whether admitting a path that is already admitted measures its file again.
enum class Readmission {
  renew,  // the user chose the path again: the file it leads to now is the one granted
  keep,   // the same grant asked for again: the file first admitted stays the one granted
};

// The file service's permitted scope: exact admitted paths, nothing else, each holding the file it
// led to when it was admitted. Paths are compared as absolute texts, byte for byte; no folder and
// no pattern is ever admitted.
class PermittedScope {
 public:
  void admit_file(std::string_view path, Readmission again = Readmission::renew);
  void deny_file(std::string_view path);
  bool allows(std::string_view path) const;
  // Whether `found` is the file admitted under `path`: false for another file, and for any file
  // where there was none at admission.
  bool holds(std::string_view path, const FileIdentity& found) const;

 private:
  mutable std::mutex lock_;
  std::map<std::string, std::optional<FileIdentity>, std::less<>> allowed_;
  std::set<std::string, std::less<>> denied_;
};

// The path that the scope compares and that the file service opens: a "file:" URL becomes its
// path and a relative path is joined to the current folder; nothing else is rewritten, so the
// text compared is exactly what the system resolves. Empty when the path cannot be used.
std::string scope_path(std::string_view path);

// The text by which the page names a native path. JSON carries only UTF-8, so a path that is not
// UTF-8 goes as a percent-encoded "file:" URL of its absolute form, which scope_path decodes back to
// the same bytes. Empty when the path cannot be used.
std::string page_path(std::string_view path);

}  // namespace tabrin::platform
