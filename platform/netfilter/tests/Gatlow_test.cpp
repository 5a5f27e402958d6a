#include "netfilter/Gatlow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct Collect : INetFilter::Output {
  std::vector<std::pair<int, std::string>> events;
  void Deliver(int event, const char* data, int length) override {
    events.emplace_back(event, std::string(data, static_cast<std::size_t>(length)));
  }
};

TEST(Gatlow, PassThroughHandsEveryEventOnUnchanged) {
  std::unique_ptr<INetFilter> filter(CreateGatlow(kGatlowPassThrough));
  ASSERT_NE(filter, nullptr);
  Collect out;
  const std::string binary("a\0b\xff", 4);
  filter->OnReceive(IO_EVENT_READ_OK, binary.data(), 4, out);
  filter->OnReceive(IO_EVENT_READ2_OK, "", 0, out);
  filter->OnReceive(IO_EVENT_READ_OK, "z", 1, out);
  ASSERT_EQ(out.events.size(), 3u);
  EXPECT_EQ(out.events[0], std::make_pair(int(IO_EVENT_READ_OK), binary));
  EXPECT_EQ(out.events[1], std::make_pair(int(IO_EVENT_READ2_OK), std::string()));
  EXPECT_EQ(out.events[2], std::make_pair(int(IO_EVENT_READ_OK), std::string("z")));
}

TEST(Gatlow, UnknownModeGivesNoFilter) { EXPECT_EQ(CreateGatlow(7), nullptr); }

}  // namespace
