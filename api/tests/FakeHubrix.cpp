// The recording core (FakeHubrix.h). Built twice: complete, and without
// Register2Message (FAKE_HUBRIX_NO_REGISTER) for the start-up failure tests.

#include "FakeHubrix.h"

#include <algorithm>
#include <cstring>

#include "hubrix/Hubrix.h"
#include "util/ParamXml.h"

using facadex::test::CoreAnswer;
using facadex::test::CoreCall;
using facadex::test::CoreRegistration;
using facadex::test::FakeHubrix;

// One core per loaded copy of the library, created at the first call. Its address stays the same,
// so the test and the exports share one record.
FakeHubrix* FakeHubrixInstance() {
  static FakeHubrix core;
  return &core;
}

int InitHubrix(const char* baseDir) { return FakeHubrixInstance()->Init(baseDir); }

void UninitHubrix() {}

int StopHubrix() {
  FakeHubrixInstance()->CountStop();
  return 1;
}

int SendCoreMessage(int msgId, const char* params) {
  // Recorded before the answer is fetched, so a send without a queued answer is kept too. It then
  // returns -1 and fills nothing.
  FakeHubrixInstance()->Record(
      CoreCall{false, msgId, params ? std::optional<std::string>(params) : std::nullopt, 0});
  CoreAnswer answer = FakeHubrixInstance()->NextAnswer();
  if (!answer.fill.empty()) {
    palvo::ParamXmlResult parsed = palvo::ParseParamXml(params, false);
    for (const hubrix::Arg& arg : parsed.args.items()) {
      // Skipping lengths of 0 or less keeps the subtraction below from wrapping to a huge size.
      if (arg.kind != hubrix::ItemKind::Bytes || arg.address == nullptr || arg.number <= 0) continue;
      // One byte is reserved for the terminating zero: "host" into 4 bytes copies "hos".
      const std::size_t n =
          std::min<std::size_t>(answer.fill.size(), static_cast<std::size_t>(arg.number) - 1);
      std::memcpy(arg.address, answer.fill.data(), n);
      static_cast<char*>(arg.address)[n] = '\0';
    }
  }
  return answer.result;
}

void PostCoreMessage(int msgId, const char* params, int postFilter) {
  FakeHubrixInstance()->Record(
      CoreCall{true, msgId, params ? std::optional<std::string>(params) : std::nullopt, postFilter});
}

#ifndef FAKE_HUBRIX_NO_REGISTER
void Register2Message(int msgId, hubrix::Handler handler, const char* name, void* context) {
  // The handler is only stored, never called. A null name is recorded as an empty one.
  FakeHubrixInstance()->Record(CoreRegistration{msgId, handler, name ? name : "", context});
}
#endif

void Unregister(int, hubrix::Handler, int, void*) {}
