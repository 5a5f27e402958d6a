// The conference screen-share strategy on a recording core, beside the video
// strategy it views and serves through: what the GUI's requests, the
// channel's notices, a leaving member and leaving the conference send, in
// order.
#include "ScreenCapConfStrategy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ConfCmdSerializer.h"
#include "ConfUserDomainCache.h"
#include "VideoConfStrategy.h"
#include "VideoStrategyCore.h"
#include "hubrix/MessageIds.h"

namespace screen_share_test {

namespace msg = hubrix::msg;
using moterra::test::kConf;
using moterra::test::kOwn;
using moterra::test::Transcript;

// The id of another member. A device id starts with its owner's id, so this member's share is
// "21:screencapture" and the own one "9:screencapture".
constexpr std::int64_t kAnn = 21;
// The look of the device id buffer when it is handed over, before anything fills it. Run()
// searches for it to make transcript lines readable.
const std::string kZeroed(moterra::kScreenCapIDSize, '\0');

// The video module: 139 fills its buffer with the capture's device id.
class ScreenCore : public moterra::test::VideoStrategyCore {
 public:
  // The base class goes first, so the call is recorded while the buffer is still zeroed; filling
  // it earlier would change the recorded text. The base's result is passed on unchanged.
  int Invoke(int msgId, const char* params) override {
    const int result = VideoStrategyCore::Invoke(msgId, params);
    if (msgId == msg::kGetScreenCapDevName) {
      palvo::ParamXmlResult list = palvo::ParseParamXml(params, false);
      const auto& items = list.args.items();
      // The first argument carries the buffer's size and address. The id is copied only if it
      // fits, without a terminator, so a shorter id relies on the zeros already behind it. An
      // empty device leaves the buffer as it was, which is how a test plays a capture that did not
      // start.
      if (!items.empty() && items[0].number >= static_cast<std::int64_t>(device.size()))
        std::memcpy(const_cast<void*>(items[0].address), device.data(), device.size());
    }
    return result;
  }
  std::string device = "9:screencapture";
};

struct Fixture {
  // Declaration order matters: the screen strategy is given a pointer to the video one, and both
  // are started on the core. Destruction runs in reverse, so each goes before what it uses.
  ScreenCore core;
  CVideoConfStrategy video;
  CScreenCapConfStrategy screen;
};
using Step = std::function<void(Fixture&)>;

// The sharing user is taken from the device id, not passed in: "21:screencapture" gives 21, and an
// id without a ':' gives 0.
MConfTransMessage ShareNotice(EMGROPERTYPE oper, const std::string& device) {
  MConfTransMessage notice;
  notice.set_econftype(CONFMSGTYPE_SCREENCAP);
  notice.set_ngroupid(kConf);
  notice.mutable_mscreencapmsg()->set_emgropertype(oper);
  notice.mutable_mscreencapmsg()->set_nuserid(moterra::DeviceOwner(device));
  notice.mutable_mscreencapmsg()->set_smediaid(device);
  return notice;
}

// What a viewer sends to see a device: the viewer is the source, the own user the single
// destination.
QuarvMessage OpenFrom(std::int64_t viewer, const std::string& device) {
  QuarvMessage envelope = palvo::proto::MakeEnvelope(EMESSAGETYPE_DATAOPER, BT_CONF);
  MDataOperMessage* op = envelope.mutable_mdataopermsg();
  op->set_emediaopertype(EMEDIAOPER_OPEN);
  op->set_emediatype(EMEDIATYPE_VIDEO);
  op->add_smediaidlist(device);
  op->mutable_msrcusermediamsg()->set_nuserid(viewer);
  op->add_mdstusermediamsglist()->set_nuserid(kOwn);
  op->set_ngroupid(kConf);
  return envelope;
}

// The device is set when the step runs, ahead of the request, because CreateScreenCapture asks for
// the id during the call. The lambda copies only the pointer, so the name must be a literal or
// live as long as the step. The defaults show up as "S140 77 1".
Step Share(const char* device, int process = 77, int monitor = 1) {
  return [=](Fixture& f) {
    f.core.device = device;
    f.screen.CreateScreenCapture(4, kConf, process, monitor);
  };
}
Step Stop(const char* device) {
  return [=](Fixture& f) { f.screen.CloseScreenCapture(device); };
}
Step Notice(EMGROPERTYPE oper, const char* device) {
  return [=](Fixture& f) { f.screen.OnRecvConfMediaMsg(ShareNotice(oper, device)); };
}
Step View(std::int64_t host, const char* device, int window) {
  return [=](Fixture& f) { f.screen.ScreencapStartView(4, kConf, host, device, window); };
}
// Goes to the video strategy, not the screen one: serving a viewer is the video strategy's work,
// and the test shows that it depends on the share's state.
Step ViewerOpens(std::int64_t viewer, const char* device) {
  return [=](Fixture& f) { f.video.OnRecvMessage(OpenFrom(viewer, device)); };
}
Step Left(std::int64_t user) {
  return [=](Fixture& f) { f.screen.NotifyConfUserStatus(user); };
}
// Both strategies leave, video first, so the screen strategy stops its share after the video one
// has already left the conference.
Step Exit() {
  return [](Fixture& f) {
    f.video.onExitConf(kConf);
    f.screen.onExitConf(kConf);
  };
}
// A check placed among the steps. It looks at the record at that moment, not at the end, and adds
// nothing to the transcript.
Step Holds(const char* device, std::int64_t host) {
  return [=](Fixture& f) {
    EXPECT_EQ(f.screen.ScreenCapDevID(), device);
    EXPECT_EQ(f.screen.ScreenCapUserID(), host);
  };
}

// The messages the transcript is asked for. A message not listed here can go out without a case
// noticing, so a new one the strategy sends has to be added.
const std::initializer_list<int> kIds = {
    msg::kCreateScreenCapture,   msg::kGetScreenCapDevName, msg::kCloseScreenCapture,
    msg::kSetScreenCaptureLevel, msg::kSetScreenCapturePID, msg::kOnAppShareCreated,
    msg::kOnAppShareDestroyed,   msg::kSendGroupMediaMsg,   msg::kSendQuarvMessage,
    msg::kCreateVideoChannel,    msg::kStartSendVideoData,  msg::kSetVideoHwnd,
    msg::kCloseVideoHwnd,        msg::kCloseVideoChannel};

// The expected text of the notice to the conference. The serialized form is compared character by
// character, spaces included.
std::string Announced(const char* oper, std::int64_t user, const std::string& device) {
  return "P118 3000000042 {eConfType: CONFMSGTYPE_SCREENCAP nGroupID: 3000000042 mScreencapMsg { "
         "eMgrOperType: " +
         std::string(oper) + " nUserID: " + std::to_string(user) + " sMediaID: \"" + device + "\" }}";
}

// The steps run in order on one fixture; expected is the full transcript, so an additional line
// fails as surely as a missing one.
struct Case {
  const char* name;
  std::vector<Step> steps;
  std::vector<std::string> expected;
};

class ScreenCapConfStrategyTest : public ::testing::Test {
 protected:
  void SetUp() override { Begin(); }
  void TearDown() override { End(); }
  void Begin() {
    m_f = std::make_unique<Fixture>();
    // The link is set before either strategy is started.
    m_f->screen.SetVideoStrategy(&m_f->video);
    moterra::test::Start(m_f->video, m_f->core, {EMEDIATYPE_VIDEO});
    moterra::test::Start(m_f->screen, m_f->core, {EMEDIATYPE_VIDEO});
    // Gives the video strategy one own camera, so that its device list is not empty when a share
    // is added beside it.
    m_f->video.onGetVideoMsg("<xml><video id='9:camA' inuse='1'/></xml>", 0);
    m_f->video.SetConfInfo(kConf, 3);
    m_f->screen.SetConfInfo(kConf, 3);
    ConfUserDomainCache::Module().ClearConfUserDomain();
    // The "12" is what the expected envelopes show as nServerID for user 21. The cache is shared
    // by the process, which is why it is cleared first and again in End().
    ConfUserDomainCache::Module().SetConfUserDomain(kAnn, EUETYPE_PC, "12");
    // Drops what starting up recorded, so that a transcript begins with the first step.
    m_f->core.Forget();
  }
  // Both strategies are shut down while the core still exists, in the reverse of their start; only
  // then is the fixture destroyed.
  void End() {
    m_f->screen.Uninitialize();
    m_f->video.Uninitialize();
    ConfUserDomainCache::Module().ClearConfUserDomain();
    m_f.reset();
  }
  std::vector<std::string> Run(const std::vector<Step>& steps) {
    for (const Step& step : steps) step(*m_f);
    std::vector<std::string> out = Transcript(m_f->core, kIds);
    for (std::string& line : out) {
      // Replaces the first run of zero bytes in a line by a readable mark. Without it the expected
      // text would have to contain the raw buffer.
      const std::size_t at = line.find(kZeroed);
      if (at != std::string::npos) line.replace(at, kZeroed.size(), "<zeroed 256>");
    }
    return out;
  }

