#pragma once

// The X server of the whiteboard's X11 test program (Xvfb with openbox):
// started once, before the application, by the first suite that asks, and
// ended after the last test. The application keeps its display until the
// process ends, so every suite of the program shares this one.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <memory>

#include "QtTestLoop.h"
#include "XSession.h"
#include "quarv/QuarvPaths.h"

namespace quarv::wbtest {

class TWhiteboardXSessionEnd : public ::testing::Environment {
 public:
  explicit TWhiteboardXSessionEnd(std::unique_ptr<palvotest::XSession>& session) : m_session(session) {}
  void TearDown() override { m_session.reset(); }

 private:
  std::unique_ptr<palvotest::XSession>& m_session;
};

// Null (with the reason in error) when the server or its window manager
// did not start.
inline palvotest::XSession* WhiteboardXSession(std::string* error = nullptr) {
  static std::unique_ptr<palvotest::XSession> session;
  static std::string failure;
  static bool started = false;
  if (!started) {
    started = true;
    session = std::make_unique<palvotest::XSession>(1024, 768);
    if (!session->Ready() || !session->StartWindowManager()) {
      failure = session->Error();
      session.reset();
    } else {
      ::testing::AddGlobalTestEnvironment(new TWhiteboardXSessionEnd(session));
      setenv("DISPLAY", session->Display().c_str(), 1);
      setenv("QT_QPA_PLATFORM", "xcb", 1);
      palvotest::EnsureQtApp();
      // Every pointer move reaches its widget, as in the offscreen case
      // (the X platform turns compression on as it starts).
      QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
      static QTemporaryDir home;
      qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
      paths::SetShippedDataDir(qEnvironmentVariable("PALVO_BIN_DIR"));
    }
  }
  if (error != nullptr) *error = failure;
  return session.get();
}

}  // namespace quarv::wbtest
