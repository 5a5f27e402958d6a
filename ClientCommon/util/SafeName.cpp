/*
 * Turns names into local file names or paths. One path reduces a name from outside to a single
 * harmless component, or refuses it; ReceivedBinaryFileName builds on that and adds a checked
 * extension. The other path resolves a name below a folder one component at a time, with FindEntry
 * trying the exact spelling before it lists the folder. Failure is reported as an empty optional.
 */
#include "util/SafeName.h"

#include <dirent.h>
#include <sys/stat.h>

namespace palvo::util {

namespace {

char FoldCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// C2 counts only together with its next byte, because C2 A0 and above encode ordinary characters.
// A C2 at the very end has no partner and passes.
bool HoldsControlCharacter(std::string_view name) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto byte = static_cast<unsigned char>(name[i]);
    if (byte < 0x20 || byte == 0x7F) return true;
    // U+0080..U+009F are encoded C2 80..C2 9F.
    if (byte == 0xC2 && i + 1 < name.size()) {
      const auto next = static_cast<unsigned char>(name[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return true;
    }
  }
  return false;
}

std::string JoinPath(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

// lstat looks at the entry itself, so a symbolic link counts as existing even when its target is
// gone.
bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

std::optional<std::string> FindEntry(const std::string& folder, std::string_view name) {
  const std::string exact = JoinPath(folder, name);
  if (Exists(exact)) return exact;
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view entryName = entry->d_name;
    // readdir gives no fixed order, so the smallest name is kept and the result does not depend on
    // the listing. The name is copied because the entry's buffer may be overwritten by the next
    // readdir.
    if (EqualsIgnoreCase(entryName, name) && (!best || entryName < *best)) best = std::string(entryName);
  }
  closedir(dir);
  if (!best) return std::nullopt;
  return JoinPath(folder, *best);
}

}  // namespace

// For example "..\x\.rc" is cut to ".rc" and becomes "_rc", while "x/" leaves an empty component
// and is refused. The dot names are refused before the leading dot is replaced, or ".." would pass
// as "_.".
std::optional<std::string> SafeLocalFileName(std::string_view outsideName) {
  const std::size_t last = outsideName.find_last_of("/\\");
  std::string name(last == std::string_view::npos ? outsideName : outsideName.substr(last + 1));
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  if (HoldsControlCharacter(name)) return std::nullopt;
  if (name.front() == '.') name.front() = '_';
  return name;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

std::optional<std::string> FindFileIgnoreCase(const std::string& folder, std::string_view name) {
  std::string path = folder;
  bool any = false;
  std::size_t start = 0;
  // The last component sets start to size + 1, which ends the loop. Empty components are skipped,
  // so a leading separator still searches under folder and not from the root.
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view component = name.substr(start, end - start);
    start = end + 1;
    if (component.empty() || component == ".") continue;
    if (component == "..") return std::nullopt;
    // Each component is settled before the next is tried, with no going back: if both "Data" and
    // "data" exist, "DATA/x" searches "Data" alone.
    auto found = FindEntry(path, component);
    if (!found) return std::nullopt;
    path = std::move(*found);
    any = true;
  }
  if (!any) return std::nullopt;
  return path;
}

}  // namespace palvo::util

namespace palvo::util {

std::optional<std::string> ReceivedBinaryFileName(std::string_view id, std::string_view extension) {
  // A dot and at most this many letters or digits.
  constexpr std::size_t kMaxExtension = 8;
  // The limits include the dot: ".a" has size 2 and is the shortest accepted, and nine characters
  // in all is the longest.
  if (extension.size() < 2 || extension.size() > kMaxExtension + 1 || extension.front() != '.')
    return std::nullopt;
  for (char c : extension.substr(1)) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum) return std::nullopt;
  }
  std::optional<std::string> name = SafeLocalFileName(id);
  if (!name) return std::nullopt;
  return *name + std::string(extension);
}

}  // namespace palvo::util
