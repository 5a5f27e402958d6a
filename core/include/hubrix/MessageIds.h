#pragma once

// The message catalogue: every bus message id of the system, once, with its
// name, and the numbered pools.
//
//   100-199       messages between modules
//   10001-11699   requests from the GUI through the facade (blocks of 100 by
//                 feature; 11201-11223 are the synchronous configuration queries)
//   20001-21899   events to the GUI (blocks of 100 by feature)
//
// The rows live in three tables beside this header (AllMessages.def walks
// all three for the definitions below):
//   Messages.def   messages between modules, configuration queries, the
//                  GUI-range ids that no facade export or callback slot
//                  carries, and the tests' own ids (hubrix::msg::test)
//   Requests.def   the GUI requests: the facade's exports with the kinds of
//                  their parameters; a posted one is named k<export>
//   Callbacks.def  the GUI events: the facade's callback slots with the kinds
//                  of their parameters; each is named k<name> of its row
// Every module, the facade, palvo-driver and the tests use these names; none
// defines an id of its own. A new message is a new row. Two rows with one
// name fail to compile, and so do two names for one id (core/MessageCatalogue.cpp).

#include <string_view>

namespace hubrix {

namespace pool {
inline constexpr int kCore = 0;        // every module handler and every GUI request
inline constexpr int kGui = 1;         // every GUI callback
inline constexpr int kAudioLevel = 9;  // microphone and speaker level reports
inline constexpr int kVideoRate = 10;  // video bit-rate reports
inline constexpr int kNat = 11;        // NAT address requests and results
inline constexpr int kTimer = 20;      // timer ticks (or the next free index)
}  // namespace pool

namespace msg {

#define HUBRIX_ROW(name, id) inline constexpr int k##name = id;
#define HUBRIX_TEST_ROW(name, id)
#include "hubrix/AllMessages.def"
#undef HUBRIX_ROW
#undef HUBRIX_TEST_ROW

// Ids that only tests send and handle.
namespace test {
#define HUBRIX_ROW(name, id)
#define HUBRIX_TEST_ROW(name, id) inline constexpr int k##name = id;
#include "hubrix/AllMessages.def"
#undef HUBRIX_ROW
#undef HUBRIX_TEST_ROW
}  // namespace test

}  // namespace msg

namespace catalogue {

// Every id that a row names, in row order.
inline constexpr int kIds[] = {
#define HUBRIX_ROW(name, id) id,
#define HUBRIX_TEST_ROW(name, id) id,
#include "hubrix/AllMessages.def"
#undef HUBRIX_ROW
#undef HUBRIX_TEST_ROW
};

inline constexpr int kIdCount = static_cast<int>(sizeof(kIds) / sizeof(kIds[0]));

// The id of a product message by its name without the "k" ("ImLogin"); 0 for
// a name the catalogue does not hold. Test tools read names with it.
constexpr int IdOf(std::string_view name) {
  struct Row {
    std::string_view name;
    int id;
  };
  constexpr Row kRows[] = {
#define HUBRIX_ROW(name, id) {#name, id},
#define HUBRIX_TEST_ROW(name, id)
#include "hubrix/AllMessages.def"
#undef HUBRIX_ROW
#undef HUBRIX_TEST_ROW
  };
  for (const Row& row : kRows)
    if (row.name == name) return row.id;
  return 0;
}

// The checks that no id has two rows and that the facade sends only named
// ids run once, in the core's build (core/MessageCatalogue.cpp), not in every
// unit that includes this header.

}  // namespace catalogue

// Whether a message's parameter text carries a password (its trace line is masked).
constexpr bool CarriesPassword(int id) {
  switch (id) {
    case msg::kUseProxy:
    case msg::kSipAccount:
    case msg::kTestProxyConnect:
    case msg::kImLogin:
    case msg::kImRegisterPhoneUser:
    case msg::kImUpdateUserPwd:
    case msg::kSetProperty:
    case msg::kSetProxyHttpPwd:
    case msg::kEmailStartDetect:
    case msg::kEmailTestConnect:
      return true;
    default:
      return false;
  }
}

// The two level reports come many times a second and are never traced.
constexpr bool IsUntraced(int id) {
  return id == msg::kOnAudioMicCurrentLevel || id == msg::kOnAudioSpeakerCurrentLevel;
}

}  // namespace hubrix
