/*
 * Holds free helpers for numbers, text encodings, URLs, times and files. Integer parsing goes
 * through ParseSigned, the encoding conversions go through UTF-16 and end at the first NUL, and
 * both URL encoders share PercentEncode with different sets of kept characters. The file helpers
 * take UTF-8 paths and report failure by their return value. Nothing here has to be called in a
 * set order, and the one lasting object is the C locale that StringToDouble creates on first use.
 */
#include "util/Utility.h"

#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#include <uuid/uuid.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <locale>
#include <sstream>
#include <vector>

#include "utf/Utf.h"

namespace {

bool IsCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The sscanf "%d" reading, with saturation in place of the C library's
// undefined result on overflow.
template <typename T>
T ParseSigned(std::string_view text) {
  // Reads optional white space, one sign and then digits, and ignores what follows: " -12x" gives
  // -12, while "- 5" and "abc" give 0 because no digit comes next.
  std::size_t i = 0;
  while (i < text.size() && IsCSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const std::size_t start = i;
  uint64_t magnitude = 0;
  bool overflow = false;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
    // Tests before multiplying, so magnitude never wraps. Once overflow is set it stays set, and
    // the remaining digits are merely skipped.
    if (magnitude > (std::numeric_limits<uint64_t>::max() - digit) / 10) {
      overflow = true;
    } else {
      magnitude = magnitude * 10 + digit;
    }
  }
  if (i == start) return 0;
  const uint64_t max = static_cast<uint64_t>(std::numeric_limits<T>::max());
  if (negative) {
    // The smallest value has a magnitude one above max. For 32 bits, "-2147483648" gives
    // 2147483648 > 2147483647 and so returns min, which is the right value, and the negation below
    // never overflows.
    if (overflow || magnitude > max) return std::numeric_limits<T>::min();
    return static_cast<T>(-static_cast<T>(magnitude));
  }
  if (overflow || magnitude > max) return std::numeric_limits<T>::max();
  return static_cast<T>(magnitude);
}

// Keeps the text up to the first NUL, as a reader of C strings would see it. Works for both 8-bit
// and 16-bit strings.
template <typename String>
String CutAtNul(String text) {
  const auto nul = text.find(typename String::value_type(0));
  if (nul != String::npos) text.resize(nul);
  return text;
}

std::string PercentEncode(std::string_view text, bool (*keep)(unsigned char)) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // The cast matters: a negative char would give a wrong index in the shifts below. Byte E9
    // becomes "%E9".
    const auto byte = static_cast<unsigned char>(c);
    if (keep(byte)) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  return out;
}

bool IsAlnum(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Only text is folded, so prefix must be given in lower case.
bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// Deletes everything inside the open folder dirFd (taken over and closed).
// Names are read first so that deleting does not disturb the listing.
void DeleteFolderContents(int dirFd) {
  // On success the stream owns dirFd and closedir closes it; on failure it is still ours and must
  // be closed by hand.
  DIR* dir = fdopendir(dirFd);
  if (dir == nullptr) {
    close(dirFd);
    return;
  }
  std::vector<std::pair<std::string, unsigned char>> entries;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    entries.emplace_back(std::string(name), entry->d_type);
  }
  // This descriptor belongs to dir, so the stream stays open until all entries are dealt with.
  // Deleting relative to it keeps working even if the folder's path changes meanwhile.
  const int fd = dirfd(dir);
  for (const auto& [name, type] : entries) {
    bool isFolder = type == DT_DIR;
    if (type == DT_UNKNOWN) {
      struct stat st {};
      // Some file systems do not report the entry type. The entry is then examined without
      // following links, so a link to a folder is removed as a link.
      isFolder = fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
    }
    if (!isFolder) {
      // A symbolic link goes as a link; its target is never touched.
      unlinkat(fd, name.c_str(), 0);
      continue;
    }
    // O_NOFOLLOW: an entry swapped for a link since the listing is not entered.
    const int child = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // Each level of nesting holds one more descriptor open. Errors are not reported here: whatever
    // stays behind makes the removal of its parent fail, up to the rmdir in DeleteDirectoryTree.
    if (child >= 0) DeleteFolderContents(child);
    unlinkat(fd, name.c_str(), AT_REMOVEDIR);
  }
  closedir(dir);
}

}  // namespace

std::string CreateUUIDString() {
  uuid_t uuid;
  uuid_generate_random(uuid);
  // A UUID is 36 characters of text plus the closing NUL.
  char text[37] = {};
  uuid_unparse_lower(uuid, text);
  return text;
}

std::string IntToString(int value) { return std::to_string(value); }

std::string Int64ToString(int64_t value) { return std::to_string(value); }

