// Global hot keys: the key and modifier tables, the fake's rules, and the
// X11 grabs under an X server of the test's own: a key taken, a key held
// by another client refused, a pressed key reported.

#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <memory>
#include <sstream>

#include "GrabKeyClient.h"
#include "QtTestLoop.h"
#include "XSession.h"
#include "hotkeys/FakeGlobalHotKeys.h"
#include "hotkeys/GlobalHotKeys.h"

// The X platform keeps fontconfig's caches and a D-Bus connection of its
// own until the process ends. Not our leaks.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}

namespace palvo::hotkeys {
namespace {

TEST(HotKeyTables, KeysAndModifiersMapToX) {
  struct Case {
    Qt::Key key;
    uint32_t keysym;
  };
  const Case cases[] = {
      {Qt::Key_Z, 0x7a},       {Qt::Key_A, 0x61},     {Qt::Key_5, 0x35},      {Qt::Key_Space, 0x20},
      {Qt::Key_F1, 0xffbe},    {Qt::Key_F12, 0xffc9}, {Qt::Key_Home, 0xff50}, {Qt::Key_Delete, 0xffff},
      {Qt::Key_Print, 0xff61}, {Qt::Key_Shift, 0},    {Qt::Key_unknown, 0},   {Qt::Key_VolumeUp, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(KeySymOf(c.key), c.keysym) << std::hex << c.key;
  EXPECT_EQ(ModMaskOf(Qt::ControlModifier | Qt::AltModifier), 4 | 8);
  EXPECT_EQ(ModMaskOf(Qt::ShiftModifier | Qt::MetaModifier), 1 | 64);
  // The keypad flag is no X modifier.
  EXPECT_EQ(ModMaskOf(Qt::KeypadModifier), 0);
}

TEST(FakeHotKeys, TakenKeysFailAndPressesReachTheirId) {
  FakeGlobalHotKeys keys;
  const QKeyCombination pick(Qt::ControlModifier | Qt::AltModifier, Qt::Key_Z);
  const QKeyCombination snap(Qt::ControlModifier | Qt::AltModifier, Qt::Key_A);
  keys.taken << snap;
  QSignalSpy pressed(&keys, &GlobalHotKeys::Pressed);
  EXPECT_TRUE(keys.Register(1, pick));
  EXPECT_FALSE(keys.Register(2, snap));
  // One combination serves one id only.
  EXPECT_FALSE(keys.Register(3, pick));
  EXPECT_TRUE(keys.Press(pick));
  EXPECT_FALSE(keys.Press(snap));
  ASSERT_EQ(pressed.count(), 1);
  EXPECT_EQ(pressed.at(0).at(0).toInt(), 1);
  keys.UnregisterAll();
  EXPECT_FALSE(keys.Press(pick));
  keys.available = false;
  EXPECT_FALSE(keys.Register(1, pick));
}

// The X server for the whole program; at its end the application leaves
// the display before the server stops.
class XServer : public ::testing::Environment {
 public:
  void TearDown() override {
    delete QCoreApplication::instance();
    session.reset();
  }
  std::unique_ptr<palvotest::XSession> session;
};

class HotKeysX11 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static XServer* server = nullptr;
    if (server == nullptr) {
      server = new XServer;
      ::testing::AddGlobalTestEnvironment(server);
      server->session = std::make_unique<palvotest::XSession>(320, 240);
    }
    palvotest::XSession* session = server->session.get();
    ASSERT_TRUE(session->Ready()) << session->Error();
    s_session = session;
    setenv("DISPLAY", session->Display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    palvotest::EnsureQtApp();
  }
  static palvotest::XSession* s_session;
};
palvotest::XSession* HotKeysX11::s_session = nullptr;

TEST_F(HotKeysX11, GrabsAFreeKeyAndReportsItsPress) {
  const std::unique_ptr<GlobalHotKeys> keys = CreateGlobalHotKeys();
  ASSERT_TRUE(keys->Available());
  QSignalSpy pressed(keys.get(), &GlobalHotKeys::Pressed);
  ASSERT_TRUE(keys->Register(7, QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_Z)));
  // The same key with Num Lock on still reaches the program.
  for (const char* sequence : {"ctrl+alt+z", "Num_Lock ctrl+alt+z Num_Lock"}) {
    const qsizetype before = pressed.count();
    std::vector<std::string> args = {"key", "--delay", "30"};
    std::stringstream words(sequence);
    for (std::string word; words >> word;) args.push_back(word);
    ASSERT_TRUE(s_session->Xdotool(args));
    ASSERT_TRUE(palvotest::ProcessUntil([&] { return pressed.count() > before; })) << sequence;
    EXPECT_EQ(pressed.last().at(0).toInt(), 7);
  }
  // Released: another client may take it now.
  keys->Unregister(7);
  palvotest::GrabKeyClient other(0x7a, 4 | 8);
  EXPECT_TRUE(other.Grabbed()) << other.Answer().toStdString();
}

TEST_F(HotKeysX11, AKeyHeldByAnotherClientIsRefused) {
  palvotest::GrabKeyClient other(0x71, 4 | 8);  // ctrl+alt+q
  ASSERT_TRUE(other.Grabbed()) << other.Answer().toStdString();
  const std::unique_ptr<GlobalHotKeys> keys = CreateGlobalHotKeys();
  EXPECT_FALSE(keys->Register(1, QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_Q)));
  // Another combination of the same key is free.
  EXPECT_TRUE(keys->Register(1, QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Q)));
  // A key without an X keysym cannot be grabbed.
  EXPECT_FALSE(keys->Register(2, QKeyCombination(Qt::ControlModifier, Qt::Key_VolumeUp)));
}

}  // namespace
}  // namespace palvo::hotkeys
