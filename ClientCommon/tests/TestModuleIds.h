#pragma once

// Message ids shared by the test module and ModuleLoad_test.

namespace fundara_test {

inline constexpr int kPingMsg = 4242;
// Sent by the test module's OnUninitialize.
inline constexpr int kUninitializedNotice = 4243;

}  // namespace fundara_test
