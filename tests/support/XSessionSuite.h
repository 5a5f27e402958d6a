#pragma once

// A test suite on an X server of its own with a window manager, for Qt on
// its xcb platform: the server starts with the suite and ends with it,
// after the application's X connection. One test thread.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdlib>
#include <memory>

#include "XSession.h"

namespace palvotest {

template <int kWidth, int kHeight>
class XSessionSuite : public ::testing::Test {
 protected:
  static XSession& Session() { return *SessionPtr(); }
  static void SetUpTestSuite() {
    SessionPtr() = std::make_unique<XSession>(kWidth, kHeight);
    ASSERT_TRUE(Session().Ready()) << Session().Error();
    ASSERT_TRUE(Session().StartWindowManager()) << Session().Error();
    setenv("DISPLAY", Session().Display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
  }
  static void TearDownTestSuite() {
    // The application's X connection goes before the server.
    delete qApp;
    SessionPtr().reset();
  }

 private:
  static std::unique_ptr<XSession>& SessionPtr() {
    static std::unique_ptr<XSession> session;
    return session;
  }
};

}  // namespace palvotest
