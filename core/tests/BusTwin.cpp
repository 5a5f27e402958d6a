// A handler class of the same name as one in Bus_test.cpp, in an unnamed
// namespace of this file, with another layout: the two must stay two
// handlers once linked into one program.
#include <memory>

#include "BusFixture.h"

namespace hubrix::test {
namespace {

struct Twin {
  Recorder* rec;
  void On() { rec->Add("other file"); }
};

}  // namespace

std::shared_ptr<void> RegisterOtherFilesTwin(HubrixImpl& bus, int msgId, Recorder& rec) {
  auto twin = std::make_shared<Twin>(Twin{&rec});
  bus.Register(msgId, MakeHandler<&Twin::On>(), twin.get(), "other file's twin", kAnyPool);
  return twin;
}

}  // namespace hubrix::test
