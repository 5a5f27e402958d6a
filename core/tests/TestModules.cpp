// Small modules for the loader tests; one source, one module per definition.
//   Setrix     answers the configuration queries from "<base folder>/modules.txt":
//              one "controller=<name>" line per module, "log/level=<text>"
//   ModA, ModC register test::kAnswerA (A, answers 42) or test::kAnswerC (C, answers 43)
//   ModRefuse  registers test::kAnswerRefused, then refuses to start

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "BaseController.h"
#include "ModuleEntry.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"

namespace {

// One class serves the four modules: the macro defined for the build picks what RegisterMessages
// registers, and with none of the three named macros it becomes ModRefuse.
class TestController : public BaseController {
 public:
  bool RegisterMessages() override {
#if defined(CORE_TEST_MODULE_Setrix)
    m_core->Register(hubrix::msg::kGetPropertyCount, hubrix::MakeHandler<&TestController::GetPropertyCount>(),
                     this, "ClientConfig::GetPropertyCount", 0);
    m_core->Register(hubrix::msg::kGetProperty, hubrix::MakeHandler<&TestController::GetProperty>(), this,
                     "ClientConfig::GetProperty", 0);
    return true;
#elif defined(CORE_TEST_MODULE_ModA)
    m_core->Register(hubrix::msg::test::kAnswerA, hubrix::MakeHandler<&TestController::Answer42>(), this,
                     "ModA::Answer", 0);
    return true;
#elif defined(CORE_TEST_MODULE_ModC)
    m_core->Register(hubrix::msg::test::kAnswerC, hubrix::MakeHandler<&TestController::Answer43>(), this,
                     "ModC::Answer", 0);
    return true;
#else
    // Registered first, refused after, so that the loader has a handler to undo.
    m_core->Register(hubrix::msg::test::kAnswerRefused, hubrix::MakeHandler<&TestController::Answer42>(),
                     this, "ModRefuse::Answer", 0);
    return false;
#endif
  }

  int Answer42() { return 42; }
  int Answer43() { return 43; }

  // Reads the file afresh on each call and splits at the first '=', so "controller=ModA" gives
  // {"controller", "ModA"}. Lines without '=' are dropped and a missing file gives an empty list.
  // Order and duplicates are kept, because GetProperty finds a controller by its position.
  std::vector<std::pair<std::string, std::string>> Lines() {
    std::vector<std::pair<std::string, std::string>> out;
    std::ifstream in(m_core->GetBaseDir() + "modules.txt");
    std::string line;
    while (std::getline(in, line)) {
      auto eq = line.find('=');
      if (eq != std::string::npos) out.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    }
    return out;
  }

  int GetPropertyCount(const char* key) {
    if (!key || std::strcmp(key, "controllers/controller") != 0) return 0;
    int n = 0;
    // The comparison adds 1 or 0: two controller lines and one log/level line give 2.
    for (auto& [k, v] : Lines()) n += k == "controller";
    return n;
  }

  // key "controllers/controller|<i>" attribute "modulename", or "log/level" with no attribute.
  int GetProperty(const char* key, const char* attr, hubrix::Bytes buffer) {
    // Cleared before the lookup, so a property that is not found leaves an empty text and a found
    // one ends in a zero byte.
    std::memset(const_cast<std::uint8_t*>(buffer.data), 0, buffer.size);
    std::string k = key ? key : "";
    std::string value;
    bool found = false;
    int index = -1;
    if (k.rfind("controllers/controller|", 0) == 0 && attr && std::strcmp(attr, "modulename") == 0) {
      // "controllers/controller|1" gives 1. Other keys leave index at -1, which selects the plain
      // lookup below.
      index = std::stoi(k.substr(std::strlen("controllers/controller|")));
    }
    int i = 0;
    for (auto& [lk, lv] : Lines()) {
      // i++ runs only for controller lines, so i counts controllers and not lines: with ModA, a
      // log/level line and ModC, index 1 picks ModC.
      if (index >= 0 && lk == "controller" && i++ == index) value = lv, found = true;
      // When a key is repeated, its last line wins.
      if (index < 0 && !attr && lk == k) value = lv, found = true;
    }
    if (!found) return 0;
    // One byte stays zero as the terminator: a value of 10 characters in a buffer of 8 is cut to
    // 7.
    std::size_t n = std::min<std::size_t>(value.size(), static_cast<std::size_t>(buffer.size) - 1);
    std::memcpy(const_cast<std::uint8_t*>(buffer.data), value.data(), n);
    // The full length, not the copied one, so a result of 10 for a buffer of 8 tells the caller
    // that the text was cut. A found but empty value returns 0, the same as one not found.
    return static_cast<int>(value.size());
  }
};

}  // namespace

PALVO_MODULE_ENTRY(TestController)
