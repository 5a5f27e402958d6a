#pragma once

// What the command senders and the conference, sharing and drag state need
// of the application object: me, the server clock, the state objects, the
// canceled-print list, the user database and the GUI bus. The application
// object implements it (its Me and SendMsg serve ModelContext as well);
// tests give a small implementation of their own.
//
// GUI thread only.

#include <QStringList>
#include <cstdint>
#include <memory>

namespace quarv {

class TAppShareObject;
class TCmdSenders;
class TConfObject;
class TQMsg;
class TUser;
class TUserDB;

class CmdSenderContext {
 public:
  virtual ~CmdSenderContext() = default;

  // The current user; null before the first login.
  virtual TUser* Me() const = 0;
  // My user id; 0 before the first login.
  virtual int64_t MyUserID() const = 0;
  // The server clock in UTC Unix seconds; the time stamps of requests and
  // history rows come from it.
  virtual int64_t GetServerTimeUtc() const = 0;
  // The state of the conference the user is in.
  virtual TConfObject& Conf() = 0;
  // The application-sharing state (the local document-share whiteboard).
  virtual TAppShareObject& AppShare() = 0;
  // The twenty command senders (the conference object sends its layout).
  virtual TCmdSenders& CmdSenders() = 0;
  // Ids of whiteboards whose document printing the user canceled.
  virtual QStringList& GetCanceledPrintWBoards() = 0;
  // The user database; null before the first login or when it could not
  // be opened (history rows are then not written).
  virtual TUserDB* MyUserDB() const = 0;
  // Sends at once on the GUI bus; the message's Return. The caller keeps
  // the message.
  virtual int SendMsg(TQMsg& msg) = 0;
  // Queues a message on the GUI bus, which owns it from now on.
  virtual void PostMsg(std::unique_ptr<TQMsg> msg) = 0;
};

}  // namespace quarv