// Uses the stream's default precision of six significant digits, so 1234567.0 becomes
// "1.23457e+06". The classic locale fixes the decimal point and leaves out digit grouping.
std::string DoubleToString(double value) {
  std::ostringstream stream;
  stream.imbue(std::locale::classic());
  stream << value;
  return stream.str();
}

int StringToInt(std::string_view text) { return ParseSigned<int>(text); }

int32_t StringToLong(std::string_view text) { return ParseSigned<int32_t>(text); }

int64_t StringToInt64(std::string_view text) { return ParseSigned<int64_t>(text); }

double StringToDouble(std::string_view text) {
  // The GUI sets the process locale from the environment; a decimal comma
  // there must not change how protocol numbers read.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  // strtod_l needs a closing NUL, which a string_view does not promise.
  const std::string copy(text);
  return strtod_l(copy.c_str(), nullptr, cLocale);
}

// Reads hexadecimal digits with or without "0x"; text without any gives a null pointer. The result
// is just an address, and nothing here shows that it still points to a live object.
void* StringToPointer(std::string_view text) {
  const std::string copy(text);
  const unsigned long long value = std::strtoull(copy.c_str(), nullptr, 16);
  return reinterpret_cast<void*>(static_cast<uintptr_t>(value));
}

namespace palvo::util {

std::string FormatTimeText(std::time_t when) {
  std::tm local{};
  // localtime_r fills the caller's own struct, so threads do not share a result buffer. A time
  // that cannot be converted gives an empty string.
  if (localtime_r(&when, &local) == nullptr) return {};
  char text[32] = {};
  std::snprintf(text, sizeof(text), "%d%02d%02d %02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min);
  return text;
}

}  // namespace palvo::util

std::string GetCurrentTimeText() { return palvo::util::FormatTimeText(std::time(nullptr)); }

// Reads local time from twelve digits in a row: "202403051407" is 5 March 2024, 14:07. Shorter
// text gives "-1", and anything after the twelfth character is ignored.
std::string TimeTextToSecondsText(std::string_view text) {
  if (text.size() < 12) return "-1";
  const auto field = [&](std::size_t pos, std::size_t len) {
    return std::atoi(std::string(text.substr(pos, len)).c_str());
  };
  std::tm local{};
  // tm counts years from 1900 and months from 0, hence the two subtractions.
  local.tm_year = field(0, 4) - 1900;
  local.tm_mon = field(4, 2) - 1;
  local.tm_mday = field(6, 2);
  local.tm_hour = field(8, 2);
  local.tm_min = field(10, 2);
  local.tm_sec = 0;
  // A negative value lets mktime work out whether daylight saving time applies on that date.
  local.tm_isdst = -1;
  const std::time_t seconds = std::mktime(&local);
  return std::to_string(static_cast<int64_t>(seconds));
}

std::string WideToUtf8(std::u16string_view text) { return CutAtNul(utf::Utf16ToUtf8(text)); }

std::u16string Utf8ToWide(std::string_view text) { return CutAtNul(utf::Utf8ToUtf16(text)); }

// The system code page is UTF-8.
std::string WideToAnsi(std::u16string_view text) { return WideToUtf8(text); }
std::u16string AnsiToWide(std::string_view text) { return Utf8ToWide(text); }
// The trip through UTF-16 and back is not a plain copy: the text is cut at the first NUL on the
// way.
std::string AnsiToUtf8(std::string_view text) { return WideToUtf8(AnsiToWide(text)); }
std::string Utf8ToAnsi(std::string_view text) { return WideToAnsi(Utf8ToWide(text)); }

namespace {
// Code points that no XML text may hold although UTF-8 can carry them.
bool IsXmlNonCharacter(char32_t cp) { return cp == 0xFFFE || cp == 0xFFFF; }
}  // namespace

bool IsValidUtf8(std::string_view text) {
  static constexpr std::string_view kEncodedReplacement = "\xEF\xBF\xBD";
  std::size_t i = 0;
  while (i < text.size()) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    const char32_t cp = utf::DecodeUtf8(text, i);
    // The decoder returns the replacement character for malformed input, but that character may
    // also stand in the text legitimately. Comparing the consumed bytes with EF BF BD tells the
    // two apart.
    if (cp == utf::kReplacement && text.substr(start, i - start) != kEncodedReplacement) return false;
    if (IsXmlNonCharacter(cp)) return false;
  }
  return true;
}

// Goes over the text once, relying on DecodeUtf8 to move i forward. Malformed input and the two
// XML non-characters come out as the replacement character, which takes three bytes, so the result
// can be longer than the input.
std::string RepairUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  std::size_t i = 0;
  while (i < text.size()) {
    const char32_t cp = utf::DecodeUtf8(text, i);
    utf::AppendUtf8(out, IsXmlNonCharacter(cp) ? utf::kReplacement : cp);
  }
  return out;
}

