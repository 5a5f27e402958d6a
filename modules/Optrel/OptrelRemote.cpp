// Video connections and the receiving half: opening, sharing, reopening and
// closing the connections of media ids (122, 123, 126 and the media
// controller's hooks), remote devices shown in views (133 and 134 for
// another user's device) and the views waiting for their connection, the
// receive path from a video packet to the engine's remote playout, the
// control messages (key-frame requests, the application-sharing view's
// control data, another member's capture setting), snapshots and render
// types.
//
// Received data are outside input: a packet or control message that does
// not read whole is dropped, and repeated drops are logged at a limited
// rate. Control data (10539, 20526) carry the sharing view's input,
// keystrokes included: log lines name their kind and length, never their
// content.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <thread>

#include "CMediaSampleEx.h"
#include "Optrel.h"
#include "OptrelLog.h"
#include "P2PProxy.h"
#include "ProtoUtil.h"
#include "base/Assert.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "mediamessage.pb.h"
#include "palvo/Log.h"
#include "util/ParamXml.h"
#include "vidsurface/VidSurface.h"
#include "xml/BufferParser.h"

namespace msg = hubrix::msg;
using optrel::VideoTask;
using optrel::ViewId;

namespace optrel {

// Reads the number before the first colon: "1001:cam" gives 1001. Without a colon, with no digits
// before it or with a number too large for 64 bits the answer is 0, which callers take as "no
// owner".
std::int64_t OwnerOf(const std::string& id) {
  const std::size_t colon = id.find(':');
  if (colon == std::string::npos) return 0;
  std::int64_t owner = 0;
  const auto [end, error] = std::from_chars(id.data(), id.data() + colon, owner);
  return error == std::errc() ? owner : 0;
}

// Appends the user after a '#': device "1001:cam" and user 2002 give "1001:cam#2002". An id over
// kMaxMediaIdLength is cut at its end.
std::string MakeMediaId(const std::string& deviceId, std::int64_t userId) {
  std::string id = deviceId + "#" + std::to_string(userId);
  if (id.size() > kMaxMediaIdLength) id.resize(kMaxMediaIdLength);
  return id;
}

// The receiver is the owner written in the id itself, so an id without an owner gives a message
// addressed to user 0; RequestKeyFrameFrom turns such ids away first.
std::string KeyFrameRequest(const std::string& id) {
  MVideoCtrlMessage control;
  control.set_ectrltype(EVIDEOCTRLTYPE_APPLY_I_FRAME);
  control.set_smediaid(id);
  control.set_ndstuserid(OwnerOf(id));
  return palvo::proto::SerializePartial(control);
}

// The data travel in the same field that carries a PTZ command; the control type tells OnCtrlMsg
// which of the two it holds.
std::string ControlDataMessage(const std::string& deviceId, const std::string& data) {
  MVideoCtrlMessage control;
  control.set_ectrltype(EVIDEOCTRLTYPE_VIDEO_CTRLMSG);
  control.set_smediaid(deviceId);
  control.set_ndstuserid(OwnerOf(deviceId));
  control.set_sptzxml(data);
  return palvo::proto::SerializePartial(control);
}

namespace {

// A decimal attribute within [low, high]; false when it is not one.
bool ReadBounded(const judo::Element& root, const char* name, int low, int high, int& value) {
  // An absent attribute is no error: value keeps what the caller put there.
  const std::string* text = root.FindAttrib(name);
  if (!text) return true;
  int read = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), read);
  // The whole text must be the number. "640px" fails because reading stops before its end, empty
  // text because there is no digit, and a number too large for int through the error code.
  if (error != std::errc() || end != text->data() + text->size() || read < low || read > high) return false;
  value = read;
  return true;
}

}  // namespace

// The caller fills setting with defaults first; attributes that are present overwrite them. After
// a false answer setting may be half changed (w="640" h="0" leaves the new width in it), so it
// must then be discarded.
bool ReadRemoteVideoSetting(const char* xml, RemoteVideoSetting& setting, std::string& error) {
  std::unique_ptr<judo::Element> root;
  try {
    root = BufferParser::Parse(xml);
  } catch (const judo::ElementStream::exception::IncompleteParse&) {
    error = "IncompleteParse";
    return false;
  } catch (const judo::ElementStream::exception::ParserError& parse) {
    error = parse.message + " " + std::to_string(parse.code);
    return false;
  }
  if (!ReadBounded(*root, "w", 1, kMaxRemoteSide, setting.width) ||
      !ReadBounded(*root, "h", 1, kMaxRemoteSide, setting.height) ||
      !ReadBounded(*root, "fps", 1, kMaxRemoteFrameRate, setting.frameRate) ||
      !ReadBounded(*root, "bps", 1, kMaxRemoteBitRate, setting.bitRate)) {
    error = "a value out of range";
    return false;
  }
  return true;
}

// Writes beside the target and renames at the end, so path holds either its former content or the
// complete new one. The .part file must be in the same directory for the rename to replace the
// target in one step.
bool WriteWholeFile(const std::string& path, const unsigned char* data, int length) {
  const std::string part = path + ".part";
  const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = true;
  // A write may take less than asked. With 1000 bytes and a first write of 600, done becomes 600
  // and the next round writes the remaining 400.
  for (int done = 0; ok && done < length;) {
    const ssize_t wrote = ::write(fd, data + done, static_cast<std::size_t>(length - done));
    if (wrote < 0 && errno == EINTR) continue;
    // Zero bytes written counts as a failure; otherwise the loop would turn without getting
    // further.
    ok = wrote > 0;
    if (ok) done += static_cast<int>(wrote);
  }
  // The data go to the disk before the rename, so that a crash does not leave the final name on a
  // file whose content was not stored yet.
  ok = ok && ::fsync(fd) == 0;
  // close stands first in the expression so that the descriptor is closed after a failed write as
  // well.
  ok = ::close(fd) == 0 && ok;
  ok = ok && std::rename(part.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(part.c_str());
  return ok;
}

}  // namespace optrel

