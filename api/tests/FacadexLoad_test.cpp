// Start-up of the facade: copies of the library beside no core, beside a core
// that lacks an entry point, and beside the recording core, each loaded by
// path into a test process of its own.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "FakeHubrix.h"
#include "facadex/Facadex.h"

namespace facadex::test {
namespace {

// The exports of one copy of the facade, looked up by name.
class FacadeCopy {
 public:
  explicit FacadeCopy(const std::string& folder) {
    const char* dir = std::getenv("FACADEX_TEST_DIR");
    m_library = dlopen((std::string(dir ? dir : "") + "/" + folder + "/libFacadex.so").c_str(),
                       RTLD_NOW | RTLD_LOCAL);
  }
  bool Loaded() const { return m_library != nullptr; }

  template <typename Fn>
  Fn* Get(const char* name) const {
    return reinterpret_cast<Fn*>(dlsym(m_library, name));
  }

 private:
  void* m_library = nullptr;  // stays loaded: the core it loaded may hold threads
};

TEST(FacadexLoad, NoCoreBesideTheLibrary) {
  FacadeCopy facade("nocore");
  ASSERT_TRUE(facade.Loaded()) << dlerror();
  EXPECT_FALSE(facade.Get<decltype(InitializeFacadex)>("InitializeFacadex")("/tmp"));
  ImCallbacks im{};
  im.cbSize = sizeof(im);
  EXPECT_FALSE(facade.Get<decltype(ImRegisterCallbacks)>("ImRegisterCallbacks")(&im));
  // Requests and queries without a core are dropped, not crashes.
  facade.Get<decltype(ConfEnter)>("ConfEnter")(42);
  EXPECT_FALSE(facade.Get<decltype(ImGetHasModule)>("ImGetHasModule")(3));
  int port = 77;
  char address[16] = "unchanged";
  facade.Get<decltype(ImGetServerAddressAndPort)>("ImGetServerAddressAndPort")(address, sizeof(address),
                                                                               &port);
  EXPECT_EQ(port, 77);
  EXPECT_STREQ(address, "unchanged");
}

TEST(FacadexLoad, CoreWithoutRegister2MessageIsReleased) {
  FacadeCopy facade("badcore");
  ASSERT_TRUE(facade.Loaded()) << dlerror();
  EXPECT_FALSE(facade.Get<decltype(InitializeFacadex)>("InitializeFacadex")("/tmp"));
  // Nothing stays bound, so no registration is accepted.
  ChatCallbacks chat{};
  chat.cbSize = sizeof(chat);
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(facade.Get<decltype(ChatRegisterCallbacks)>("ChatRegisterCallbacks")(&chat));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "fnRegister2Message == NULL\n");
  facade.Get<decltype(ConfMute)>("ConfMute")();
}

TEST(FacadexLoad, BeforeAndAfterStartUp) {
  FacadeCopy facade("fake");
  ASSERT_TRUE(facade.Loaded()) << dlerror();
  // Before start-up: registrations refused, requests dropped, nothing to stop.
  ImCallbacks im{};
  im.cbSize = sizeof(im);
  EXPECT_FALSE(facade.Get<decltype(ImRegisterCallbacks)>("ImRegisterCallbacks")(&im));
  facade.Get<decltype(ImLogout)>("ImLogout")();
  EXPECT_TRUE(facade.Get<decltype(StopFacadex)>("StopFacadex")());

  // The recording core, loaded first so that its start-up answer can be set.
  const char* dir = std::getenv("FACADEX_TEST_DIR");
  void* core = dlopen((std::string(dir ? dir : "") + "/fake/libHubrix.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(core, nullptr) << dlerror();
  FakeHubrix* fake = reinterpret_cast<decltype(&FakeHubrixInstance)>(dlsym(core, "FakeHubrixInstance"))();
  fake->SetInitResult(3);

  auto initialize = facade.Get<decltype(InitializeFacadex)>("InitializeFacadex");
  // A failed core start-up is false, but the core stays bound. A null data
  // folder reaches the core as an empty text.
  EXPECT_FALSE(initialize(nullptr));
  EXPECT_EQ(fake->InitDir(), "");
  EXPECT_TRUE(fake->TakeCalls().empty());
  EXPECT_TRUE(facade.Get<decltype(ImRegisterCallbacks)>("ImRegisterCallbacks")(&im));
  // A second call starts nothing again.
  fake->SetInitResult(0);
  EXPECT_FALSE(initialize("/elsewhere"));
  EXPECT_EQ(fake->InitDir(), "");
  facade.Get<decltype(ImLogout)>("ImLogout")();
  ASSERT_EQ(fake->TakeCalls().size(), 1u);
  // The end of the process reaches the core once.
  EXPECT_TRUE(facade.Get<decltype(StopFacadex)>("StopFacadex")());
  EXPECT_EQ(fake->Stops(), 1);
}

}  // namespace
}  // namespace facadex::test
