// The message catalogue's consistency checks, compiled once: a catalogue that
// names one id twice, or a facade request that sends an id the catalogue does
// not name, fails the core's build.
#include "hubrix/MessageIds.h"

namespace hubrix::catalogue {
namespace {

// The ids in ascending order: a heap sort once, then linear and binary
// searches, not a comparison of every pair.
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
constexpr SortedIds kSortedIds = SortIds();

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

static_assert(IdOf("ImLogin") == msg::kImLogin && IdOf("OnImLogin") == msg::kOnImLogin &&
              IdOf("kImLogin") == 0);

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

}  // namespace
}  // namespace hubrix::catalogue