namespace {

// Lines about dropped input are written at most this often.
constexpr auto kDropLogInterval = std::chrono::seconds(10);
// The key-frame interval after a requested key frame: a screen capture's,
// and every other device's.
constexpr int kScreenKeyFrameInterval = 40;
constexpr int kKeyFrameInterval = 60;
// A remote snapshot is tried again once after this long.
constexpr auto kSnapshotRetry = std::chrono::milliseconds(1);

// One limiter serves every kind of drop, so the count of suppressed lines printed with one kind
// can include others. The static is built on first use, which the language makes safe between
// threads.
palvo::util::RateLimitedLog& DropLog() {
  static palvo::util::RateLimitedLog log(kDropLogInterval);
  return log;
}

void LogDrop(const char* what, int length) {
  int suppressed = 0;
  if (DropLog().Allow(suppressed))
    PALVO_LOG_ERROR("COptrel: %s of %d bytes dropped (%d more since the last line)", what, length,
                    suppressed);
}

}  // namespace

// ---- Connections ----

int COptrel::CreateVideoChannel(const char* mediaId, CONNECTIONINFO* info) {
  // The record is ours whatever happens.
  std::unique_ptr<CONNECTIONINFO> record(info);
  const std::string id = mediaId ? mediaId : "";
  PALVO_LOG_DETAIL("COptrel::CreateVideoChannel szMediaID = %s", id.c_str());
  // The answer is 0 here as well; a request without an id or record leaves only the log line and
  // takes no use of any connection.
  if (id.empty() || !record) {
    PALVO_LOG_ERROR("COptrel::CreateVideoChannel without a media id or connect record");
    return 0;
  }
  OpenVideoChannel(id, *record, true);
  return 0;
}

// countUse is true for a new request and false when a lost connection is reopened for uses already
// counted.
bool COptrel::OpenVideoChannel(const std::string& mediaId, const CONNECTIONINFO& info, bool countUse) {
  if (countUse) {
    std::lock_guard<std::mutex> lock(m_channelRefMutex);
    // A media id already open takes one more use of its connection.
    if (++m_channelRefs[mediaId] > 1) return true;
  }
  // Outside the lock on the use counts, so opening a connection does not hold up other callers
  // that count uses.
  CreateChannel(mediaId, info);
  const std::string device = optrel::StripMediaSuffix(mediaId);
  // Only this user's own devices are listed. The test for 0 matters while no user is set: ids
  // without an owner also give 0 and would count as own.
  if (optrel::OwnerOf(device) == GetUserID() && GetUserID() != 0) m_connectionIds.AddMediaID(device, mediaId);
  return true;
}

int COptrel::SendVideoMixerCtrlMsg(const char* mediaId, hubrix::Bytes data) {
  const std::string id = mediaId ? mediaId : "";
  PALVO_LOG_DETAIL("SendVideoMixerCtrlMsg szMediaID = %s ", id.c_str());
  CMediaProxy* proxy = nullptr;
  // hold keeps the proxy locked until the function returns; the pointer must not be used after
  // that.
  std::unique_ptr<CMutexProxy> hold(LockMediaProxy(id, proxy));
  if (!proxy) {
    PALVO_LOG_ERROR("COptrel::SendVideoMixerCtrlMsg pMediaProxy == NULL");
    return 0;
  }
  proxy->vSendData(reinterpret_cast<const char*>(data.data), data.size);
  return 0;
}

int COptrel::CloseVideoChannel(const char* mediaId) {
  const std::string id = mediaId ? mediaId : "";
  PALVO_LOG_DETAIL("COptrel::CloseVideoChannel szMediaID = %s", id.c_str());
  {
    // Each close gives back one use. Of a media id opened twice, the first close only takes the
    // count from 2 to 1; the second goes on to take the connection down. An id that is not open is
    // ignored.
    std::lock_guard<std::mutex> lock(m_channelRefMutex);
    const auto it = m_channelRefs.find(id);
    if (it == m_channelRefs.end()) return 0;
    if (--it->second > 0) return 0;
    // The entry goes before the connection is closed, so a reopening that starts meanwhile finds
    // no uses in ChannelRefs and leaves the id closed.
    m_channelRefs.erase(it);
  }
  // The peer-to-peer attempts still running end with the channel.
  CloseCandidates(id);
  ClearCandidates(id);
  DelProxyInfoOfMedia(id);
  closeMediaChannel(id);
  {
    // Views kept from an earlier loss of the connection go too, or a later opening and reconnect
    // of the same id could bring them back.
    std::lock_guard<std::mutex> lock(m_savedViewsMutex);
    m_savedViews.erase(id);
  }
  const std::string device = optrel::StripMediaSuffix(id);
  if (optrel::OwnerOf(device) == GetUserID()) m_connectionIds.RemoveMediaID(device, id);
  return 0;
}

// The count at this moment; 0 means the media id is not open. It can change as soon as the lock is
// released.
int COptrel::ChannelRefs(const std::string& mediaId) {
  std::lock_guard<std::mutex> lock(m_channelRefMutex);
  const auto it = m_channelRefs.find(mediaId);
  return it == m_channelRefs.end() ? 0 : it->second;
}

void COptrel::vGetConnectData(const std::string& sMediaID, std::string& out) {
  MMediaDataMessage data;
  MRouterTableMessage* table = data.mutable_mroutertablemsg();
  table->set_eroutertype(EROUTERTYPE_APPLY);
  const std::int64_t own = GetUserID();
  table->set_nuserid(own);
  table->add_smediaidlist(sMediaID);
  table->set_bserver(false);
  const std::int64_t owner = optrel::OwnerOf(sMediaID);
  // The connection is an upward one only for the device's owner. For "1001:cam#2002" it is true
  // for user 1001 and false for the viewer 2002; an id without an owner never counts as upward.
  data.set_bupchannel(owner != 0 && owner == own);
  out = palvo::proto::SerializePartial(data);
}

