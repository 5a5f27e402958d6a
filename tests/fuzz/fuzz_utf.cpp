// Fuzz target for the UTF-8 and UTF-16 conversion (platform/utf).
//
// The bytes are read once as UTF-8 and once as UTF-16. Besides "no crash,
// no read past the end", it checks that what comes out is well formed, that
// converting it again changes nothing, and that well-formed input comes back
// unchanged.

#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "utf/Utf.h"

namespace {

using palvo::fuzz::Check;

bool WellFormed(std::u16string_view text) {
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A copy of exactly size bytes, so that ASan sees any read past the end.
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  const std::u16string wide = utf::Utf8ToUtf16(bytes);
  Check(WellFormed(wide), "UTF-8 gave ill-formed UTF-16");
  const std::string narrow = utf::Utf16ToUtf8(wide);
  Check(utf::Utf8ToUtf16(narrow) == wide, "the UTF-8 written back does not read the same");
  if (wide.find(char16_t(utf::kReplacement)) == std::u16string::npos)
    Check(narrow == bytes, "well-formed UTF-8 did not come back unchanged");

  std::u16string units(size / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  const std::string fromUnits = utf::Utf16ToUtf8(units);
  const std::u16string back = utf::Utf8ToUtf16(fromUnits);
  Check(WellFormed(back), "UTF-16 written as UTF-8 read back ill-formed");
  Check(back.size() <= units.size(), "UTF-16 grew through UTF-8");
  if (WellFormed(units)) Check(back == units, "well-formed UTF-16 did not come back unchanged");
  return 0;
}
