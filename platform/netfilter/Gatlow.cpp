#include "netfilter/Gatlow.h"

#include "palvo/Log.h"

namespace gatlow {

namespace {

class PassThrough final : public INetFilter {
 public:
  void OnReceive(int event, const char* data, int length, Output& out) override {
    out.Deliver(event, data, length);
  }
};

}  // namespace

}  // namespace gatlow

INetFilter* CreateGatlow(int mode) {
  if (mode == kGatlowPassThrough) return new gatlow::PassThrough;
  PALVO_LOG(3, "gatlow: unknown filter mode %d", mode);
  return nullptr;
}