// Nothing is sent on release; out is emptied in case it still holds something.
void COptrel::vGetReleaseData(const std::string&, std::string& out) { out.clear(); }

void COptrel::reCreateMediaChannel(const std::string& sMediaID, const std::string&, int) {
  // Closed meanwhile (126): it stays closed.
  if (ChannelRefs(sMediaID) == 0) {
    std::lock_guard<std::mutex> lock(m_savedViewsMutex);
    m_savedViews.erase(sMediaID);
    return;
  }
  // The server's address and type are asked for again, so a reconnect follows a change of the
  // server.
  std::string ip;
  int port = 0;
  int ioType = IO_SERVICE_TCP;
  GetMediaServerAddrAndType(kVideoMediaType, ip, port, ioType);
  const std::unique_ptr<CONNECTIONINFO> info(CreateConnectInfo(ip.c_str(), port, ioType));
  // The uses are already counted. Counting here would raise the number above 1, and
  // OpenVideoChannel would return before it creates anything.
  OpenVideoChannel(sMediaID, *info, false);
  optrel::VideoPacelo::RemoteViews saved;
  {
    // The saved views are moved out under their own lock and handed over later, so this lock is
    // not held together with the proxy and controller locks below.
    std::lock_guard<std::mutex> lock(m_savedViewsMutex);
    if (const auto it = m_savedViews.find(sMediaID); it != m_savedViews.end()) {
      saved = std::move(it->second);
      m_savedViews.erase(it);
    }
  }
  {
    CMediaProxy* proxy = nullptr;
    // The proxy lock comes before m_paceloMutex, the same order as in RemoteViewsOf,
    // addRemoteRender and delRemoteRender; the reverse order could deadlock with them.
    std::unique_ptr<CMutexProxy> hold(LockMediaProxy(sMediaID, proxy));
    std::shared_lock<std::shared_mutex> controllers(m_paceloMutex);
    if (optrel::VideoPacelo* pacelo = proxy ? PaceloOf(proxy) : nullptr) {
      // The new connection starts the picture again from a key frame.
      pacelo->SetKeyFrameRequest(true);
      pacelo->RestoreWindows(saved);
    }
  }
  PALVO_LOG_DETAIL("reconnect %s", sMediaID.c_str());
}

// Runs when a connection is open: it sets the send limit and gives the controller the views
// waiting for this device. They are looked up without the media suffix, because addRemoteRender
// lists them by device.
void COptrel::vOnOpenOK(const std::string& sMediaID, CMediaProxy* pProxy) {
  pProxy->SetParam(optrel::VideoPacelo::kSendLimit);
  const std::vector<ViewId> pending = m_pendingViews.Find(optrel::StripMediaSuffix(sMediaID));
  std::shared_lock<std::shared_mutex> hold(m_paceloMutex);
  optrel::VideoPacelo* pacelo = PaceloOf(pProxy);
  if (!pacelo) return;
  // A view the reopened connection took over keeps its channel.
  for (const ViewId view : pending) pacelo->AddView(view, -1, 0, false);
  pacelo->SetMediaID(sMediaID);
}

void COptrel::vOnCloseConnect(CMediaProxy* pProxy) {
  const std::string mediaId = GetMediaIDOfProxy(pProxy);
  // A proxy that no longer belongs to a media id has nothing to save its views under.
  if (mediaId.empty()) return;
  // The media id keeps its uses: the connection comes back for them.
  optrel::VideoPacelo::RemoteViews views;
  {
    std::shared_lock<std::shared_mutex> hold(m_paceloMutex);
    if (optrel::VideoPacelo* pacelo = PaceloOf(pProxy)) views = pacelo->Views();
  }
  {
    std::lock_guard<std::mutex> lock(m_savedViewsMutex);
    // Replaces what an earlier loss saved. Without a controller an empty set is stored;
    // reCreateMediaChannel picks the entry up again.
    m_savedViews[mediaId] = std::move(views);
  }
  PALVO_LOG_DETAIL("COptrel::vOnCloseConnect   CMsProxy=0x%p MediaID=%s", static_cast<void*>(pProxy),
                   mediaId.c_str());
}

// nullopt means that no controller was found for the media id; an empty set means there is one
// that shows no view.
std::optional<optrel::VideoPacelo::RemoteViews> COptrel::RemoteViewsOf(const std::string& mediaId) {
  CMutexProxy hold(m_MediaProxyMutex);
  std::shared_lock<std::shared_mutex> controllers(m_paceloMutex);
  optrel::VideoPacelo* pacelo = PaceloOfMediaID(mediaId);
  if (!pacelo) return std::nullopt;
  return pacelo->Views();
}

// ---- Remote views (pool 0) ----

int COptrel::addRemoteRender(const std::string& deviceId, ViewId view) {
  PALVO_LOG_DETAIL("COptrel::addRemoteRender szDevID = %s hwnd = %p", deviceId.c_str(),
                   optrel::ViewPointer(view));
  if (view == 0) {
    PALVO_LOG_ERROR("hwnd is Null");
    return 0;
  }
  // The view waits before its connection is looked for: a connection that
  // opens in between takes it from the waiting views (its open checks them
  // after it is listed), one opened earlier is found here.
  m_pendingViews.Put(optrel::StripMediaSuffix(deviceId), view);
  bool attached = false;
  {
    CMutexProxy hold(m_MediaProxyMutex);
    std::shared_lock<std::shared_mutex> controllers(m_paceloMutex);
    // The id is tried as given first, then as the media id of this viewer: for "1001:cam" and user
    // 2002 that is "1001:cam#2002", the form a peer-to-peer connection carries.
    optrel::VideoPacelo* pacelo = PaceloOfMediaID(deviceId);
    if (!pacelo) pacelo = PaceloOfMediaID(optrel::MakeMediaId(deviceId, GetUserID()));
    if (pacelo) {
      // The view starts with channel -1 and format 0. Its engine channel is made when the first
      // video packet arrives, because the format is known only then.
      pacelo->AddView(view, -1, 0);
      attached = true;
    }
  }
  if (!attached) PALVO_LOG_DETAIL("addRemoteRender pMsProxy == NULL szDevID = %s", deviceId.c_str());
  {
    // The GUI owns its focus; the module only remembers it.
    std::lock_guard<std::mutex> lock(m_focusMutex);
    m_focusWindows[view] = 0;
  }
  // Queued after the locks are released. A missing connection does not stop it: the view stays in
  // the waiting list.
  VideoTask task;
  task.type = optrel::kTaskReportVideoWindowSet;
  task.text = deviceId;
  task.window = static_cast<std::uint32_t>(view);
  m_thread->Push(std::move(task));
  return 0;
}

