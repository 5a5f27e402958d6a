#pragma once

// CGlobalController: what a controller module knows of the session. It keeps
// the login result, the server's media configuration and the gateway list,
// tells the module through three virtual hooks, and offers the lookups and
// posts that every module uses.
//
// Initialize subscribes three handlers on core pool 0:
//   102 (business 2, envelope type 2)   OnRecvMessageLogin
//   102 (business 2, envelope type 14)  OnRecvMessageGetMediaConfig
//   20001                               SignalDisConnect
// Only a successful answer to a login (not to a logout) is taken; it replaces
// the login data and the gateway list. A media configuration replaces the
// previous one whole. 20001 clears the login data and the envelope map.
// An object that is also a CMediaController has its login session ended
// before that data is cleared and begun once a login is stored (see
// MediaController.h): its channels never announce a cleared user.
//
// Threads: the handlers and the hooks run on pool 0. The data is guarded by
// m_dataMutex, so the getters and lookups may run on any thread; code of a
// derived class that reads the members directly off pool 0 takes that lock.
// No lock is held while a hook or a bus call runs. The envelope and media-id
// maps are Parlix's pool-0 bookkeeping: GetQuarvMessage's pointer is only for
// pool 0.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "HandlerTable.h"
#include "message.pb.h"

class CoreInterface;

namespace google::protobuf {
class Message;
}

class CGlobalController {
 public:
  // IO service types of the network library that a media address maps to.
  static constexpr int kIOServiceTCP = 1;
  static constexpr int kIOServiceUDX = 5;

  CGlobalController();
  virtual ~CGlobalController();
  CGlobalController(const CGlobalController&) = delete;
  CGlobalController& operator=(const CGlobalController&) = delete;

  // Start-up thread (the module's RegisterMessages), once.
  void Initialize(CoreInterface* core);
  // Removes the three handlers Initialize registered; an object that goes
  // while the core runs on calls it first. Not a pool-0 handler's business.
  void Uninitialize();

  // Pool 0: the bus handlers. Their results are not used.
  int OnRecvMessageLogin(const QuarvMessage* envelope);
  int OnRecvMessageGetMediaConfig(const QuarvMessage* envelope);
  int SignalDisConnect();

  // Any thread. The signalling server's IP (configuration "C2SProxy/ipv4")
  // and the port, and IO service type, of one address of the first
  // configuration entry of that media type: its first UDX address, else its
  // first TCP one. Without such an address every output stays as it was.
  void GetMediaServerAddr(int mediaType, std::string& ip, int& port);
  void GetMediaServerAddrAndType(int mediaType, std::string& ip, int& port, int& ioServiceType);

  // Any thread. The logged-in user's record from the IM module (message
  // 113), with nServerID set to ours; empty but for that without an answer.
  void RequestIMUserBaseMessage(MUserBaseMessage& user);

  // Pool 0 (Parlix). A copy of envelope under mediaId unless one is there.
  void AddQuarvMessage(const std::string& mediaId, const QuarvMessage& envelope);
  // The stored envelope, changeable in place, valid until it is deleted or
  // 20001 arrives; null when there is none.
  QuarvMessage* GetQuarvMessage(const std::string& mediaId);
  void DelQuarvMessage(const std::string& mediaId);
  // True when mediaId was new and now maps to userId.
  bool AddMediaID(const std::string& mediaId, int64_t userId);
  bool DelMediaID(const std::string& mediaId);
  bool HasMediaID(const std::string& mediaId);

  // Any thread: copies taken under the lock.
  bool IsLoggedIn() const;
  int64_t GetUserID() const;
  int32_t GetServerID() const;
  std::string GetAccount() const;
  int GetUEType() const;
  int GetAccountType() const;
  std::string GetUIID() const;
  std::vector<std::string> GetGatewayIPs() const;
  MGetMediaConfigMessage GetMediaConfig() const;

  // Pool 0 (the IM module's login request): the UE type and UI id it carries.
  void SetLoginRequest(int ueType, const std::string& uiid);

  // Pool 0 hooks, called after the data was stored; the defaults do nothing.
  // A class of the media runtime may declare the same virtuals, so that a
  // module deriving from both meets them with one override.
  virtual void onLoginSuccess() {}
  virtual void onSignalDisConnect() {}
  virtual void onGetMediaConfig() {}

 protected:
  // Guards every member below but m_pCore.
  mutable std::mutex m_dataMutex;
  int64_t m_nUserID = 0;
  int32_t m_nServerID = 0;
  std::string m_sAccount;
  int m_eUEType = 0;
  int m_eAccountType = 0;
  std::string m_sUIID;
  std::map<std::string, QuarvMessage> m_mapQuarvMessage;
  std::map<std::string, int64_t> m_mapMediaID;
  MGetMediaConfigMessage m_MediaConfig;
  bool m_bLoggedIn = false;
  std::vector<std::string> m_vecGatewayIP;

  // Borrowed; set by Initialize before any handler can run.
  CoreInterface* m_pCore = nullptr;

 private:
  // The three handlers above.
  Fundara::HandlerTable m_globalHandlers;

  // The signalling server's IP as the configuration module holds it.
  std::string QueryServerIP();
  // Port and IO service type of the chosen address; false without one.
  bool ChooseMediaAddress(int mediaType, int& port, int& ioServiceType) const;
};

// Serializes a complete message and posts it as 101 (to the signalling
// module). An incomplete one is logged and not sent.
void PostQuarvMessage(const google::protobuf::Message& message, CoreInterface* core);
// Posts bytes that already hold one serialized envelope as 101.
void PostQuarvMessageData(CoreInterface* core, const std::string& bytes);
// Serializes a complete message and posts it as 108 (the IM media channel).
void PostIMMediaData(const google::protobuf::Message& message, CoreInterface* core);
// Asks the IM module synchronously (103) for a contact's status; without an
// answer status and found stay as they were.
void GetContacterStatus(CoreInterface* core, int64_t userId, std::string& status, bool& found);
