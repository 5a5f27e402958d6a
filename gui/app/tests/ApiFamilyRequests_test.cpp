// Every wrapper of the fourteen further families through the real facade and
// core to a recorder copy: its id, its arguments in the export's order, and
// its log text (spellings and all). Then the e-mail password in the log, the
// order of the broadcast's id and name, and the custom data that the
// wrappers take from the id registry.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ApiTestSupport.h"
#include "quarv/AppShareApi.h"
#include "quarv/AudioApi.h"
#include "quarv/ConfApi.h"
#include "quarv/CustomDataRegistry.h"
#include "quarv/EmailApi.h"
#include "quarv/FileBoxApi.h"
#include "quarv/FileTransApi.h"
#include "quarv/RecordApi.h"
#include "quarv/SipApi.h"
#include "quarv/SmsApi.h"
#include "quarv/UpdateApi.h"
#include "quarv/VideoApi.h"
#include "quarv/VideoMixerApi.h"
#include "quarv/VoteApi.h"
#include "quarv/WBoardApi.h"

namespace quarv::apitest {
namespace {

// Texts with markup, "%s", a character beyond the basic multilingual plane.
const QString kFamilyText = QStringLiteral("a <b>&\"c\" %s \u00e9 \U0001F600");
// The UTF-8 bytes that the module must receive for kFamilyText, written out by hand so that the
// expected value doesn't come from the same Qt conversion that is under test. U+00E9 becomes the
// two bytes C3 A9 and U+1F600 the four bytes F0 9F 98 80; a conversion that encoded the two halves
// of its UTF-16 surrogate pair one by one would give six bytes and fail. Change both constants
// together. The spaces matter too: a hex escape takes every hex digit that follows it.
const std::string kFamilyRawUtf8 = "a <b>&\"c\" %s \xC3\xA9 \xF0\x9F\x98\x80";

// One wrapper call and what must come of it on both sides, the module's and the log's. Rows are
// filled by position in braces, so reordering the fields means reordering every row of the table.
// The log text is spelled out in each row because it can't be derived from exportName: the row of
// AppShareReleaseControl, for instance, expects a line that begins with
// TAppShareApi.ReleaseControl.
struct FamilyWrapperRow {
  // Serves twice: as the key that CallOnce looks up in the catalogue and as the label of failure
  // messages. The rows set it to string literals, so the bare pointer stays valid for the whole
  // run.
  const char* exportName;
  // Run by CallOnce, not when the table is built. The lambdas capture the test's locals by
  // reference, so whatever they use has to outlive the loop over the rows.
  std::function<void()> call;
  // One string for each argument, tagged by kind: s for a text in UTF-8, i for an int, l for a
  // 64-bit number, b for a block of bytes with a zero byte shown as \x00. A bool, a group type and
  // a custom data id all arrive as i. An empty list means that the export takes no arguments, so a
  // stray one fails the comparison.
  std::vector<std::string> recorded;  // the items of the recorded line
  QString log;                        // without "Facadex."; addresses as "0x?"
};

// Fixture for the five tests below, which all go through CallOnce. It ties one call to one log
// line and one recorded request by clearing the log and counting the earlier requests first. That
// only works while calls are made one at a time: a second call under way would add its own log
// line or be taken for the newest request.
class ApiFamilyRequests : public ApiTest {
 protected:
  // Calls a wrapper and answers its one log line and the items the module got.
  std::pair<Logged, std::vector<std::string>> CallOnce(const char* exportName,
                                                       const std::function<void()>& call) {
    // The recorder files requests under the numeric id, so the name has to be turned into that id
    // before anything can be counted or awaited.
    const int id = hubrix::catalogue::IdOf(exportName);
    // Zero is treated as an unknown name, which catches a misspelt row here with the name in the
    // message. EXPECT doesn't leave the function, so the steps below still run after this failure.
    EXPECT_NE(id, 0) << exportName;
    // Must be read before the call. The same export can be called several times in one test, as
    // EmailStartDetect is for each of five passwords, so the wait below needs a relative target:
    // on the third round this is 2 and the wait is for 3. A fixed target of 1 would be met at once
    // by the first round's request.
    const std::size_t before = Requests().Of(id).size();
    // Drops what earlier calls or the set-up have logged; otherwise the count of exactly one line
    // below would include those lines.
    Logs().Clear();
    call();
    // Taken straight after the call and before the wait for the module. The wrapper therefore has
    // to have written its line by the time it returns, and whatever is logged later, while the
    // request is on its way, isn't counted against it.
    std::vector<Logged> logged = Logs().Take();
    // Exactly one: a wrapper that logs nothing fails, and so does one that logs its call twice.
    EXPECT_EQ(logged.size(), 1u) << exportName;
    // The call returning doesn't mean that the recorder has the request yet, hence the wait. The
    // sixty seconds are an upper bound for a slow machine, not a delay that a passing test has to
    // sit through. Reading the request without this wait could find the previous one or none.
    EXPECT_TRUE(Requests().WaitCount(id, before + 1, std::chrono::seconds(60))) << exportName;
    // If nothing was logged, an empty Logged stands in, so that logged[0] isn't read out of range
    // and the caller's comparison of the text fails in the ordinary way. The last request under
    // this id is the one just made, because the earlier ones were counted before the call.
    return {logged.empty() ? Logged{} : logged[0], Requests().Of(id).back().items};
  }
};

// Table test: each row is called once, then its log line and its recorded arguments are compared
// whole. The numbers follow a running count of the arguments within a family, so that two numbers
// of one call never match. Argument n is 100+n if it is an int and -(2^40)-n if it is a 64-bit id:
// ConfQuickEnter starts at the second argument of its family and passes 102, a text,
// -1099511627780, -1099511627781 and 106. Swapped numbers show up at once, and so does an id cut
// to 32 bits, which would turn -1099511627780 into -4.
TEST_F(ApiFamilyRequests, EveryWrapperReachesTheModuleWithItsArgumentsAndLogsItsCall) {
  // Every long text argument is this same string, so the table proves that texts arrive intact but
  // can't tell two swapped texts of one call apart. Where that order matters it takes a test with
  // different values, such as LiveBroadcastPassesTheIdBeforeTheName.
  const QString t = kFamilyText;
  // What the recorder shows for a text argument: the kind tag followed by the raw UTF-8 bytes. The
  // markup and the %s must come through unescaped and unexpanded.
  const std::string s = "s:" + kFamilyRawUtf8;
  // Kept apart from t so that a row shows which use is the argument and which is the expected log
  // text. It also holds for RecordSetRecordSettings, whose log line masks a push address, because
  // this text has no rtmpurl attribute to mask.
  const QString tl = kFamilyText;  // texts are logged as they are
  // The zero byte in second place shows whether the length is honoured: code that treated the
  // block as a C string would stop after q and pass on one byte instead of four. The octal escape
  // ends at the b, which isn't an octal digit, so the bytes are q, zero, b, z and then the
  // literal's own terminator.
  static const char block[] = "q\0bz";
  // Leaves out the terminator, which sizeof would count as a fifth byte. The rows repeat the value
  // as text, in nDataLen=4 and nQuestionsLen=4, so a change of the block or its length has to be
  // carried into those log texts as well.
  constexpr int kBlockLen = 4;
  // Only its identity matters: the wrappers turn the pointer into a registry id. Declared before
  // the table so that it is still alive when the captured calls run.
  QObject requester;
  // Asked for before the rows are built, because their expected log texts and items contain the
  // number. The test relies on the registry giving the wrappers this same id for the same object
  // later on.
  const int32_t requesterId = CustomDataRegistry::Instance().IdOf(&requester);
  // The custom data as the module sees it: an int holding the registry id, never the object's
  // address.
  const std::string id = "i:" + std::to_string(requesterId);
  // A bool arrives at the module as 0 or 1 but has three forms in the log: AudioMuteMic writes 0
  // and 1, AudioSetProperties writes -1 for a true AEC, and the WBoard wrappers write True and
  // False. Copy the form from the wrapper; don't unify it here. Blocks and some xml texts are
  // logged as an address, shown as 0x?, so for those only the recorded item checks the content.
  // For a new call, continue the family's count: the last FileBox argument is number 37, so the
  // next int would be 138 and the next bool, being even, true.
  const std::vector<FamilyWrapperRow> rows = {
      // Audio
      {"AudioInviteChat", [&] { TAudioApi::AudioInviteChat(t, -1099511627778LL); }, {s, "l:-1099511627778"}, QStringLiteral("AudioInviteChar(szSessionID=") + tl + QStringLiteral(", nDstUserID=-1099511627778)")},
      {"AudioAcceptChat", [&] { TAudioApi::AudioAcceptChat(t, -1099511627780LL); }, {s, "l:-1099511627780"}, QStringLiteral("AudioAcceptChat(szSessionID=") + tl + QStringLiteral(", nUserID=-1099511627780)")},
      {"AudioRefuseChat", [&] { TAudioApi::AudioRefuseChat(t, -1099511627782LL); }, {s, "l:-1099511627782"}, QStringLiteral("AudioRefuseChat(szSessionID=") + tl + QStringLiteral(", nUserID=-1099511627782)")},
      {"AudioCloseChat", [&] { TAudioApi::AudioCloseChat(t, -1099511627784LL); }, {s, "l:-1099511627784"}, QStringLiteral("AudioCloseChat(szSessionID=") + tl + QStringLiteral(", nDstUserID=-1099511627784)")},
      {"AudioCancelChat", [&] { TAudioApi::AudioCancelChat(t, -1099511627786LL); }, {s, "l:-1099511627786"}, QStringLiteral("AudioCancelChat(szSessionID=") + tl + QStringLiteral(", nDstUserID=-1099511627786)")},
      {"AudioMuteMic", [&] { TAudioApi::AudioMuteMic(-1099511627787LL, -1099511627788LL, false); }, {"l:-1099511627787", "l:-1099511627788", "i:0"}, QStringLiteral("AudioMuteMic(nGroupID=-1099511627787, nUserID=-1099511627788, bMute=0)")},
      {"AudioMuteSpeaker", [&] { TAudioApi::AudioMuteSpeaker(-1099511627790LL, -1099511627791LL, true); }, {"l:-1099511627790", "l:-1099511627791", "i:1"}, QStringLiteral("AudioMuteSpeaker(nGroupID=-1099511627790, nUserID=-1099511627791, bMute=1)")},
      {"AudioSetSpeakerMaxVolume", [&] { TAudioApi::AudioSetSpeakerMaxVolume(-1099511627793LL, -1099511627794LL, 119); }, {"l:-1099511627793", "l:-1099511627794", "i:119"}, QStringLiteral("AudioSetSpeakerMaxVolume(nGroupID=-1099511627793, nUserID=-1099511627794, nVolume=119)")},
      {"AudioSetMicMaxVolume", [&] { TAudioApi::AudioSetMicMaxVolume(120); }, {"i:120"}, QStringLiteral("AudioSetMicMaxVolume(nVolume=120)")},
      {"AudioEnumDevices", [&] { TAudioApi::AudioEnumDevices(); }, {}, QStringLiteral("AudioEnumDevices()")},
      {"AudioSetDefaultDevice", [&] { TAudioApi::AudioSetDefaultDevice(t, t); }, {s, s}, QStringLiteral("AudioSetDefaultDevice(szDeviceIn=") + tl + QStringLiteral(", szDeviceOut=") + tl + QStringLiteral(")")},
      {"AudioTestDevice", [&] { TAudioApi::AudioTestDevice(t, t); }, {s, s}, QStringLiteral("AudioTestDevice(szDeviceIDIn=") + tl + QStringLiteral(", szDeviceIDOut=") + tl + QStringLiteral(")")},
      {"AudioStartRecord", [&] { TAudioApi::AudioStartRecord(t); }, {s}, QStringLiteral("AudioStartRecord(szRecordID=") + tl + QStringLiteral(")")},
      {"AudioStopRecord", [&] { TAudioApi::AudioStopRecord(t); }, {s}, QStringLiteral("AudioStopRecord(szRecordID=") + tl + QStringLiteral(")")},
      {"AudioStartPlay", [&] { TAudioApi::AudioStartPlay(t, &requester); }, {s, id}, QStringLiteral("AudioStartPlay(szFileName=") + tl + QStringLiteral(", nCustomData=") + QString::number(requesterId) + QStringLiteral(")")},
      {"AudioStopPlay", [&] { TAudioApi::AudioStopPlay(); }, {}, QStringLiteral("AudioStopPlay()")},
      {"AudioSetProperties", [&] { TAudioApi::AudioSetProperties(false, true, false); }, {"i:0", "i:1", "i:0"}, QStringLiteral("AudioSetProperties(AGC=0, AEC=-1, NS=0)")},
      {"AudioGetProperties", [&] { TAudioApi::AudioGetProperties(); }, {}, QStringLiteral("AudioGetProperties(void)")},
      // Conf
      {"ConfEnter", [&] { TConfApi::ConfEnter(-1099511627777LL); }, {"l:-1099511627777"}, QStringLiteral("ConfEnter(nConfID=-1099511627777)")},
      {"ConfQuickEnter", [&] { TConfApi::ConfQuickEnter(102, t, -1099511627780LL, -1099511627781LL, 106); }, {"i:102", s, "l:-1099511627780", "l:-1099511627781", "i:106"}, QStringLiteral("ConfQuickEnter(nUEType=102, szUser=") + tl + QStringLiteral(", nUserID=-1099511627780, nGroupID=-1099511627781, nUserRole=106)")},
      {"ConfResume", [&] { TConfApi::ConfResume(t, QStringLiteral("<x8/>")); }, {s, "s:<x8/>"}, QStringLiteral("ConfResume(szConfXml=") + tl + QStringLiteral(", szUsersXml=0x?)")},
      {"ConfExit", [&] { TConfApi::ConfExit(-1099511627785LL); }, {"l:-1099511627785"}, QStringLiteral("ConfExit(nConfID=-1099511627785)")},
      {"ConfEnumMembers", [&] { TConfApi::ConfEnumMembers(-1099511627786LL); }, {"l:-1099511627786"}, QStringLiteral("ConfEnumMembers(nGroupID=-1099511627786)")},
      {"ConfKickUser", [&] { TConfApi::ConfKickUser(-1099511627787LL); }, {"l:-1099511627787"}, QStringLiteral("ConfKickUser(nUserID=-1099511627787)")},
      {"ConfChangeChair", [&] { TConfApi::ConfChangeChair(-1099511627788LL, -1099511627789LL); }, {"l:-1099511627788", "l:-1099511627789"}, QStringLiteral("ConfChangeChair(nGroupID=-1099511627788, nNewChairUserID=-1099511627789)")},
      {"ConfApplyPermission", [&] { TConfApi::ConfApplyPermission(114); }, {"i:114"}, QStringLiteral("ConfApplyPermission(nType=114)")},
      {"ConfReleasePermission", [&] { TConfApi::ConfReleasePermission(115); }, {"i:115"}, QStringLiteral("ConfReleasePermission(nType=115)")},
      {"ConfGrantPermission", [&] { TConfApi::ConfGrantPermission(-1099511627792LL, 117, 118); }, {"l:-1099511627792", "i:117", "i:118"}, QStringLiteral("ConfGrantPermission(nUserID=-1099511627792, nType=117, nStatus=118)")},
      {"ConfMute", [&] { TConfApi::ConfMute(); }, {}, QStringLiteral("ConfMute()")},
      {"ConfOpenSyncVideo", [&] { TConfApi::ConfOpenSyncVideo(-1099511627795LL, QStringLiteral("<x20/>")); }, {"l:-1099511627795", "s:<x20/>"}, QStringLiteral("ConfOpenSyncVideo(nGroupID=-1099511627795, szVideosXml=0x?)")},
      {"ConfChangeSyncVideoPosition", [&] { TConfApi::ConfChangeSyncVideoPosition(-1099511627797LL, t, t); }, {"l:-1099511627797", s, s}, QStringLiteral("ConfChangeSyncVideoPosition(nUserID=-1099511627797, szDeviceID=") + tl + QStringLiteral(", szPositionXml=") + tl + QStringLiteral(")")},
      {"ConfCancelSyncVideo", [&] { TConfApi::ConfCancelSyncVideo(-1099511627800LL, -1099511627801LL, t); }, {"l:-1099511627800", "l:-1099511627801", s}, QStringLiteral("ConfCancelSyncVideo(nGroupID=-1099511627800, nUserID=-1099511627801, szDeviceID=") + tl + QStringLiteral(")")},
      {"ConfOpenSyncVideoToMobile", [&] { TConfApi::ConfOpenSyncVideoToMobile(-1099511627803LL, QStringLiteral("<x28/>")); }, {"l:-1099511627803", "s:<x28/>"}, QStringLiteral("ConfOpenSyncVideoToMobile(nGroupID=-1099511627803, szVideosXml=0x?)")},
      {"ConfCancelSyncVideoToMobile", [&] { TConfApi::ConfCancelSyncVideoToMobile(-1099511627805LL, -1099511627806LL, t); }, {"l:-1099511627805", "l:-1099511627806", s}, QStringLiteral("ConfCancelSyncVideoToMobile(nGroupID=-1099511627805, nUserID=-1099511627806, szDeviceID=") + tl + QStringLiteral(")")},
      // Video
      {"VideoEnumDevices", [&] { TVideoApi::VideoEnumDevices(&requester); }, {id}, QStringLiteral("VideoEnumDevices(nCustomData=") + QString::number(requesterId) + QStringLiteral(")")},
      {"VideoSetDefaultDevice", [&] { TVideoApi::VideoSetDefaultDevice(t); }, {s}, QStringLiteral("VideoSetDefaultDevice(ADeviceID=") + tl + QStringLiteral(")")},
      {"VideoEnableDevice", [&] { TVideoApi::VideoEnableDevice(t, 104); }, {s, "i:104"}, QStringLiteral("VideoEnableDevice(szDeviceID=") + tl + QStringLiteral(", nInUse=104)")},
      {"VideoInviteChat", [&] { TVideoApi::VideoInviteChat(t, -1099511627782LL, t); }, {s, "l:-1099511627782", s}, QStringLiteral("VideoInviteChat(szSessionID=") + tl + QStringLiteral(", nUserID=-1099511627782, szDeviceID=") + tl + QStringLiteral(")")},
      {"VideoAcceptChat", [&] { TVideoApi::VideoAcceptChat(t, -1099511627785LL, t); }, {s, "l:-1099511627785", s}, QStringLiteral("VideoAcceptChat(szSessionID=") + tl + QStringLiteral(", nUserID=-1099511627785, szDeviceID=") + tl + QStringLiteral(")")},
      {"VideoRefuseChat", [&] { TVideoApi::VideoRefuseChat(t, -1099511627788LL, t); }, {s, "l:-1099511627788", s}, QStringLiteral("VideoRefuseChat(szSessionID=") + tl + QStringLiteral(", nUserID=-1099511627788, szDeviceID=") + tl + QStringLiteral(")")},
      {"VideoCloseChat", [&] { TVideoApi::VideoCloseChat(t, -1099511627791LL, t); }, {s, "l:-1099511627791", s}, QStringLiteral("VideoCloseChat(szSessionID=") + tl + QStringLiteral(", nUserID=-1099511627791, szDeviceID=") + tl + QStringLiteral(")")},
      {"VideoCancelChat", [&] { TVideoApi::VideoCancelChat(t, -1099511627794LL, t); }, {s, "l:-1099511627794", s}, QStringLiteral("VideoCancelChat(szSessionID=") + tl + QStringLiteral(", nUserID=-1099511627794, szDeviceID=") + tl + QStringLiteral(")")},
      {"VideoOpenDevice", [&] { TVideoApi::VideoOpenDevice(GroupTypeOf(120), -1099511627797LL, 122, -1099511627799LL, t, &requester); }, {"i:120", "l:-1099511627797", "i:122", "l:-1099511627799", s, id}, QStringLiteral("VideoOpenDevice(nGroupType=120, nGroupID=-1099511627797, nVideoType=122, nUserID=-1099511627799, szDeviceID=") + tl + QStringLiteral(", nCustomData=") + QString::number(requesterId)},
      {"VideoCloseDevice", [&] { TVideoApi::VideoCloseDevice(GroupTypeOf(126), -1099511627803LL, 128, -1099511627805LL, t, &requester); }, {"i:126", "l:-1099511627803", "i:128", "l:-1099511627805", s, id}, QStringLiteral("VideoCloseDevice(nGroupType=126, nGroupID=-1099511627803, nVideoType=128, nUserID=-1099511627805, szDeviceID=") + tl + QStringLiteral(", nCustomData=") + QString::number(requesterId) + QStringLiteral(")")},
      {"VideoSetDefaultRenderType", [&] { TVideoApi::VideoSetDefaultRenderType(132); }, {"i:132"}, QStringLiteral("VideoSetDefaultRenderType(nRenderType=132)")},
      {"VideoSetRenderType", [&] { TVideoApi::VideoSetRenderType(&requester, 134); }, {id, "i:134"}, QStringLiteral("VideoSetRenderType(nCustomData=") + QString::number(requesterId) + QStringLiteral(", nRenderType=134)")},
      {"VideoSetLocalCapParam", [&] { TVideoApi::VideoSetLocalCapParam(t, 136, 137, 138, 139); }, {s, "i:136", "i:137", "i:138", "i:139"}, QStringLiteral("VideoSetLocalCapParam(szDeviceID=") + tl + QStringLiteral(", nVideoWidth=136, nVideoHeight=137, nFrameRate=138, nBitRate=139)")},
      {"VideoSetRemoteCapParam", [&] { TVideoApi::VideoSetRemoteCapParam(t, 141, 142, 143, 144); }, {s, "i:141", "i:142", "i:143", "i:144"}, QStringLiteral("VideoSetRemoteCapParam(szDeviceID=") + tl + QStringLiteral(", nVideoWidth=141, nVideoHeight=142, nFrameRate=143, nBitRate=144)")},
      {"VideoSetVideoFilter", [&] { TVideoApi::VideoSetVideoFilter(&requester, t, 147); }, {id, s, "i:147"}, QStringLiteral("VideoSetVideoFilter(nCustomData=") + QString::number(requesterId) + QStringLiteral(", szFilterName=") + tl + QStringLiteral(", nValue=147)")},
      {"VideoSnapshot", [&] { TVideoApi::VideoSnapshot(&requester, t); }, {id, s}, QStringLiteral("VideoSnapshot(nCustomData=") + QString::number(requesterId) + QStringLiteral(", szFileName=") + tl + QStringLiteral(")")},
      {"VideoEnableText", [&] { TVideoApi::VideoEnableText(t, 151, t, t); }, {s, "i:151", s, s}, QStringLiteral("VideoEnableText(szDeviceID=") + tl + QStringLiteral(", nType=151, szText=") + tl + QStringLiteral(", szParamsXml=") + tl + QStringLiteral(")")},
      {"VideoDisableText", [&] { TVideoApi::VideoDisableText(t, 155); }, {s, "i:155"}, QStringLiteral("VideoDisableText(szDeviceID=") + tl + QStringLiteral(", nType=155)")},
      {"VideoGetTextSettings", [&] { TVideoApi::VideoGetTextSettings(t, 157); }, {s, "i:157"}, QStringLiteral("VideoGetTextSettings(szDeviceID=") + tl + QStringLiteral(", nType=157)")},
      {"VideoCamCtrlGetCommands", [&] { TVideoApi::VideoCamCtrlGetCommands(158); }, {"i:158"}, QStringLiteral("VideoCamCtrlGetCommands(nCamType=158)")},
      {"VideoCamCtrlGetPresets", [&] { TVideoApi::VideoCamCtrlGetPresets(t); }, {s}, QStringLiteral("VideoCamCtrlGetPresets(szDeviceID=") + tl + QStringLiteral(")")},
      {"VideoCamCtrlSetType", [&] { TVideoApi::VideoCamCtrlSetType(t, 161, 162); }, {s, "i:161", "i:162"}, QStringLiteral("VideoCamCtrlSetType(szDeviceID=") + tl + QStringLiteral(", nCamType=161, nCamComm=162)")},
      {"VideoCamCtrlSendCommand", [&] { TVideoApi::VideoCamCtrlSendCommand(t, 164, 165); }, {s, "i:164", "i:165"}, QStringLiteral("VideoCamCtrlSendCommand(szDeviceID=") + tl + QStringLiteral(", nCommand=164, nCommandParam=165)")},
      {"VideoCamCtrlSetPreset", [&] { TVideoApi::VideoCamCtrlSetPreset(t, 167, t); }, {s, "i:167", s}, QStringLiteral("VideoCamCtrlSetPreset(szDeviceID=") + tl + QStringLiteral(", nPresetNum=167, szPreset=") + tl + QStringLiteral(")")},
      {"VideoCamCtrlSetRemotePtz", [&] { TVideoApi::VideoCamCtrlSetRemotePtz(t, 170); }, {s, "i:170"}, QStringLiteral("VideoCamCtrlSetRemotePtz(szDeviceID=") + tl + QStringLiteral(")")},
      // WBoard
      {"WBoardCreateBlank", [&] { TWBoardApi::WBoardCreateBlank(GroupTypeOf(101), -1099511627778LL, 103); }, {"i:101", "l:-1099511627778", "i:103"}, QStringLiteral("WBoardCreateBlank(nGroupType=101, nGroupID=-1099511627778, nWBoardIndex=103)")},
      {"WBoardCreateDocShare", [&] { TWBoardApi::WBoardCreateDocShare(GroupTypeOf(104), -1099511627781LL, t, false); }, {"i:104", "l:-1099511627781", s, "i:0"}, QStringLiteral("WBoardCreateDocShare(nGroupType=104, nGroupID=-1099511627781, szFileName=") + tl + QStringLiteral(", bSaveToServer=False)")},
      {"WBoardCreateFromServerDoc", [&] { TWBoardApi::WBoardCreateFromServerDoc(GroupTypeOf(108), -1099511627785LL, t, t, -1099511627788LL, 113, t); }, {"i:108", "l:-1099511627785", s, s, "l:-1099511627788", "i:113", s}, QStringLiteral("WBoardCreateFromServerDoc(nGroupType=108, nGroupID=-1099511627785, szFileID=") + tl + QStringLiteral(", szFileName=") + tl + QStringLiteral(", nFileSize=-1099511627788, nPageCount=113, szURL=") + tl + QStringLiteral(")")},
      {"WBoardDestroy", [&] { TWBoardApi::WBoardDestroy(GroupTypeOf(115), -1099511627792LL, t); }, {"i:115", "l:-1099511627792", s}, QStringLiteral("WBoardDestroy(nGroupType=115, nGrouPID=-1099511627792, szWBoardID=") + tl + QStringLiteral(")")},
      {"WBoardEnumServerDocs", [&] { TWBoardApi::WBoardEnumServerDocs(); }, {}, QStringLiteral("WBoardEnumServerDocs()")},
      {"WBoardDeleteServerDoc", [&] { TWBoardApi::WBoardDeleteServerDoc(t); }, {s}, QStringLiteral("WBoardDeleteServerDoc(szDocID=") + tl + QStringLiteral(")")},
      {"WBoardActivePage", [&] { TWBoardApi::WBoardActivePage(-1099511627795LL, t, 121, 122, false); }, {"l:-1099511627795", s, "i:121", "i:122", "i:0"}, QStringLiteral("WBoardActivePage(nUserID=-1099511627795, szWBoardID=") + tl + QStringLiteral(", nPageID=121, nSubIndex=122, bNotifyRemote=False)")},
      {"WBoardAddData", [&] { TWBoardApi::WBoardAddData(t, 125, t, block, kBlockLen, true); }, {s, "i:125", s, "b:q\\x00bz", "i:1"}, QStringLiteral("WBoardAddData(szWBoardID=") + tl + QStringLiteral(", nPageID=125, szDataID=") + tl + QStringLiteral(", szDataXmlAddr=0x?, nDataLen=4, bNeedReturn=True)")},
      {"WBoardAppendData", [&] { TWBoardApi::WBoardAppendData(t, 130, t, block, kBlockLen, false); }, {s, "i:130", s, "b:q\\x00bz", "i:0"}, QStringLiteral("WBoardAppendData(szWBoardID=") + tl + QStringLiteral(", nPageID=130, szDataID=") + tl + QStringLiteral(", szDataXmlAddr=0x?, nDataLen=4, bNeedReturn=False)")},
      {"WBoardChangeData", [&] { TWBoardApi::WBoardChangeData(t, 135, t, block, kBlockLen, true); }, {s, "i:135", s, "b:q\\x00bz", "i:1"}, QStringLiteral("WBoardChangeData(szWBoardID=") + tl + QStringLiteral(", nPageID=135, szDataID=") + tl + QStringLiteral(", szDataXmlAddr=0x?, nDataLen=4, bNeedReturn=True)")},
      {"WBoardDeleteData", [&] { TWBoardApi::WBoardDeleteData(t, 140, t); }, {s, "i:140", s}, QStringLiteral("WBoardDeleteData(szWBoardID=") + tl + QStringLiteral(", nPageID=140, szDataID=") + tl + QStringLiteral(")")},
      {"WBoardChangePlace", [&] { TWBoardApi::WBoardChangePlace(t, 143, t); }, {s, "i:143", s}, QStringLiteral("WBoardChangePlace(szWBoardID=") + tl + QStringLiteral(", nPageID=143, szPlaceXml=") + tl + QStringLiteral(")")},
      {"WBoardDownloadPageBackground", [&] { TWBoardApi::WBoardDownloadPageBackground(t, 146); }, {s, "i:146"}, QStringLiteral("WBoardDownloadPageBackground(szWBoardID=") + tl + QStringLiteral(", nPageID=146)")},
      {"WBoardCancelPrint", [&] { TWBoardApi::WBoardCancelPrint(t); }, {s}, QStringLiteral("WBoardCancelPrint(szWBoardID=") + tl + QStringLiteral(")")},
      // VideoMixer
      {"VideoMixerCreate", [&] { TVideoMixerApi::VideoMixerCreate(t, 102, 103, 104, 105); }, {s, "i:102", "i:103", "i:104", "i:105"}, QStringLiteral("VideoMixerCreate(szMixerDeviceID=") + tl + QStringLiteral(", nVideoMixerLayout=102, nVideoWidth=103, nVideoHeight=104, nFrameRate=105)")},
      {"VideoMixerDestroy", [&] { TVideoMixerApi::VideoMixerDestroy(t); }, {s}, QStringLiteral("VideoMixerDestroy(szMixerDeviceID=") + tl + QStringLiteral(")")},
      {"VideoMixerAddDevice", [&] { TVideoMixerApi::VideoMixerAddDevice(t, -1099511627784LL, t, 110); }, {s, "l:-1099511627784", s, "i:110"}, QStringLiteral("VideoMixerAddDevice(szMixerDeviceID=") + tl + QStringLiteral(", nUserID=-1099511627784, szDeviceID=") + tl + QStringLiteral(", nPosition=110)")},
      {"VideoMixerRemoveDevice", [&] { TVideoMixerApi::VideoMixerRemoveDevice(t, -1099511627788LL, t); }, {s, "l:-1099511627788", s}, QStringLiteral("VideoMixerRemoveDevice(szMixerDeviceID=") + tl + QStringLiteral(", nUserID=-1099511627788, szDeviceID=") + tl + QStringLiteral(")")},
      // Vote
      {"VoteCreate", [&] { TVoteApi::VoteCreate(t, t, 103, 104, block, kBlockLen); }, {s, s, "i:103", "i:104", "b:q\\x00bz"}, QStringLiteral("VoteCreate(szVoteID=") + tl + QStringLiteral(", szVoteSubject=") + tl + QStringLiteral(", nVoteStatus=103, nTotalUserCount=104, szVoteQuestionsXmlAddr=0x?, nQuestionsLen=4)")},
      {"VoteChangeContent", [&] { TVoteApi::VoteChangeContent(t, t, block, kBlockLen); }, {s, s, "b:q\\x00bz"}, QStringLiteral("VoteChangeContent(szVoteID=") + tl + QStringLiteral(", szVoteSubject=") + tl + QStringLiteral(", szQuestionsXmlAddr=0x?, nQuestionsLen=4)")},
      {"VoteChangeStatus", [&] { TVoteApi::VoteChangeStatus(t, 110); }, {s, "i:110"}, QStringLiteral("VoteChangeStatus(szVoteID=") + tl + QStringLiteral(", nVoteStatus=110)")},
      {"VoteChangeTotalUserCount", [&] { TVoteApi::VoteChangeTotalUserCount(t, 112); }, {s, "i:112"}, QStringLiteral("VoteChangeTotalUserCount(szVoteID=") + tl + QStringLiteral(", nTotalUserCount=112)")},
      {"VoteSendAnswer", [&] { TVoteApi::VoteSendAnswer(t, QStringLiteral("<x14/>")); }, {s, "s:<x14/>"}, QStringLiteral("VoteSendAnswer(szVoteID=") + tl + QStringLiteral(", szAnswersXml=0x?)")},
      {"VoteDestroy", [&] { TVoteApi::VoteDestroy(t); }, {s}, QStringLiteral("VoteDestroy(szVoteID=") + tl + QStringLiteral(")")},
      // FileTrans
      {"FileTransInviteImFile", [&] { TFileTransApi::FileTransInviteImFile(-1099511627777LL, t, 103); }, {"l:-1099511627777", s, "i:103"}, QStringLiteral("FileTransInviteImFile(nUserID=-1099511627777, szFileXml=") + tl + QStringLiteral(", nFileType=103)")},
      {"FileTransCancelImFile", [&] { TFileTransApi::FileTransCancelImFile(t); }, {s}, QStringLiteral("FileTransCancelImFile(szFileID=") + tl + QStringLiteral(")")},
      {"FileTransAcceptImFile", [&] { TFileTransApi::FileTransAcceptImFile(t, t); }, {s, s}, QStringLiteral("FileTransAcceptImFile(szFileID=") + tl + QStringLiteral(", szSaveFileName=") + tl + QStringLiteral(")")},
      {"FileTransRefuseImFile", [&] { TFileTransApi::FileTransRefuseImFile(t); }, {s}, QStringLiteral("FileTransRefuseImFile(szFileID=") + tl + QStringLiteral(")")},
      {"FileTransCloseSendFile", [&] { TFileTransApi::FileTransCloseSendFile(t); }, {s}, QStringLiteral("FileTransCloseSendFile(szFileID=") + tl + QStringLiteral(")")},
      {"FileTransCloseRecvFile", [&] { TFileTransApi::FileTransCloseRecvFile(t); }, {s}, QStringLiteral("FileTransCloseRecvFile(szFileID=") + tl + QStringLiteral(")")},
      {"FileTransEnumGroupFiles", [&] { TFileTransApi::FileTransEnumGroupFiles(GroupTypeOf(110), -1099511627787LL); }, {"i:110", "l:-1099511627787"}, QStringLiteral("FileTransEnumGroupFiles(nGroupType=110, nGroupID=-1099511627787)")},
      {"FileTransRenameGroupFile", [&] { TFileTransApi::FileTransRenameGroupFile(GroupTypeOf(112), -1099511627789LL, t, t); }, {"i:112", "l:-1099511627789", s, s}, QStringLiteral("FileTransRenameGroupFile(nGroupType=112, nGroupID=-1099511627789, szFileID=") + tl + QStringLiteral(", szNewName=") + tl + QStringLiteral(")")},
      {"FileTransDeleteGroupFile", [&] { TFileTransApi::FileTransDeleteGroupFile(GroupTypeOf(116), -1099511627793LL, t); }, {"i:116", "l:-1099511627793", s}, QStringLiteral("FileTransDeleteGroupFile(nGroupType=116, nGroupID=-1099511627793, szFileID=") + tl + QStringLiteral(")")},
      {"FileTransDownloadFile", [&] { TFileTransApi::FileTransDownloadFile(t, t, t, 122); }, {s, s, s, "i:122"}, QStringLiteral("FileTransDownloadFile(szURL=") + tl + QStringLiteral(", szFileID=") + tl + QStringLiteral(", szSaveFileName=") + tl + QStringLiteral(", nEncryptType=122)")},
      {"FileTransPauseDownloadFile", [&] { TFileTransApi::FileTransPauseDownloadFile(t); }, {s}, QStringLiteral("FileTransPauseDownloadFile(szFileID=") + tl + QStringLiteral(")")},
      {"FileTransResumeDownloadFile", [&] { TFileTransApi::FileTransResumeDownloadFile(t); }, {s}, QStringLiteral("FileTransResumedownloadFile(szFileID=") + tl + QStringLiteral(")")},
      {"FileTransUploadFile", [&] { TFileTransApi::FileTransUploadFile(GroupTypeOf(125), -1099511627802LL, t); }, {"i:125", "l:-1099511627802", s}, QStringLiteral("FileTransUploadFile(nGroupType=125, nGroupID=-1099511627802, szFileXml=") + tl + QStringLiteral(")")},
      {"FileTransUploadFileFromServer", [&] { TFileTransApi::FileTransUploadFileFromServer(GroupTypeOf(128), -1099511627805LL, t, t); }, {"i:128", "l:-1099511627805", s, s}, QStringLiteral("FileTransUploadFileFromServer(nGroupType=128, nGroupID=-1099511627805, szGroupFileID=") + tl + QStringLiteral(", szFileXml=") + tl + QStringLiteral(")")},
      {"FileTransPauseUploadFile", [&] { TFileTransApi::FileTransPauseUploadFile(t); }, {s}, QStringLiteral("FileTransPauseUploadFile(szFileID=") + tl + QStringLiteral(")")},
      {"FileTransResumeUploadFile", [&] { TFileTransApi::FileTransResumeUploadFile(t); }, {s}, QStringLiteral("FileTransResumeUploadFile(szFileID=") + tl + QStringLiteral(")")},
      // AppShare
      {"AppShareInviteChat", [&] { TAppShareApi::AppShareInviteChat(t, -1099511627778LL, -1099511627779LL, &requester); }, {s, "l:-1099511627778", "l:-1099511627779", id}, QStringLiteral("AppShareInviteChat(szSessionID=") + tl + QStringLiteral(", nDstUserID=-1099511627778, nHostUserID=-1099511627779, nCustomData=") + QString::number(requesterId) + QStringLiteral(")")},
      {"AppShareAcceptChat", [&] { TAppShareApi::AppShareAcceptChat(t, &requester); }, {s, id}, QStringLiteral("AppShareAcceptChat(szSessionID=") + tl + QStringLiteral(", nCustomData=") + QString::number(requesterId)},
      {"AppShareRefuseChat", [&] { TAppShareApi::AppShareRefuseChat(t); }, {s}, QStringLiteral("AppShareRefuseChat(szSessionID=") + tl + QStringLiteral(")")},
      {"AppShareCancelChat", [&] { TAppShareApi::AppShareCancelChat(t); }, {s}, QStringLiteral("AppShareCancelChat(szSessionID=") + tl + QStringLiteral(")")},
      {"AppShareCloseChat", [&] { TAppShareApi::AppShareCloseChat(t); }, {s}, QStringLiteral("AppShareCloseChat(szSesionID=") + tl + QStringLiteral(")")},
      {"AppShareApplyControl", [&] { TAppShareApi::AppShareApplyControl(t); }, {s}, QStringLiteral("AppShareApplyControl(szSessionID=") + tl + QStringLiteral(")")},
      {"AppShareAcceptControl", [&] { TAppShareApi::AppShareAcceptControl(t); }, {s}, QStringLiteral("AppShareAcceptControl(szSessionID=") + tl + QStringLiteral(")")},
      {"AppShareRefuseControl", [&] { TAppShareApi::AppShareRefuseControl(t); }, {s}, QStringLiteral("AppShareRefuseControl(szSessionID=") + tl + QStringLiteral(")")},
      {"AppShareReleaseControl", [&] { TAppShareApi::ReleaseControl(t); }, {s}, QStringLiteral("TAppShareApi.ReleaseControl(szSessionID=") + tl + QStringLiteral(")")},
      {"AppShareCreate", [&] { TAppShareApi::AppShareCreate(GroupTypeOf(114), -1099511627791LL, 116, 117); }, {"i:114", "l:-1099511627791", "i:116", "i:117"}, QStringLiteral("AppShareCreate(nGroupType=114, nGroupID=-1099511627791, nProcessID=116, nMonitorIndex=117)")},
      {"AppShareDestroy", [&] { TAppShareApi::AppShareDestroy(t); }, {s}, QStringLiteral("AppShareDestroy(szVideoDeviceID=") + tl + QStringLiteral(")")},
      {"AppShareSetLevel", [&] { TAppShareApi::SetLevel(t, 120); }, {s, "i:120"}, QStringLiteral("TAppShareApi.SetLevel(szVideoDeviceID=") + tl + QStringLiteral(", nLevel=120)")},
      {"AppShareSetProcessID", [&] { TAppShareApi::SetProcessID(t, 122); }, {s, "i:122"}, QStringLiteral("TAppShareApi.SetProcessID(szVideoDeviceID=") + tl + QStringLiteral(", nProcessID=122)")},
      {"AppShareStartView", [&] { TAppShareApi::StartView(GroupTypeOf(123), -1099511627800LL, -1099511627801LL, t, &requester); }, {"i:123", "l:-1099511627800", "l:-1099511627801", s, id}, QStringLiteral("TAppShareApi.StartView(nGroupType=123, nGroupID=-1099511627800, nHostUserID=-1099511627801, szVideoDeviceID=") + tl + QStringLiteral(", nCustomData=") + QString::number(requesterId) + QStringLiteral(")")},
      {"AppShareSendControlData", [&] { TAppShareApi::SendControlData(t, t); }, {s, s}, QStringLiteral("TAppShareApi.SendControlData(szVideoDeviceID=") + tl + QStringLiteral(", szDataXml=") + tl + QStringLiteral(")")},
      // Email
      {"EmailStartDetect", [&] { TEmailApi::EmailStartDetect(101, t, 103, t, QStringLiteral("pw"), true, 107, 108); }, {"i:101", s, "i:103", s, "s:pw", "i:1", "i:107", "i:108"}, QStringLiteral("EmailStartDetect(nMailServerType=101, szServerUrl=") + tl + QStringLiteral(", nPort=103, szUserName=") + tl + QStringLiteral(", szPassword=***, bUseSSL=True, nIntervalSeconds=107, nMaxCount=108)")},
      {"EmailStopDetect", [&] { TEmailApi::EmailStopDetect(); }, {}, QStringLiteral("EmailStopDetect()")},
      {"EmailTestConnect", [&] { TEmailApi::EmailTestConnect(109, t, 111, t, QStringLiteral("pw"), true); }, {"i:109", s, "i:111", s, "s:pw", "i:1"}, QStringLiteral("EmailTestConnect(nMailServerType=109, szServerUrl=") + tl + QStringLiteral(", nPort=111, szUserName=") + tl + QStringLiteral(", szPassword=***, bUseSSL=True)")},
      // Sms
      {"SmsSendText", [&] { TSmsApi::SmsSendText(-1099511627777LL, t, t); }, {"l:-1099511627777", s, s}, QStringLiteral("SmsSendText(nSessionID=-1099511627777, szPhonesXml=") + tl + QStringLiteral(", szText=") + tl + QStringLiteral(")")},
      // Update
      {"UpdateStartCheck", [&] { TUpdateApi::UpdateStartCheck(); }, {}, QStringLiteral("UpdateStartCheck()")},
      {"UpdateStopCheck", [&] { TUpdateApi::UpdateStopCheck(); }, {}, QStringLiteral("UpdateStopCheck()")},
      // Sip
      {"SipInviteChat", [&] { TSipApi::SipInviteChat(t, true); }, {s, "i:1"}, QStringLiteral("SipInviteChat(szURI=") + tl + QStringLiteral(", bVideo=True)")},
      {"SipAcceptChat", [&] { TSipApi::SipAcceptChat(t, true); }, {s, "i:1"}, QStringLiteral("SipAcceptChat(szURI=") + tl + QStringLiteral(", bVideo=True)")},
      {"SipCloseChat", [&] { TSipApi::SipCloseChat(t); }, {s}, QStringLiteral("SipCloseChat(szURI=") + tl + QStringLiteral(")")},
      {"SipSecondDial", [&] { TSipApi::SipSecondDial(t, t); }, {s, s}, QStringLiteral("SipSecondDial(szURI=") + tl + QStringLiteral(", szDialNum=") + tl + QStringLiteral(")")},
      {"SipMuteMic", [&] { TSipApi::SipMuteMic(true); }, {"i:1"}, QStringLiteral("SipMuteMic(bMute=1)")},
      {"SipMuteSpeaker", [&] { TSipApi::SipMuteSpeaker(false); }, {"i:0"}, QStringLiteral("SipMuteSpeaker(bMute=0)")},
      {"SipSetMicMaxVolume", [&] { TSipApi::SipSetMicMaxVolume(110); }, {"i:110"}, QStringLiteral("SipSetMicMaxVolume(nVolume=110)")},
      {"SipSetSpeakerMaxVolume", [&] { TSipApi::SipSetSpeakerMaxVolume(111); }, {"i:111"}, QStringLiteral("SipSetSpeakerMaxVolume(nVolume=111)")},
      {"SipH323GroupInvite", [&] { TSipApi::SipH323GroupInvite(GroupTypeOf(112), -1099511627789LL, 114, t, t); }, {"i:112", "l:-1099511627789", "i:114", s, s}, QStringLiteral("SipH323GroupInvite(nGroupType=112, nGroupID=-1099511627789, nSipH323CallType=114, szCallUri=") + tl + QStringLiteral(", szNickname=") + tl + QStringLiteral(")")},
      {"SipH323GroupDestroy", [&] { TSipApi::SipH323GroupDestroy(GroupTypeOf(117), -1099511627794LL, 119, t, -1099511627797LL); }, {"i:117", "l:-1099511627794", "i:119", s, "l:-1099511627797"}, QStringLiteral("SipH323GroupDestroy(nGroupType=117, nGroupID=-1099511627794, nSipH323CallType=119, szCallUri=") + tl + QStringLiteral(", nSipH323UserID=-1099511627797)")},
      {"SipH323GroupOpenVideoToSipH323", [&] { TSipApi::SipH323GroupOpenVideoToSipH323(GroupTypeOf(122), -1099511627799LL, -1099511627800LL, -1099511627801LL, t); }, {"i:122", "l:-1099511627799", "l:-1099511627800", "l:-1099511627801", s}, QStringLiteral("SipH323GroupOpenVideoToSipH323(nGroupType=122, nGroupID=-1099511627799, nSipH323UserID=-1099511627800, nDstUserID=-1099511627801, szDestDeviceID=") + tl + QStringLiteral(")")},
      {"SipH323GroupCloseVideoToSipH323", [&] { TSipApi::SipH323GroupCloseVideoToSipH323(GroupTypeOf(127), -1099511627804LL, -1099511627805LL, -1099511627806LL, t); }, {"i:127", "l:-1099511627804", "l:-1099511627805", "l:-1099511627806", s}, QStringLiteral("SipH323GroupCloseVideoToSipH323(nGroupType=127, nGroupID=-1099511627804, nSipH323UserID=-1099511627805, nDstUserID=-1099511627806, szDestDeviceID=") + tl + QStringLiteral(")")},
      {"SipH323GroupOpenMixerVideoToSipH323", [&] { TSipApi::SipH323GroupOpenMixerVideoToSipH323(GroupTypeOf(132), -1099511627809LL, -1099511627810LL, t); }, {"i:132", "l:-1099511627809", "l:-1099511627810", s}, QStringLiteral("SipH323GroupOpenMixerVideoToSipH323(nGroupType=132, nGroupID=-1099511627809, nSipH323UserID=-1099511627810, szMixerDeviceID=") + tl + QStringLiteral(")")},
      {"SipH323GroupCloseMixerVideoToSipH323", [&] { TSipApi::SipH323GroupCloseMixerVideoToSipH323(GroupTypeOf(136), -1099511627813LL, -1099511627814LL, t); }, {"i:136", "l:-1099511627813", "l:-1099511627814", s}, QStringLiteral("SipH323GroupCloseMixerVideoToSipH323(nGroupType=136, nGroupID=-1099511627813, nSipH323UserID=-1099511627814, szMixerDeviceID=") + tl + QStringLiteral(")")},
      // Record
      {"RecordGetRecordSettings", [&] { TRecordApi::RecordGetRecordSettings(); }, {}, QStringLiteral("RecordGetRecordSettings()")},
      {"RecordSetRecordSettings", [&] { TRecordApi::RecordSetRecordSettings(t); }, {s}, QStringLiteral("RecordSetRecordSettings(szSettingsXml=") + tl + QStringLiteral(")")},
      {"RecordStartLocalRecord", [&] { TRecordApi::RecordStartLocalRecord(); }, {}, QStringLiteral("RecordStartLocalRecord()")},
      {"RecordStopLocalRecord", [&] { TRecordApi::RecordStopLocalRecord(); }, {}, QStringLiteral("RecordStopLocalRecord()")},
      {"RecordStartServerRecord", [&] { TRecordApi::RecordStartServerRecord(t, t); }, {s, s}, QStringLiteral("RecordStartServerRecord(szRecordID=") + tl + QStringLiteral(", szRecordName=") + tl + QStringLiteral(")")},
      {"RecordStopServerRecord", [&] { TRecordApi::RecordStopServerRecord(); }, {}, QStringLiteral("RecordStopServerRecord()")},
      {"RecordStartLiveBroadcast", [&] { TRecordApi::RecordStartLiveBroadcast(t, t); }, {s, s}, QStringLiteral("RecordStartLiveBroadcast(szRecordID=") + tl + QStringLiteral(", szRecordName=") + tl + QStringLiteral(")")},
      {"RecordStopLiveBroadcast", [&] { TRecordApi::RecordStopLiveBroadcast(); }, {}, QStringLiteral("RecordStopLiveBroadcast()")},
      {"RecordEnumVods", [&] { TRecordApi::RecordEnumVods(-1099511627782LL); }, {"l:-1099511627782"}, QStringLiteral("RecordEnumVods(nConfID=-1099511627782)")},
      {"RecordDeleteVod", [&] { TRecordApi::RecordDeleteVod(-1099511627783LL, t); }, {"l:-1099511627783", s}, QStringLiteral("RecordDeleteVod(nGroupID=-1099511627783, szVodID=") + tl + QStringLiteral(")")},
      {"RecordGetVodSnapshot", [&] { TRecordApi::RecordGetVodSnapshot(-1099511627785LL, t, t); }, {"l:-1099511627785", s, s}, QStringLiteral("RecordGetVodSnapshot(nGroupID=-1099511627785, szVodID=") + tl + QStringLiteral(", szUrl=") + tl + QStringLiteral(")")},
      // FileBox
      {"FileBoxGetBaseInfo", [&] { TFileBoxApi::FileBoxGetBaseInfo(101, -1099511627778LL); }, {"i:101", "l:-1099511627778"}, QStringLiteral("FileBoxGetBaseInfo(nFileBoxType=101, nID=-1099511627778)")},
      {"FileBoxEnumFiles", [&] { TFileBoxApi::FileBoxEnumFiles(-1099511627779LL, -1099511627780LL); }, {"l:-1099511627779", "l:-1099511627780"}, QStringLiteral("FileBoxEnumFiles(nFileBoxID=-1099511627779, nParentFolderID=-1099511627780)")},
      {"FileBoxCreateFolder", [&] { TFileBoxApi::FileBoxCreateFolder(-1099511627781LL, -1099511627782LL, t); }, {"l:-1099511627781", "l:-1099511627782", s}, QStringLiteral("FileBoxCreateFolder(nFileBoxID=-1099511627781, nParentFolderID=-1099511627782, szFolderName=") + tl + QStringLiteral(")")},
      {"FileBoxDeleteFolder", [&] { TFileBoxApi::FileBoxDeleteFolder(-1099511627784LL, -1099511627785LL); }, {"l:-1099511627784", "l:-1099511627785"}, QStringLiteral("FileBoxDeleteFolder(nFileBoxID=-1099511627784, nFolderID=-1099511627785)")},
      {"FileBoxRenameFolder", [&] { TFileBoxApi::FileBoxRenameFolder(-1099511627786LL, -1099511627787LL, t); }, {"l:-1099511627786", "l:-1099511627787", s}, QStringLiteral("FileBoxRenameFolder(nFileBoxID=-1099511627786, nFolderID=-1099511627787, szNewName=") + tl + QStringLiteral(")")},
      {"FileBoxMoveFolder", [&] { TFileBoxApi::FileBoxMoveFolder(-1099511627789LL, -1099511627790LL, -1099511627791LL, -1099511627792LL); }, {"l:-1099511627789", "l:-1099511627790", "l:-1099511627791", "l:-1099511627792"}, QStringLiteral("FileBoxMoveFolder(nFileBoxID=-1099511627789, nFromFolderID=-1099511627790, nToFolderID=-1099511627791, nFolderID=-1099511627792)")},
      {"FileBoxUploadFile", [&] { TFileBoxApi::FileBoxUploadFile(-1099511627793LL, -1099511627794LL, t); }, {"l:-1099511627793", "l:-1099511627794", s}, QStringLiteral("FileBoxUploadFile(nFileBoxID=-1099511627793, nFolderID=-1099511627794, szFileXml=") + tl + QStringLiteral(")")},
      {"FileBoxUploadServerFile", [&] { TFileBoxApi::FileBoxUploadServerFile(-1099511627796LL, -1099511627797LL, t, t); }, {"l:-1099511627796", "l:-1099511627797", s, s}, QStringLiteral("FileBoxUploadServerFile(nFileBoxID=-1099511627796, nFolderID=-1099511627797, szFileID=") + tl + QStringLiteral(", szFileXml=") + tl + QStringLiteral(")")},
      {"FileBoxDeleteFile", [&] { TFileBoxApi::FileBoxDeleteFile(-1099511627800LL, -1099511627801LL, t, -1099511627803LL); }, {"l:-1099511627800", "l:-1099511627801", s, "l:-1099511627803"}, QStringLiteral("FileBoxDeleteFile(nFileBoxID=-1099511627800, nFolderID=-1099511627801, szFileID=") + tl + QStringLiteral(", nFileSize=-1099511627803)")},
      {"FileBoxRenameFile", [&] { TFileBoxApi::FileBoxRenameFile(-1099511627804LL, -1099511627805LL, t, t); }, {"l:-1099511627804", "l:-1099511627805", s, s}, QStringLiteral("FileBoxRenameFile(nFileBoxID=-1099511627804, nFolderID=-1099511627805, szFileID=") + tl + QStringLiteral(", szNewName=") + tl + QStringLiteral(")")},
      {"FileBoxMoveFile", [&] { TFileBoxApi::FileBoxMoveFile(-1099511627808LL, -1099511627809LL, -1099511627810LL, t); }, {"l:-1099511627808", "l:-1099511627809", "l:-1099511627810", s}, QStringLiteral("FileBoxMoveFile(nFileBoxID=-1099511627808, nFromFolderID=-1099511627809, nToFolderID=-1099511627810, szFileID=") + tl + QStringLiteral(")")},
      {"FileBoxSubscribeBegin", [&] { TFileBoxApi::FileBoxSubscribeBegin(-1099511627812LL); }, {"l:-1099511627812"}, QStringLiteral("FileBoxSubscribeBegin(nFileBoxID=-1099511627812)")},
      {"FileBoxSubscribeEnd", [&] { TFileBoxApi::FileBoxSubscribeEnd(-1099511627813LL); }, {"l:-1099511627813"}, QStringLiteral("FileBoxSubscribeEnd(nFileBoxID=-1099511627813)")},
  };
  // Guards against a row lost or doubled in an edit, which the loop alone wouldn't notice. By
  // family in table order the rows number 18, 16, 25, 14, 4, 6, 16, 15, 3, 1, 2, 14, 11 and 13,
  // which makes 158. ASSERT ends the test here, since results from an incomplete table would
  // mislead. A new wrapper needs its row and a higher number.
  ASSERT_EQ(rows.size(), 158u);
  // One row after the other: CallOnce waits for the request before it returns, so no row starts
  // while the previous one is still on its way. A failed row doesn't stop the loop, and a single
  // run reports all the rows that are wrong.
  for (const FamilyWrapperRow& row : rows) {
    // The checks below sit on the same source lines for all rows, so without this a failure
    // wouldn't say which wrapper it belongs to.
    SCOPED_TRACE(row.exportName);
    const auto [logged, items] = CallOnce(row.exportName, row.call);
    // The log type is checked as well as the text: calls to the module are logged as lteSend, and
    // a line of the right wording under another type still fails.
    EXPECT_EQ(logged.type, lteSend);
    // Addresses differ from run to run, so they are replaced by 0x? before comparing. The prefix
    // is added here for all rows, also for those whose text starts with a class name: SetLevel is
    // expected as Facadex.TAppShareApi.SetLevel and so on. Nothing else is normalised; brackets,
    // spaces and letter case must match exactly.
    EXPECT_EQ(MaskPointers(logged.text), QStringLiteral("Facadex.") + row.log);
    // Comparing whole lists checks the number of arguments, their order, their kinds and their
    // values in one step. An id sent as an int instead of a 64-bit number fails by its tag alone.
    EXPECT_EQ(items, row.recorded);
  }
}

// The password is "***" in every e-mail log line, the empty one included; the
// module gets it as it is.
TEST_F(ApiFamilyRequests, EmailLogLinesNeverShowThePassword) {
  // Each value is a way for masking or sending to go wrong. The empty one could be logged as
  // nothing, and the one equal to the mask must still be sent as it is. The third needs two and
  // three UTF-8 bytes for some characters. The fourth has placeholders of printf and of
  // QString::arg, which a second formatting pass would expand. The last imitates the log line
  // itself: a mask that searched the finished text up to the next comma would leave its tail
  // standing.
  for (const QString& password : {QString(), QStringLiteral("***"), QStringLiteral("p\u00e4ss\u5bc6\u7801"),
                                  QStringLiteral("%s%1%n"), QStringLiteral("a, szPassword=b)")}) {
    // Names the password in use when a check fails, since all five share the lines below. For the
    // empty password the trace message is empty too.
    SCOPED_TRACE(password.toStdString());
    // The expected item is built from the plain password, so for the empty one it is just the tag
    // with nothing after it: the argument must still be sent, not left out.
    const std::string recorded = "s:" + password.toStdString();
    // The lambda captures the loop's password by reference, which is fine because CallOnce runs it
    // before returning and keeps nothing of it.
    auto [start, startItems] = CallOnce("EmailStartDetect", [&] {
      // All arguments but the password are constant, so one and the same log line is expected in
      // every round; any trace of the password, even of its length, would make a round differ.
      TEmailApi::EmailStartDetect(1, QStringLiteral("imap.example"), 993, QStringLiteral("bob"), password,
                                  true, 60, 20);
    });
    // The whole line is compared instead of searching it for the password. Such a search would
    // prove nothing here: an empty password is found in any text, and the one of three stars is
    // found in every properly masked line.
    EXPECT_EQ(start.text,
              QStringLiteral("Facadex.EmailStartDetect(nMailServerType=1, szServerUrl=imap.example, "
                             "nPort=993, szUserName=bob, szPassword=***, bUseSSL=True, "
                             "nIntervalSeconds=60, nMaxCount=20)"));
    // The password is the fifth argument, after server type, address, port and user name, hence
    // index 4. at() throws if the list is shorter, so a missing argument fails the test instead of
    // reading past the end.
    EXPECT_EQ(startItems.at(4), recorded);
    // The second wrapper that takes a password gets the same five values, because a mask in one
    // wrapper says nothing about the other. It passes false for bUseSSL, which the table above
    // only tries as true for both e-mail wrappers.
    auto [test, testItems] = CallOnce("EmailTestConnect", [&] {
      TEmailApi::EmailTestConnect(2, QStringLiteral("pop.example"), 110, QStringLiteral("bob"), password,
                                  false);
    });
    // The log line ends right after bUseSSL: this call has six arguments, without the interval and
    // the count of EmailStartDetect.
    EXPECT_EQ(test.text,
              QStringLiteral("Facadex.EmailTestConnect(nMailServerType=2, szServerUrl=pop.example, "
                             "nPort=110, szUserName=bob, szPassword=***, bUseSSL=False)"));
    // The password stands at the same index as in EmailStartDetect, since the first five arguments
    // of both calls are in the same order.
    EXPECT_EQ(testItems.at(4), recorded);
  }
}

// A push address may carry its stream key: logged masked, sent whole.
TEST_F(ApiFamilyRequests, RecordSettingsLogLineMasksThePushAddress) {
  // The address stands between other attributes on purpose of the check: with recdisplay after it,
  // a mask that ran on past the closing quote, up to the end of the element say, would swallow a
  // neighbour and be noticed.
  const QString settings = QStringLiteral(
      "<TFadexVideoRecordParam recbps=\"3\" recfps=\"5\" recpath=\"/r\" "
      "rtmpurl=\"rtmp://127.0.0.1/live/key\" recdisplay=\"0\"/>");
  // The table row for this wrapper passes a text without an address and expects it unchanged in
  // the log; this call covers the other case, where part of the argument is replaced.
  auto [logged, items] =
      CallOnce("RecordSetRecordSettings", [&] { TRecordApi::RecordSetRecordSettings(settings); });
  // The module has to get the settings byte for byte, stream key included. If the mask were
  // applied to the argument before sending, the log check below would still pass and only this one
  // would fail.
  EXPECT_EQ(items, std::vector<std::string>{"s:" + settings.toStdString()});
  // Only the value between the quotes of rtmpurl gives way to three stars. The attribute's name,
  // its quotes and the attributes on both sides stay readable, so the log still shows that an
  // address was set and what else was configured.
  EXPECT_EQ(logged.text,
            QStringLiteral("Facadex.RecordSetRecordSettings(szSettingsXml=<TFadexVideoRecordParam "
                           "recbps=\"3\" recfps=\"5\" recpath=\"/r\" rtmpurl=\"***\" "
                           "recdisplay=\"0\"/>)"));
}

// The table passes the same text for both arguments of this call, so it would pass with the two
// swapped. Here they differ, a GUID for the id and a time for the name, and a swap fails in the
// recorded items as well as in the log.
TEST_F(ApiFamilyRequests, LiveBroadcastPassesTheIdBeforeTheName) {
  // The lambda captures nothing, as both arguments are literals; the other tests need a capture
  // for their locals.
  auto [logged, items] = CallOnce("RecordStartLiveBroadcast", [] {
    TRecordApi::RecordStartLiveBroadcast(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"),
                                         QStringLiteral("2026-12-17 11:30:00"));
  });
  // The extra brackets around the expected vector are needed: the preprocessor doesn't treat
  // braces as grouping, so the comma between the two items would otherwise split the macro's
  // argument in three. The one-element list in the test before has no comma and does without them.
  EXPECT_EQ(items,
            (std::vector<std::string>{"s:6F9619FF-8B86-D011-B42D-00C04FC964FF", "s:2026-12-17 11:30:00"}));
  // Checks the labels together with the order: the first value must stand under szRecordID and the
  // second under szRecordName. A wrapper that sent the right order but logged the values under
  // each other's label would fail only here.
  EXPECT_EQ(logged.text, QStringLiteral("Facadex.RecordStartLiveBroadcast(szRecordID=6F9619FF-8B86-D011-B42D-"
                                        "00C04FC964FF, szRecordName=2026-12-17 11:30:00)"));
}

// Each requester is named by its own registry id, the same one every time.
TEST_F(ApiFamilyRequests, CustomDataIsTheRequestersRegistryId) {
  // Both objects live until the end of the test, so they can't share an address. With the first
  // one gone, the second might be created in its place, and the comparison of the two ids would
  // mean little.
  QObject first;
  QObject second;
  // The ids aren't asked for beforehand, unlike in the table test, so here a wrapper is the first
  // to bring each object to the registry.
  auto [a, firstItems] =
      CallOnce("VideoSnapshot", [&] { TVideoApi::VideoSnapshot(&first, QStringLiteral("a.bmp")); });
  // Same export as before with another requester, so only the object can account for a different
  // id. CallOnce counts one earlier request for this export, waits for the second and returns that
  // one.
  auto [b, secondItems] =
      CallOnce("VideoSnapshot", [&] { TVideoApi::VideoSnapshot(&second, QStringLiteral("b.bmp")); });
  // Back to the first object, through a wrapper of another family and after the second object has
  // been seen. This shows that the id belongs to the object and is neither handed out per call nor
  // kept separately by each family.
  auto [c, againItems] =
      CallOnce("AudioStartPlay", [&] { TAudioApi::AudioStartPlay(QStringLiteral("v.wav"), &first); });
  // Asked only after the three calls: the registry must now answer with the ids that the wrappers
  // have already sent, not give out new ones.
  const int32_t firstId = CustomDataRegistry::Instance().IdOf(&first);
  const int32_t secondId = CustomDataRegistry::Instance().IdOf(&second);
  // Needed for the checks below to mean anything: a registry that gave every object the same
  // number would satisfy all three of them.
  EXPECT_NE(firstId, secondId);
  // VideoSnapshot takes the requester as its first argument, so the id is at index 0, before the
  // file name.
  EXPECT_EQ(firstItems.at(0), "i:" + std::to_string(firstId));
  EXPECT_EQ(secondItems.at(0), "i:" + std::to_string(secondId));
  // AudioStartPlay takes the file name first, so here the id is at index 1. It must equal the
  // number that the first VideoSnapshot call sent for the same object.
  EXPECT_EQ(againItems.at(1), "i:" + std::to_string(firstId));
}

}  // namespace
}  // namespace quarv::apitest