// Takes the view out of every place that could bring it back: the controller, the views saved for
// a reconnect, the waiting list and the focus table. The task at the end leaves the engine side to
// the video thread.
void COptrel::delRemoteRender(const std::string& deviceId, ViewId view) {
  PALVO_LOG_DETAIL("COptrel::delRemoteRender szDevID = %s hwnd = %p", deviceId.c_str(),
                   optrel::ViewPointer(view));
  if (view == 0) {
    PALVO_LOG_ERROR("hwnd = %p", optrel::ViewPointer(view));
    return;
  }
  {
    CMutexProxy hold(m_MediaProxyMutex);
    std::shared_lock<std::shared_mutex> controllers(m_paceloMutex);
    optrel::VideoPacelo* pacelo = PaceloOfMediaID(deviceId);
    if (!pacelo) pacelo = PaceloOfMediaID(optrel::MakeMediaId(deviceId, GetUserID()));
    if (pacelo) pacelo->RemoveView(view);
  }
  {
    // A view closed while its connection was away does not come back.
    std::lock_guard<std::mutex> lock(m_savedViewsMutex);
    // The keys are media ids and deviceId may come with or without a suffix, so both sides are
    // compared without it. The device can have several saved connections; the view leaves each
    // one.
    for (auto& [mediaId, views] : m_savedViews)
      if (optrel::StripMediaSuffix(mediaId) == optrel::StripMediaSuffix(deviceId)) views.erase(view);
  }
  // The device's other views still wait for its connection.
  m_pendingViews.Remove(optrel::StripMediaSuffix(deviceId), view);
  {
    std::lock_guard<std::mutex> lock(m_focusMutex);
    m_focusWindows.erase(view);
  }
  // While this task is queued, GetOrCreateRemoteChannel finds it and makes no new channel for the
  // view, even if a packet is just being handled.
  VideoTask task;
  task.type = optrel::kTaskRemoveRemoteView;
  task.text = deviceId;
  task.window = static_cast<std::uint32_t>(view);
  m_thread->Push(std::move(task));
}

void COptrel::AgePendingViews() { m_pendingViews.Expire(); }

// ---- Receiving (the connections' I/O threads) ----

void COptrel::vOnRecvNetData(CMediaProxy* pProxy, const char* data, int length) {
  std::int64_t owner = 0;
  {
    // The hold ends before the data are handled: onRcvVideoData takes the same mutex again, and a
    // thread must not lock a shared_mutex it already holds.
    std::shared_lock<std::shared_mutex> hold(m_paceloMutex);
    optrel::VideoPacelo* pacelo = PaceloOf(pProxy);
    if (!pacelo) return;
    owner = pacelo->Owner();
  }
  // On the connection of this user's own device the picture goes out, so what comes in are control
  // messages from viewers. On every other connection it is video.
  if (owner != 0 && owner == GetUserID())
    OnCtrlMsg(data, length);
  else
    onRcvVideoData(pProxy, data, length);
}

void COptrel::vOnRecvNetMsgData(CMediaProxy*, const char* data, int length) {
  // This copy is parsed for the log line only. OnCtrlMsg gets the raw bytes and parses them again,
  // since the control data cleared from this copy are still needed there.
  MVideoCtrlMessage control;
  if (!data || length < 0 || !palvo::proto::Parse(data, static_cast<std::size_t>(length), control)) {
    ++m_badControl;
    LogDrop("a control message that does not parse", length);
    return;
  }
  // The control data are the sharing view's input: not in the log.
  control.clear_sptzxml();
  PALVO_LOG_DETAIL("COptrel::vOnRecvNetMsgData msgCtrl.DebugString() = %s",
                   control.ShortDebugString().c_str());
  OnCtrlMsg(data, length);
}

void COptrel::OnCtrlMsg(const char* data, int length) {
  MVideoCtrlMessage control;
  if (!data || length < 0 || !palvo::proto::Parse(data, static_cast<std::size_t>(length), control)) {
    ++m_badControl;
    LogDrop("a control message that does not parse", length);
    return;
  }
  // Without a type it asks for nothing (an unset enum would read as the
  // first type, a key-frame request).
  if (!control.has_ectrltype()) return;
  switch (control.ectrltype()) {
    case EVIDEOCTRLTYPE_APPLY_I_FRAME: {
      // Asked for by media id or device id: the device's capture answers.
      const std::string device = optrel::StripToMobile(optrel::StripMediaSuffix(control.smediaid()));
      const int channel = m_captures.Find(device);
      // Without a running capture there is nothing to make a key frame from, and the request ends
      // here. Otherwise it is queued, as ProduceKeyFrame must run on the video thread.
      if (channel >= 0) {
        VideoTask task;
        task.type = optrel::kTaskProduceKeyFrame;
        task.num1 = channel;
        m_thread->Push(std::move(task));
      }
      PALVO_LOG_DETAIL("SetIFrame %s", control.smediaid().c_str());
      return;
    }
    case EVIDEOCTRLTYPE_PTZCMD_EXEC:
      PtzCmdFromOther(control.smediaid(), control.sptzxml());
      return;
    case EVIDEOCTRLTYPE_VIDEO_CTRLMSG:
      OnVideoControlData(control.smediaid(), control.sptzxml());
      return;
    // Types not handled here are ignored without being counted as bad input.
    default:
      return;
  }
}

