// The pending channel messages: bounded per conference, nothing for
// conference 0, taken out in arrival order.
#include "ConfPendingStore.h"

#include <gtest/gtest.h>

namespace {

using moterra::ConfPendingStore;

MConfTransMessage Numbered(int n) {
  MConfTransMessage message;
  message.set_econftype(CONFMSGTYPE_DESC);
  message.set_ngroupid(42);
  message.mutable_mconfdescmsg()->set_nlayout(n);
  return message;
}

TEST(ConfPendingStore, BoundedPerConferenceOldestDroppedNothingForConferenceZero) {
  ConfPendingStore store;
  EXPECT_FALSE(store.Add(0, Numbered(1)));
  EXPECT_EQ(store.Count(0), 0u);

  const int count = static_cast<int>(ConfPendingStore::kMaxPerConference) + 1;
  for (int n = 1; n <= count; ++n) EXPECT_TRUE(store.Add(42, Numbered(n)));
  EXPECT_TRUE(store.Add(43, Numbered(1000)));
  EXPECT_EQ(store.Count(42), ConfPendingStore::kMaxPerConference);

  // The first one went to make room; the others come out in order.
  const std::vector<MConfTransMessage> taken = store.Take(42);
  ASSERT_EQ(taken.size(), ConfPendingStore::kMaxPerConference);
  for (std::size_t i = 0; i < taken.size(); ++i)
    EXPECT_EQ(taken[i].mconfdescmsg().nlayout(), static_cast<int>(i) + 2);
  EXPECT_EQ(store.Count(42), 0u);
  EXPECT_TRUE(store.Take(42).empty());

  // Another conference's messages are its own.
  EXPECT_EQ(store.Count(43), 1u);
  store.Drop(43);
  EXPECT_EQ(store.Count(43), 0u);
  store.Add(44, Numbered(1));
  store.Clear();
  EXPECT_EQ(store.Count(44), 0u);
}

}  // namespace