  std::unique_ptr<Fixture> m_f;
};

TEST_F(ScreenCapConfStrategyTest, SharingViewingAndLeaving) {
  const std::string own = "9:screencapture";
  const std::string ann = "21:screencapture";
  // The order of a started share: capture, ask for the device id, tell the GUI, and only then
  // announce it to the conference. The id must be known before the last two, as both carry it.
  const std::string started[] = {"S140 77 1", "S139 <zeroed 256>", "P21028 4 3000000042 9 " + own,
                                 Announced("EMGROPERTYPE_CREATE", kOwn, own)};
  const std::string stopped[] = {"S142", "P21029 " + own, Announced("EMGROPERTYPE_DESTROY", kOwn, own)};
  auto join = [](std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
  };
  const std::vector<std::string> start(std::begin(started), std::end(started));
  const std::vector<std::string> stop(std::begin(stopped), std::end(stopped));
  // In the first case the viewer's open gives no lines before the share, three while it runs
  // (P133, S122, S124) and none after the stop. In the host case user 33 leaving changes nothing,
  // 21 leaving gives one P21029, and once 33's share has replaced the record, 21 leaving again
  // gives none. The second Exit() of the sharing case shows that the end is announced once.
  const Case cases[] = {
      {"my share is announced, and served to viewers only while it runs",
       {ViewerOpens(kAnn, "9:screencapture"), Share("9:screencapture"), Holds("9:screencapture", kOwn),
        ViewerOpens(kAnn, "9:screencapture"), Stop("9:screencapture"), Holds("", 0),
        ViewerOpens(kAnn + 1, "9:screencapture")},
       join({start, {"P133 9 " + own + " -2 0", "S122 " + own + " *", "S124 " + own}, stop})},
      {"no capture: the GUI leaves its sharing state and nobody hears of a share",
       {Share(""), Holds("", 0), ViewerOpens(kAnn, "")},
       {"S140 77 1", "S139 <zeroed 256>", "S142", "P21029 "}},
      {"level and process changes pass only the number",
       {[](Fixture& f) { f.screen.SetScreenCaptureLevel("21:other", 3); },
        [](Fixture& f) { f.screen.SetScreenCapturePID(nullptr, 55); }},
       {"S143 3", "S144 55"}},
      {"another member's share is viewed, and its destroy notice closes the view",
       {Notice(EMGROPERTYPE_CREATE, "21:screencapture"), Holds("21:screencapture", kAnn),
        View(kAnn, "21:screencapture", 100), Notice(EMGROPERTYPE_DESTROY, "21:screencapture"), Holds("", 0)},
       {"P21028 4 3000000042 21 " + ann,
        "P101 {eType: EMESSAGETYPE_DATAOPER mDataOperMsg { eMediaOperType: EMEDIAOPER_INVITE eMediaType: "
        "EMEDIATYPE_VIDEO sMediaIDList: \"21:screencapture\" mSrcUserMediaMsg { nUserID: 9 nServerID: 7 } "
        "mDstUserMediaMsgList { nUserID: 21 nServerID: 12 } bVideoMixer: false nGroupID: 3000000042 } "
        "eBusinessType: BT_CONF}",
        "P21029 " + ann, "S126 " + ann,
        "P101 {eType: EMESSAGETYPE_DATAOPER mDataOperMsg { eMediaOperType: EMEDIAOPER_CLOSE eMediaType: "
        "EMEDIATYPE_VIDEO sMediaIDList: \"21:screencapture\" mSrcUserMediaMsg { nUserID: 9 nServerID: 7 } "
        "mDstUserMediaMsgList { nUserID: 21 nServerID: 12 } nGroupID: 3000000042 } eBusinessType: BT_CONF}"}},
      {"a create notice whose device id has no ':' names host 0",
       {Notice(EMGROPERTYPE_CREATE, "screencapture"), Holds("screencapture", 0), Left(0)},
       {"P21028 4 3000000042 0 screencapture"}},
      {"the host leaving tells the GUI; the record stays until a notice replaces it",
       {Notice(EMGROPERTYPE_CREATE, "21:screencapture"), Left(33), Left(kAnn),
        Holds("21:screencapture", kAnn), Notice(EMGROPERTYPE_CREATE, "33:screencapture"), Left(kAnn),
        Holds("33:screencapture", 33)},
       {"P21028 4 3000000042 21 " + ann, "P21029 " + ann, "P21028 4 3000000042 33 33:screencapture"}},
      {"leaving the conference while sharing stops the capture and announces the end",
       {Share("9:screencapture"), Exit(), Holds("", 0), Exit()},
       join({start, stop})},
      {"leaving while another member shares stops nothing",
       {Notice(EMGROPERTYPE_CREATE, "21:screencapture"), Exit()},
       {"P21028 4 3000000042 21 " + ann}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Replaces the fixture made by SetUp or by the case before, so each case starts without a
    // share; TearDown ends the last one.
    End();
    Begin();
    EXPECT_EQ(Run(c.steps), c.expected);
  }
}

}  // namespace screen_share_test