void COptrel::onRcvVideoData(CMediaProxy* pProxy, const char* data, int length) {
  if (!pProxy || !data) return;
  // Held until the packet is done, so the test of m_receiveOpen and m_network and the engine calls
  // below fall under one hold of the gate.
  std::shared_lock<std::shared_mutex> gate(m_receiveGate);
  if (!m_receiveOpen || !m_network) return;
  if (length < kVideoPacketHeaderSize) {
    ++m_malformed;
    LogDrop("a video packet shorter than its header", length);
    return;
  }
  // Copied and not read in place, because the network buffer need not be aligned for the header's
  // fields.
  VideoPacket header;
  std::memcpy(&header, data, kVideoPacketHeaderSize);
  // The length claimed must fit into what arrived: with 100 bytes after the header, a dl of 101 or
  // below 0 is dropped. A smaller dl passes and the bytes behind it are ignored. The subtraction
  // cannot go below 0 after the check above.
  if (header.dl < 0 || header.dl > length - kVideoPacketHeaderSize) {
    ++m_malformed;
    LogDrop("a video packet whose length does not add up", length);
    return;
  }
  // The controller lives as long as its connection, whose events are this
  // thread's until it ends.
  optrel::VideoPacelo* pacelo = nullptr;
  {
    std::shared_lock<std::shared_mutex> hold(m_paceloMutex);
    pacelo = PaceloOf(pProxy);
  }
  if (!pacelo) return;
  ++m_packets;
  // A gap is counted once, however many packets it spans, and the packet that revealed it is still
  // delivered.
  if (!pacelo->CheckSequence(header.seq)) {
    ++m_lost;
    OPTREL_TRACE("data lost in network");
  }
  // Tested after the sequence check, so an empty packet still moves the sequence on and does not
  // show up as a loss later.
  if (header.dl == 0) {
    PALVO_LOG_DETAIL("COptrel::onRcvVideoData no data %d", length);
    return;
  }
  // The payload needs a buffer of its own, as the sample does not point into the network data.
  // From SetBuffer on it belongs with the sample; the early return above it is the one before any
  // sample exists.
  void* payload = std::malloc(static_cast<std::size_t>(header.dl));
  if (!payload) {
    PALVO_LOG_ERROR("COptrel::onRcvVideoData malloc(%d) failed", header.dl);
    return;
  }
  std::memcpy(payload, data + kVideoPacketHeaderSize, static_cast<std::size_t>(header.dl));
  auto* sample = new optrel::CMediaSampleEx(0);
  sample->SetBuffer(payload, header.dl);
  REFERENCE_TIME start = header.tstart;
  REFERENCE_TIME stop = header.tend;
  sample->SetTime(&start, &stop);
  sample->SetSyncPoint(header.syn != 0);
  sample->SetPreroll(header.pre != 0);
  sample->SetActualDataLength(header.dl);
  sample->SetDiscontinuity(header.dis != 0);
  std::int64_t mediaStart = header.mtstart;
  std::int64_t mediaStop = header.mtend;
  sample->SetMediaTime(&mediaStart, &mediaStop);
  sample->SetFrameType(header.typ);
  sample->SetDr(header.dr != 0);
  sample->SetPs(header.ps);
  sample->SetPn(header.pn);
  sample->SetGop(header.gop);
  sample->SetSiz(header.siz);
  sample->SetFir(header.fir);

  const std::string mediaId = pacelo->MediaID();
  // The request is taken, not just read, so one SetKeyFrameRequest leads to one message and not to
  // one for each packet.
  if (pacelo->TakeKeyFrameRequest()) RequestKeyFrameFrom(mediaId);
  const auto format = static_cast<std::uint32_t>(header.fmt);
  for (const auto& [view, shown] : pacelo->Views()) {
    // A view closed by the GUI may still be listed by the controller until its removal is through;
    // it gets no more picture.
    if (!m_liveViews.Contains(view)) continue;
    int channel = shown.remoteChannel;
    // The render table has the view's channel. A view closed and opened
    // again while a packet made its channel holds a channel gone with the
    // old view: it gets a new one instead of feeding the old.
    if (channel >= 0 && m_renders.RemoteChannel(view) != channel) {
      pacelo->ForgetRenderCh(view, channel);
      channel = -1;
    }
    // The first packet for a view waits here until the video thread has made the channel. If that
    // fails, only this view misses the packet and the next packet tries again.
    if (channel < 0) {
      channel = GetOrCreateRemoteChannel(view, format, mediaId);
      if (channel < 0) continue;
      pacelo->SetRenderCh(view, channel, format);
    } else if (shown.format == 0) {
      // The channel is known but its format is not, as after addRemoteRender's 0: the format is
      // noted and nothing is rebuilt.
      pacelo->SetRenderCh(view, channel, format);
    } else if (shown.format != format) {
      // The new format is stored before the rebuild is queued, so the packets that follow see it
      // as known and do not queue the same rebuild again.
      pacelo->SetRenderCh(view, channel, format);
      VideoTask task;
      task.type = optrel::kTaskReconstructRemote;
      task.window = static_cast<std::uint32_t>(view);
      task.num3 = channel;
      task.num1 = static_cast<int>(format);
      task.text = mediaId;
      m_thread->Push(std::move(task));
    }
    // The same sample goes to the channel of each view. A failure is traced only for packets
    // marked as a discontinuity.
    if (m_network->Lumo_ReceiveMediaSampleEx(channel, sample, header.ps, 0) == -1 && header.dis != 0)
      OPTREL_TRACE("Lumo_ReceiveMediaSampleEx failed on channel %d", channel);
    // Counted per view and without the header: a payload of 500 bytes shown in two views adds 500
    // to each.
    m_stats.AddSample(static_cast<std::uint32_t>(view), header.dl);
    OPTREL_TRACE("syn:%d pre:%d typ:%d dr:%d ps:%d pn:%d gop:%d siz:%d dis:%d fir:%d dl:%d, nLen:%d",
                 header.syn, header.pre, header.typ, header.dr, header.ps, header.pn, header.gop, header.siz,
                 header.dis, header.fir, header.dl, length);
  }
  // Gives up this function's reference after the last view was fed; the sample must not be touched
  // below.
  sample->Release();
}

