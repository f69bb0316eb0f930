#pragma once

#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace tabrin::platform {

// The file service's permitted scope: exact admitted paths, nothing else.
// Paths are compared as absolute texts, byte for byte; no folder and no pattern is ever admitted.
class PermittedScope {
 public:
  void admit_file(std::string_view path);
  void deny_file(std::string_view path);
  bool allows(std::string_view path) const;

 private:
  mutable std::mutex lock_;
  std::set<std::string, std::less<>> allowed_;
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
