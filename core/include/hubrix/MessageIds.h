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
// name fail to compile, and so do two names for one id (the check below).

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

// The ids in ascending order. Every unit that includes the catalogue runs the
// checks below, so they must stay cheap for the compiler: a heap sort once,
// then linear and binary searches, not a comparison of every pair.
struct SortedIds {
  int ids[kIdCount];
};
constexpr SortedIds SortIds() {
  SortedIds sorted{};
  for (int i = 0; i < kIdCount; ++i) sorted.ids[i] = kIds[i];
  int* a = sorted.ids;
  const auto siftDown = [a](int root, int end) {
    for (int child = 2 * root + 1; child < end; child = 2 * root + 1) {
      if (child + 1 < end && a[child] < a[child + 1]) ++child;
      if (a[root] >= a[child]) return;
      const int t = a[root];
      a[root] = a[child];
      a[child] = t;
      root = child;
    }
  };
  for (int i = kIdCount / 2 - 1; i >= 0; --i) siftDown(i, kIdCount);
  for (int end = kIdCount - 1; end > 0; --end) {
    const int t = a[0];
    a[0] = a[end];
    a[end] = t;
    siftDown(0, end);
  }
  return sorted;
}
inline constexpr SortedIds kSortedIds = SortIds();

// The smallest id that two rows name; 0 when every id has one row.
constexpr int FirstRepeatedId() {
  for (int i = 1; i < kIdCount; ++i)
    if (kSortedIds.ids[i] == kSortedIds.ids[i - 1]) return kSortedIds.ids[i];
  return 0;
}
static_assert(FirstRepeatedId() == 0, "two catalogue names for one message id");

constexpr bool Named(int id) {
  int low = 0;
  int high = kIdCount;
  while (low < high) {
    const int mid = low + (high - low) / 2;
    if (kSortedIds.ids[mid] < id)
      low = mid + 1;
    else
      high = mid;
  }
  return low < kIdCount && kSortedIds.ids[low] == id;
}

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
static_assert(IdOf("ImLogin") == msg::kImLogin && IdOf("OnImLogin") == msg::kOnImLogin && IdOf("kImLogin") == 0);

// The facade's sent requests are configuration queries named in Messages.def.
#define FACADEX_POST(...)
#define FACADEX_SEND(name, id, ...) \
  static_assert(Named(id), #name " sends an id the catalogue does not name");
#define FACADEX_SEND_EACH(name, id, id2, ...) \
  static_assert(Named(id) && Named(id2), #name " sends an id the catalogue does not name");
#define FACADEX_SEND_BUFFER(name, id, id2) \
  static_assert(Named(id) && (id2 == 0 || Named(id2)), #name " sends an id the catalogue does not name");
#include "hubrix/Requests.def"
#undef FACADEX_POST
#undef FACADEX_SEND
#undef FACADEX_SEND_EACH
#undef FACADEX_SEND_BUFFER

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