int COptrel::GetOrCreateRemoteChannel(ViewId view, std::uint32_t format, const std::string& mediaId) {
  // The view is going: no channel for it.
  if (m_thread->HasQueued(optrel::kTaskRemoveRemoteView, static_cast<std::uint32_t>(view))) return -1;
  // The usual case after the first packet: the render table already has a channel, so no task is
  // needed.
  if (const int channel = m_renders.RemoteChannel(view); channel >= 0) return channel;
  VideoTask task;
  task.type = optrel::kTaskAddRemote;
  task.window = static_cast<std::uint32_t>(view);
  task.num1 = static_cast<int>(format);
  task.num3 = -1;
  task.text = mediaId;
  // This thread holds m_receiveGate shared while it waits. A video-thread task that took that gate
  // exclusively before this one ran would wait for this thread, and this thread for it.
  m_thread->PushAndWait(std::move(task));
  // The result is read back from the render table and not from the task, so it stays below 0 when
  // the video thread made no channel.
  return m_renders.RemoteChannel(view);
}

// The counters are read one after another while packets keep coming, so the four values need not
// belong to the same moment.
COptrel::ReceiveCounters COptrel::GetReceiveCounters() const {
  return ReceiveCounters{m_packets.load(), m_malformed.load(), m_lost.load(), m_badControl.load()};
}

void COptrel::CallReconstructRemote(ViewId view, int channel, std::uint32_t format,
                                    const std::string& mediaId) {
  FUNDARA_ASSERT(m_thread->OnThread());
  if (!m_base) return;
  // A playout is built for one format, so the old one is stopped and taken down before the same
  // channel gets a new one.
  m_base->Lumo_StopRemotePlayout(channel);
  m_base->Lumo_DestructRemotePlayout(channel);
  optrel::DeviceRenderTable::Entry& device =
      m_deviceRenders.Take(optrel::StripMediaSuffix(mediaId), m_defaultRenderType.load());
  const int renderType = EffectiveRenderType();
  if (m_base->Lumo_ConstructRemotePlayout(channel, format, renderType == 1, 0) == -1) {
    PALVO_LOG_ERROR("Lumo_ConstructRemotePlayout  error:%d", m_base->GetEngineError());
    return;
  }
  // The GUI can close the view while the engine builds. The check comes after the construction,
  // and the fresh playout is taken down again so that nothing draws into a closed window.
  if (!m_liveViews.Contains(view)) {
    m_base->Lumo_DestructRemotePlayout(channel);
    return;
  }
  // Kept per device: RebuildRemotePlayout later takes the format from here when only the render
  // type changes.
  device.format = format;
  const LumoWindow window = GetRenderWindow(view);
  if (m_base->Lumo_StartRemotePlayout(channel, window) == -1)
    PALVO_LOG_ERROR("Lumo_StartRemotePlayout  error:%d", m_base->GetEngineError());
  PostRenderType(view, renderType);
  PostVideoSize(view, LumoFormatWidth(format), LumoFormatHeight(format));
  PALVO_LOG_DETAIL("----------callReconstructRemote hwnd=0x%p nCh=%d", optrel::ViewPointer(view), channel);
}

// ---- Control messages ----

void COptrel::RequestKeyFrameFrom(const std::string& id) {
  const std::int64_t owner = optrel::OwnerOf(id);
  // Without an owner there is nobody to ask, and this user's own devices are not asked over the
  // network.
  if (id.empty() || owner == 0 || owner == GetUserID()) return;
  const std::string bytes = optrel::KeyFrameRequest(id);
  CMediaProxy* proxy = nullptr;
  std::unique_ptr<CMutexProxy> hold(LockMediaProxy(id, proxy));
  // Without a connection the request is dropped here; nothing keeps it for later.
  if (proxy) proxy->vSendData2(bytes.data(), static_cast<int>(bytes.size()));
}

void COptrel::ProduceKeyFrame(int channel) {
  FUNDARA_ASSERT(m_thread->OnThread());
  if (!m_codec) return;
  // The capture may have ended since the request was queued. DeviceOf then has no name to give and
  // the interval is the one for ordinary devices, 60; a screen capture gets 40.
  const std::optional<std::string> device = m_captures.DeviceOf(channel);
  const int interval = device && device->find(optrel::kScreenCaptureName) != std::string::npos
                           ? kScreenKeyFrameInterval
                           : kKeyFrameInterval;
  m_codec->Lumo_RequestKeyFrame(channel, interval, 1);
}

int COptrel::SendCtrlMsg(const char* deviceId, const char* data) {
  const std::string device = deviceId ? deviceId : "";
  const std::string content = data ? data : "";
  PALVO_LOG_DETAIL("UI-->CLINET MSG_UI_VIDEO_CTRLMSG_REQUEST szDevID = %s, %zu bytes of control data",
                   device.c_str(), content.size());
  if (device.empty()) return 0;
  const std::int64_t owner = optrel::OwnerOf(device);
  PALVO_LOG_DETAIL("nDestUserID = %lld ", static_cast<long long>(owner));
  // Control data go only to another user's device; those for an own device or one without an owner
  // end here, and the caller still gets 0.
  if (owner == 0 || owner == GetUserID()) return 0;
  const std::string bytes = optrel::ControlDataMessage(device, content);
  CMediaProxy* proxy = nullptr;
  std::unique_ptr<CMutexProxy> hold(LockMediaProxy(device, proxy));
  // Peer to peer, the device's connection carries the media id of its
  // viewer (this user).
  if (!proxy) proxy = FindProxyOfMediaID(optrel::MakeMediaId(device, GetUserID()));
  if (proxy) proxy->vSendData2(bytes.data(), static_cast<int>(bytes.size()));
  return 0;
}

