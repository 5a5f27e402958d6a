// Fuzz target for Slidex's OOXML reader: the zip container, presProps.xml,
// presentation.xml and slide XML.
//
// The first byte picks what the rest is: 0 a whole zip file; 1, 2 or 3 the
// text of presProps.xml, presentation.xml or the first slide inside an
// otherwise plain three-slide presentation (a mutated zip rarely gets past
// its checksums, so the XML is fuzzed inside a good container too).

#include <cstdint>
#include <string>

#include "DocFixtures.h"
#include "FuzzCheck.h"
#include "PptxChecks.h"

using palvo::fuzz::Check;
namespace sx = palvo::slidex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string zip;
  if (data[0] % 4 == 0) {
    zip = rest;
  } else {
    static const char* const kParts[] = {"ppt/presProps.xml", "ppt/presentation.xml",
                                         "ppt/slides/slide1.xml"};
    auto parts = palvo::docfixtures::PptxParts({});
    for (auto& [name, text] : parts) {
      if (name == kParts[data[0] % 4 - 1]) text = rest;
    }
    zip = palvo::docfixtures::ZipBytes(parts);
  }
  const sx::PptxCheck check = sx::CheckPptxBytes(zip.data(), zip.size());
  Check(check.result == sx::kResultOk || check.result == sx::kResultUnreadable ||
            check.result == sx::kResultMedia || check.result == sx::kResultHidden ||
            check.result == sx::kResultLoop,
        "a result code of the checks");
  Check(check.slideCount >= 0 && check.slideCount <= sx::kMaxSlides + 1, "a slide count within the limit");
  return 0;
}
