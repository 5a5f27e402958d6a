#include "MailText.h"

#include <errno.h>
#include <iconv.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cstring>

#include "utf/Utf.h"

namespace quillet {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// glibc's name of the native UTF-16 that char16_t holds.
constexpr const char* kNativeUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The iconv name Quillet decodes a header's charset with; "" when it is not
// one of the sets mail to Palvo's users comes in. GB2312 and GBK labels are
// read as GB18030, their superset: senders often label GBK text GB2312.
std::string IconvNameOf(std::string_view charset) {
  // RFC 2231 lets a language follow the charset ("UTF-8*zh").
  charset = charset.substr(0, charset.find('*'));
  const std::string name = UpperAscii(charset);
  if (name == "GB2312" || name == "GBK" || name == "CP936" || name == "GB18030" || name == "EUC-CN")
    return "GB18030";
  static constexpr std::array<int, 15> kLatinSets = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16};
  for (int set : kLatinSets) {
    const std::string dashed = "ISO-8859-" + std::to_string(set);
    if (name == dashed || name == "ISO8859-" + std::to_string(set) ||
        name == "ISO_8859-" + std::to_string(set))
      return dashed;
  }
  if (name == "LATIN1") return "ISO-8859-1";
  return {};
}

void AppendAscii(std::string_view bytes, std::u16string& out) {
  for (unsigned char c : bytes) out.push_back(c < 0x80 ? static_cast<char16_t>(c) : kReplacement);
}

// Through glibc's converter; each byte it cannot read becomes U+FFFD.
bool AppendIconv(const std::string& iconvName, std::string_view bytes, std::u16string& out) {
  iconv_t cd = iconv_open(kNativeUtf16, iconvName.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string input(bytes);
  char* in = input.data();
  std::size_t inLeft = input.size();
  std::array<char16_t, 512> chunk;
  while (inLeft > 0) {
    char* outPtr = reinterpret_cast<char*>(chunk.data());
    std::size_t outLeft = sizeof(chunk);
    const std::size_t done = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    const int error = done == static_cast<std::size_t>(-1) ? errno : 0;
    out.append(chunk.data(), (sizeof(chunk) - outLeft) / sizeof(char16_t));
    if (error == E2BIG) continue;
    if (error == EILSEQ || error == EINVAL) {
      // A byte that starts no character, or a character cut off at the end.
      out.push_back(kReplacement);
      ++in;
      --inLeft;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      continue;
    }
    if (error != 0) break;
  }
  iconv_close(cd);
  return true;
}

}  // namespace

std::u16string FromUtf16(const char16_t* text) {
  return text != nullptr ? std::u16string(text) : std::u16string();
}

bool IsValidUtf16(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

bool AppendCharset(std::string_view charset, std::string_view bytes, std::u16string& out) {
  const std::string name = UpperAscii(charset.substr(0, charset.find('*')));
  if (name == "UTF-8" || name == "UTF8") {
    out += utf::Utf8ToUtf16(bytes);
    return true;
  }
  if (name == "US-ASCII" || name == "ASCII") {
    AppendAscii(bytes, out);
    return true;
  }
  const std::string iconvName = IconvNameOf(charset);
  return !iconvName.empty() && AppendIconv(iconvName, bytes, out);
}

void CleanDisplayText(std::u16string& text) {
  for (char16_t& c : text) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) c = u' ';
  }
  const std::size_t first = text.find_first_not_of(u' ');
  if (first == std::u16string::npos) {
    text.clear();
    return;
  }
  text.erase(text.find_last_not_of(u' ') + 1);
  text.erase(0, first);
}

}  // namespace quillet