void COptrel::OnVideoControlData(const std::string& deviceId, const std::string& data) {
  PALVO_LOG_DETAIL("CLIENT-->UI MSG_UI_VIDEO_CTRLMSG_RESPONSE szDevID = %s, %zu bytes of control data",
                   deviceId.c_str(), data.size());
  ParamXml params;
  // The order is part of the message: the device id first, then the data.
  params.AddString(deviceId).AddString(data);
  m_core->Post(msg::kOnAppShareRecvControlData, params.ToString(), false, hubrix::pool::kCore);
}

int COptrel::SetCapParamFromOther(const char* deviceId, const char* parameters) {
  if (!deviceId) return 0;
  const std::string device = deviceId;
  const std::int64_t own = GetUserID();
  // Only a device of this user may be set from outside. The test for 0 keeps ids without an owner
  // from matching while no user is set.
  if (optrel::OwnerOf(device) != own || own == 0) {
    PALVO_LOG_ERROR("onRcvRemoteVideoSetting   %lld gets other's DevID %s", static_cast<long long>(own),
                    device.c_str());
    return 0;
  }
  // What the setting leaves out stays as stored.
  const optrel::CaptureSettings stored = m_settings->GetCaptureSettings(optrel::DeviceNameOf(device));
  // Example: stored are 640x480, 15 frames and 500, and the text has only fps="10". The result is
  // 640x480, 10 frames and 500.
  optrel::RemoteVideoSetting setting{stored.width, stored.height, stored.frameRate, stored.bitRate};
  std::string error;
  if (!optrel::ReadRemoteVideoSetting(parameters, setting, error)) {
    PALVO_LOG_ERROR("onRcvRemoteVideoSetting error: %s", error.c_str());
    return 0;
  }
  // The media file has no camera settings, so the request ends before a task is made.
  if (device == optrel::MakeDeviceId(own, optrel::kFileSourceName)) return 0;
  const int channel = m_captures.Find(device);
  PALVO_LOG_DETAIL("SetCapParamFromOther  %s, w %d, h %d, fps %d, bps %d", device.c_str(), setting.width,
                   setting.height, setting.frameRate, setting.bitRate);
  VideoTask task;
  task.type = optrel::kTaskSetCapParamFromOther;
  task.text = device;
  task.num1 = channel;
  // The width travels in the window field, as in SetCapParam, with height, frame rate and bit rate
  // in num3 to num5. Whoever reads the task has to unpack it the same way.
  task.window = static_cast<std::uint32_t>(setting.width);
  task.num3 = setting.height;
  task.num4 = setting.frameRate;
  task.num5 = setting.bitRate;
  // Not waited for, unlike SetCapParam, so the thread that brought the message is not held up
  // while the capture is rebuilt.
  m_thread->Push(std::move(task));
  return 0;
}

// ---- Snapshots ----

int COptrel::WindowSnapshot(std::int32_t customData, const char* fileName) {
  // The caller waits until the task is done, so the file is there on return if the snapshot
  // worked. A failure shows only in the log; the answer is 0 either way.
  VideoTask task;
  task.type = optrel::kTaskWindowSnapshot;
  task.window = static_cast<std::uint32_t>(customData);
  task.text = fileName ? fileName : "";
  m_thread->PushAndWait(std::move(task));
  return 0;
}

void COptrel::CallWindowSnapshot(ViewId view, const std::string& fileName) {
  FUNDARA_ASSERT(m_thread->OnThread());
  const std::optional<optrel::RenderEntry> entry = m_renders.Get(view);
  const int capture = entry ? entry->captureChannel : -1;
  const int remote = entry ? entry->remoteChannel : -1;
  PALVO_LOG_DETAIL("callWindowSnapshot capCh=%d, renderCh=%d, devID=%s, %s", capture, remote,
                   entry ? entry->deviceId.c_str() : "", fileName.c_str());
  // A view with neither channel has no picture. One with a local capture is always taken from
  // that, even if it also has a remote channel.
  if ((capture < 0 && remote < 0) || !m_engine || fileName.empty()) return;
  LumoSnapshot* snapshot = LumoSnapshot::GetInterface(m_engine);
  if (!snapshot) return;
  const unsigned char* data = nullptr;
  int length = 0;
  bool ok = false;
  if (capture >= 0) {
    ok = snapshot->Lumo_GetLocalSnapshot(capture, data, length, 0) == 0;
    if (!ok) PALVO_LOG_ERROR("Lumo_GetLocalSnapshot failed %d", m_base->GetEngineError());
  } else {
    ok = snapshot->Lumo_GetRemoteSnapshot(remote, data, length) == 0;
    if (!ok) {
      std::this_thread::sleep_for(kSnapshotRetry);
      ok = snapshot->Lumo_GetRemoteSnapshot(remote, data, length) == 0;
      if (!ok) PALVO_LOG_ERROR("Lumo_GetRemoteSnapshot failed %d", m_base->GetEngineError());
    }
  }
  // The engine's bytes stay valid until the channel's next snapshot, which
  // only this thread asks for.
  snapshot->Release();
  // An answer without bytes is not written, so an existing file of that name stays as it was.
  if (!ok || !data || length <= 0) return;
  if (!optrel::WriteWholeFile(fileName, data, length))
    PALVO_LOG_ERROR("callWindowSnapshot: %s cannot be written", fileName.c_str());
}

// ---- Render types ----

int COptrel::SetDefaultRenderType(std::int32_t renderType) {
  // Only stores the value; running playouts are not rebuilt. It is used when a device gets its
  // entry in m_deviceRenders and when ApplyRenderTypeToAll restores.
  m_defaultRenderType = renderType;
  return 0;
}

int COptrel::SetRenderType(std::int32_t customData, std::int32_t renderType) {
  VideoTask task;
  task.type = optrel::kTaskSetViewRenderType;
  task.window = static_cast<std::uint32_t>(customData);
  task.num1 = renderType;
  m_thread->PushAndWait(std::move(task));
  return 0;
}

