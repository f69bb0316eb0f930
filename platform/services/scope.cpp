/*
 * Turns page-supplied paths and "file:" URLs into absolute path texts, and encodes non-UTF-8 paths
 * back into such URLs. PermittedScope keeps a locked map from each admitted path to the device and
 * inode measured at admission, plus a set of denied paths. allows() compares resolved texts only,
 * while holds() also checks that the file found now is the one admitted. Every method resolves its
 * input through scope_path before taking the lock, so an unusable path never reaches the tables.
 */
#include "platform/services/scope.hpp"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace tabrin::platform {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "file:///a%20b" -> "/a b"; only local URLs without a host other than "localhost" are paths.
std::string path_from_file_url(std::string_view url) {
  // Drops the five characters of "file:"; scope_path calls this only for text that starts with it.
  std::string_view rest = url.substr(5);
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const auto slash = rest.find('/');
    if (slash == std::string_view::npos) return {};
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost") return {};
    rest.remove_prefix(slash);
  }
  if (!rest.starts_with('/')) return {};
  std::string out;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // A '%' needs two more characters. For "/a%41", i is 2 and i + 2 is 4, below the size of 5. A
    // '%' too near the end falls to the next branch and refuses the whole URL.
    if (rest[i] == '%' && i + 2 < rest.size()) {
      const int hi = hex_value(rest[i + 1]);
      const int lo = hex_value(rest[i + 2]);
      if (hi < 0 || lo < 0) return {};
      const char c = static_cast<char>(hi * 16 + lo);
      // A decoded NUL would end the path early once passed to the system as a C string, so the URL
      // is refused.
      if (c == '\0') return {};
      out.push_back(c);
      i += 2;
    } else if (rest[i] == '%') {
      return {};
    } else {
      out.push_back(rest[i]);
    }
  }
  return out;
}

std::string current_folder() {
  std::vector<char> buffer(4096);
  // getcwd fails with ERANGE while the buffer is too small. The buffer then doubles (4096, 8192,
  // …) until the path fits, and any other error gives empty.
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return {};
    buffer.resize(buffer.size() * 2);
  }
  return std::string(buffer.data());
}

}  // namespace

std::string scope_path(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return {};
  std::string plain = path.starts_with("file:") ? path_from_file_url(path) : std::string(path);
  if (plain.empty()) return {};
  // An absolute path is returned unchanged; no "..", "." or link is resolved.
  if (plain.front() == '/') return plain;
  const std::string folder = current_folder();
  if (folder.empty()) return {};
  // Avoids a double slash at the root: "/" and "a.csv" give "/a.csv".
  return folder == "/" ? "/" + plain : folder + "/" + plain;
}

std::string page_path(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return {};
  // UTF-8 text goes out as it is, even when relative; only other bytes are made absolute and
  // encoded.
  if (g_utf8_validate_len(path.data(), path.size(), nullptr)) return std::string(path);
  const std::string absolute = scope_path(path);
  if (absolute.empty()) return {};
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (const char c : absolute) {
    const auto byte = static_cast<unsigned char>(c);
    // Every other byte is written as two uppercase hex digits: 0xE9 gives digits[0xE] then
    // digits[0x9], "%E9", and a space gives "%20".
    if (g_ascii_isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      url.push_back(c);
    } else {
      url.push_back('%');
      url.push_back(digits[byte >> 4]);
      url.push_back(digits[byte & 0xF]);
    }
  }
  return url;
}

FileIdentity identity_of(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

void PermittedScope::admit_file(std::string_view path, Readmission again) {
  std::string resolved = scope_path(path);
  if (resolved.empty()) return;
  // Measured as the file service opens it, links followed.
  struct stat st {};
  // A path that cannot be measured now, such as one with no file yet, is admitted with no
  // identity.
  const std::optional<FileIdentity> identity =
      ::stat(resolved.c_str(), &st) == 0 ? std::optional(identity_of(st)) : std::nullopt;
  const std::lock_guard guard(lock_);
  // keep leaves an existing entry and its first identity; renew replaces it with the file measured
  // now.
  if (again == Readmission::keep) {
    allowed_.try_emplace(std::move(resolved), identity);
  } else {
    allowed_.insert_or_assign(std::move(resolved), identity);
  }
}

void PermittedScope::deny_file(std::string_view path) {
  std::string resolved = scope_path(path);
  if (resolved.empty()) return;
  const std::lock_guard guard(lock_);
  denied_.insert(std::move(resolved));
}

bool PermittedScope::allows(std::string_view path) const {
  const std::string resolved = scope_path(path);
  if (resolved.empty()) return false;
  const std::lock_guard guard(lock_);
  // A denial wins over an admission of the same resolved text.
  return !denied_.contains(resolved) && allowed_.contains(resolved);
}

bool PermittedScope::holds(std::string_view path, const FileIdentity& found) const {
  const std::string resolved = scope_path(path);
  // An unusable path resolves to empty, which admit_file never stores, so the lookup fails.
  const std::lock_guard guard(lock_);
  const auto it = allowed_.find(resolved);
  // An entry admitted without identity holds nullopt, which never equals a found identity.
  return it != allowed_.end() && it->second == found;
}

}  // namespace tabrin::platform
