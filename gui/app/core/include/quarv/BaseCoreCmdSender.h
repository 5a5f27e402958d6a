#pragma once

// The command side of the GUI: every request of a form, frame or model
// object goes through a method of one of the twenty command senders
// (TCmdSenders), which turns GUI objects into the arguments of one facade
// export and calls its binding wrapper. A sender never waits: answers come
// back as bus events. Some methods add something: an XML argument built
// from GUI objects (often a difference document carrying only the changed
// fields), an argument the caller does not give, a history row in the user
// database (written after the call, nothing when no database is open), a
// local answer posted on the bus instead of a call, or the suppression of a
// repeated request.
//
// GUI thread only.

#include <cstdint>

#include "quarv/UIType.h"

namespace quarv {

class CmdSenderContext;

// Media types of the call history.
inline constexpr int kCallMediaAudio = 0;
inline constexpr int kCallMediaVideo = 1;

class TBaseCoreCmdSender {
 public:
  explicit TBaseCoreCmdSender(CmdSenderContext& app) : m_app(app) {}
  virtual ~TBaseCoreCmdSender() = default;
  TBaseCoreCmdSender(const TBaseCoreCmdSender&) = delete;
  TBaseCoreCmdSender& operator=(const TBaseCoreCmdSender&) = delete;

 protected:
  CmdSenderContext& App() const { return m_app; }

 private:
  CmdSenderContext& m_app;
};

}  // namespace quarv