// Returns false only when the engine refuses the new playout, which ends the run of
// ApplyRenderTypeToAll. A view closed meanwhile gives true, so the run goes on with the others.
bool COptrel::RebuildRemotePlayout(ViewId view, const optrel::RenderEntry& entry, int renderType) {
  const int remote = entry.remoteChannel;
  m_base->Lumo_StopRemotePlayout(remote);
  m_base->Lumo_DestructRemotePlayout(remote);
  const LumoWindow window = GetRenderWindow(view);
  const std::uint32_t format =
      m_deviceRenders.Take(optrel::StripMediaSuffix(entry.deviceId), m_defaultRenderType.load()).format;
  // 0 means that no packet has set a format for this device yet. It is logged, and the
  // construction is still tried with it.
  if (format == 0) PALVO_LOG_ERROR("VideoType not found for RenderCh: %d", remote);
  if (m_base->Lumo_ConstructRemotePlayout(remote, format, renderType == 1, 0) == -1) {
    PALVO_LOG_ERROR("Lumo_ConstructRemotePlayout  error:%d", m_base->GetEngineError());
    return false;
  }
  if (!m_liveViews.Contains(view)) {
    m_base->Lumo_DestructRemotePlayout(remote);
    return true;
  }
  m_base->Lumo_StartRemotePlayout(remote, window);
  // The rebuilt playout has none of the earlier frames, and video frames between key frames build
  // on those before them, so the owner is asked for a new key frame.
  RequestKeyFrameFrom(entry.deviceId);
  PostRenderType(view, renderType);
  PostVideoSize(view, LumoFormatWidth(format), LumoFormatHeight(format));
  LayoutRenderWindow(remote, -1, view, window);
  return true;
}

// A capture channel has one local playout shared by all its views. Changing the type therefore
// takes every shown window off, rebuilds the playout once and puts the windows back. The playout
// references stay as they are, since the same views return.
void COptrel::RebuildLocalPlayout(int captureChannel, int renderType) {
  std::vector<std::pair<ViewId, optrel::RenderEntry>> shown;
  for (const ViewId view : m_renders.ViewsOfCapture(captureChannel)) {
    const std::optional<optrel::RenderEntry> entry = m_renders.Get(view);
    if (entry && entry->shown != 0) shown.emplace_back(view, *entry);
  }
  if (shown.empty()) return;
  for (const auto& [view, entry] : shown)
    m_base->Lumo_RemoveLocalPlayoutWindow(captureChannel, entry.renderWindow);
  m_base->Lumo_DestructLocalPlayout(captureChannel);
  // The smallest size is reported when the device has no name to look settings up by.
  int width = kMinCaptureWidth;
  int height = kMinCaptureHeight;
  const std::string& device = shown.front().second.deviceId;
  if (const std::string name = optrel::DeviceNameOf(optrel::StripMediaSuffix(device)); !name.empty()) {
    const optrel::CaptureSettings settings = m_settings->GetCaptureSettings(name);
    width = settings.width;
    height = settings.height;
  }
  if (m_base->Lumo_ConstructLocalPlayout(captureChannel, renderType == 1, 0) == -1)
    PALVO_LOG_ERROR("Lumo_ConstructLocalPlayout error:%d", m_base->GetEngineError());
  bool first = true;
  for (const auto& [view, entry] : shown) {
    // The first window starts the playout; the others can only be added to one already started.
    if (first)
      m_base->Lumo_StartLocalPlayout(captureChannel, entry.renderWindow);
    else
      m_base->Lumo_AddLocalPlayoutWindow(captureChannel, entry.renderWindow);
    first = false;
    PostRenderType(view, renderType);
    PostVideoSize(view, width, height);
    LayoutRenderWindow(-1, captureChannel, view, entry.renderWindow);
  }
}

void COptrel::SetViewRenderType(ViewId view, int renderType) {
  FUNDARA_ASSERT(m_thread->OnThread());
  const std::optional<optrel::RenderEntry> entry = m_renders.Get(view);
  if (!entry || (entry->captureChannel < 0 && entry->remoteChannel < 0) || !m_base) return;
  optrel::DeviceRenderTable::Entry& device =
      m_deviceRenders.Take(optrel::StripMediaSuffix(entry->deviceId), m_defaultRenderType.load());
  // While the recorder records or pushes, every playout stays at type 1.
  const int effective = m_recorder && (m_recorder->Recording() || m_recorder->Pushing()) ? 1 : renderType;
  // For a local view the whole channel is rebuilt, so the other views of the same capture change
  // their type with it.
  if (entry->captureChannel < 0)
    RebuildRemotePlayout(view, *entry, effective);
  else
    RebuildLocalPlayout(entry->captureChannel, effective);
  // The type asked for is stored, not the one used: asking for 0 during a recording rebuilds with
  // 1 but keeps 0 for the device.
  device.renderType = renderType;
}

void COptrel::ApplyRenderTypeToAll(bool restore) {
  FUNDARA_ASSERT(m_thread->OnThread());
  if (!m_base) return;
  // Restoring uses the module's default type, not the one SetViewRenderType stored for a device.
  const int type = restore ? m_defaultRenderType.load() : 1;
  // Capture channels already done. With three views on channel 5 the first one rebuilds it for all
  // three; insert reports the number as known for the other two, and they are skipped.
  std::set<int> rebuilt;
  for (const ViewId view : m_renders.Views()) {
    const std::optional<optrel::RenderEntry> entry = m_renders.Get(view);
    if (!entry || (entry->captureChannel < 0 && entry->remoteChannel < 0)) continue;
    if (entry->captureChannel < 0) {
      // The entries not reached keep their playouts.
      if (!RebuildRemotePlayout(view, *entry, type)) return;
    } else if (rebuilt.insert(entry->captureChannel).second) {
      RebuildLocalPlayout(entry->captureChannel, type);
    }
  }
}