// Meant for a whole URL, so delimiters stay: "a b&c" becomes "a%20b&c". "%" is not kept, so text
// that is already encoded gets encoded again and "%20" turns into "%2520".
std::string UrlEncode(std::string_view text) {
  return PercentEncode(text, [](unsigned char c) {
    return IsAlnum(c) ||
           std::string_view("$-_.+!*'(),&/:;=?@").find(static_cast<char>(c)) != std::string_view::npos;
  });
}

// Meant for a single value inside a URL, so delimiters are encoded as well: "a b&c" becomes
// "a%20b%26c".
std::string UrlEncodeComponent(std::string_view text) {
  return PercentEncode(
      text, [](unsigned char c) { return IsAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~'; });
}

void SplitUrlHostPort(std::string_view url, std::string& host, int& port) {
  const std::size_t slashes = url.find("//");
  const std::size_t start = slashes == std::string_view::npos ? 0 : slashes + 2;
  // Position 6 means that "//" directly follows the six characters of "https:". Any other scheme,
  // or none, gets port 80 by default.
  const bool https = slashes != std::string_view::npos && slashes == 6 && StartsWithIgnoreCase(url, "https:");
  // The authority ends at the path, the query or the fragment.
  const std::size_t end = url.find_first_of("/?#", start);
  const std::string_view authority =
      url.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
  const std::size_t colon = authority.find(':');
  if (colon == std::string_view::npos) {
    host = std::string(authority);
    port = https ? 443 : 80;
    return;
  }
  host = std::string(authority.substr(0, colon));
  // A colon always overrides the default port: "host:8080/x" gives 8080, and "host:" gives 0
  // because no digit follows.
  port = ParseSigned<int>(authority.substr(colon + 1));
}

// Cuts five characters from the front and six from the end, the lengths of a tag pair such as
// "<xml>" and "</xml>", without checking what they are. "<xml>a</xml>" has 12 characters, so one
// is left: "a".
std::string StripXmlRoot(std::string_view text) {
  if (text.size() < 11) return {};
  return std::string(text.substr(5, text.size() - 11));
}

std::string GetFileNameFromPath(std::string_view path) {
  const std::size_t last = path.find_last_of("/\\");
  return std::string(last == std::string_view::npos ? path : path.substr(last + 1));
}

int64_t GetFileSize64(const std::u16string& path) { return GetFileSize64(WideToUtf8(path)); }

// Gives -1 for an empty path or a failed stat, so an empty file, with size 0, can be told apart.
// Symbolic links are followed.
int64_t GetFileSize64(const std::string& path) {
  struct stat st {};
  if (path.empty() || stat(path.c_str(), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

std::string GetTempDirectory() {
  const char* tmp = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset, which also guarantees that folder.back() below has a
  // character to read.
  std::string folder = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  if (folder.back() != '/') folder += '/';
  return folder;
}

bool CreateDirectories(const std::string& path) {
  if (path.empty()) return false;
  std::string buffer = path;
  // The added separator makes the loop treat the last component like the others.
  if (!IsSeparator(buffer.back())) buffer += '/';
  // Position 0 is never a separator, so "/a" makes no folder for "".
  for (std::size_t i = 1; i < buffer.size(); ++i) {
    if (!IsSeparator(buffer[i])) continue;
    const std::string prefix = buffer.substr(0, i);
    // EEXIST: another thread or process made it in between.
    if (access(prefix.c_str(), F_OK) != 0 && mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST)
      return false;
    // Turns a backslash into a slash for the longer prefixes still to come: "a\b" makes "a" and
    // then "a/b".
    buffer[i] = '/';
  }
  return true;
}

int DeleteDirectoryTree(const std::string& path) {
  if (path.empty()) return -1;
  std::string folder = path;
  for (char& c : folder) {
    if (c == '\\') c = '/';
  }
  // A trailing slash would make the kernel follow a link named by the path.
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  DeleteFolderContents(fd);
  // rmdir removes only an empty folder, so its result also shows whether anything inside could not
  // be deleted.
  return rmdir(folder.c_str()) == 0 ? 0 : -1;
}

bool DeleteFileUtf8(const std::string& path) { return !path.empty() && unlink(path.c_str()) == 0; }

bool RenameFileUtf8(const std::string& oldPath, const std::string& newPath) {
  if (oldPath.empty() || newPath.empty()) return false;
  // The kernel does the check for an existing target and the rename as one step. Only the two
  // errors that mean the flag is not supported lead to the fallback; others, such as an existing
  // target, return false at once.
  if (renameat2(AT_FDCWD, oldPath.c_str(), AT_FDCWD, newPath.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without RENAME_NOREPLACE: check, then rename.
  struct stat st {};
  if (lstat(newPath.c_str(), &st) == 0) return false;
  return std::rename(oldPath.c_str(), newPath.c_str()) == 0;
}
