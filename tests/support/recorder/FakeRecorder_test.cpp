// FakeRecorder.so in a real core, loaded under two names with their own
// lists: what each copy records, how it escapes texts, the reply it writes
// into a sent buffer, and that a list of the wrong shape is not recorded.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "LoadedBus.h"
#include "RecorderLog.h"
#include "hubrix/MessageIds.h"
#include "message.pb.h"
#include "util/ParamXml.h"

namespace {

using testbus::LoadedBus;
using testrec::RecorderLog;

TEST(FakeRecorder, TwoCopiesRecordTheirOwnIdsInOrder) {
  // Both copies come from one library, so each must find its own cfg element by the name it was
  // loaded under. No file is given, so the lines go to ChatFake.rec and VideoFake.rec.
  LoadedBus bus(
      {"ChatFake=FakeRecorder", "VideoFake=FakeRecorder"},
      testrec::RecordersCfg({{"ChatFake", "CreateChatChannel=ssi;SendChatData=ilisllsb;SendQuarvMessage=q"},
                             {"VideoFake", "GetScreenCapDevName=b!screen-7;CloseScreenCapture=n"}}));
  ASSERT_TRUE(bus.Start({}));
  RecorderLog chat(bus.BinDir() / "ChatFake.rec");
  RecorderLog video(bus.BinDir() / "VideoFake.rec");

  ParamXml open;
  open.AddString("12_7").AddString("127.0.0.1").AddInt(5000);
  EXPECT_EQ(bus.Bus().Invoke(hubrix::msg::kCreateChatChannel, open.ToString()), 0);

  // Written raw, the tab would start a new item and the line break a new line; the backslash and
  // the control byte exercise two further escapes.
  const std::string text = "hi\tthere\n\\ \x01";
  ParamXml send;
  send.AddInt(0).AddLongLong(0).AddInt(1).AddString("12_7").AddLongLong(7).AddLongLong(12).AddString("seq 1");
  send.AddBytes(text.data(), static_cast<int>(text.size()));
  bus.Bus().Post(hubrix::msg::kSendChatData, send.ToString(), false, 0);

  QuarvMessage envelope;
  envelope.set_etype(EMESSAGETYPE_DATAOPER);
  envelope.set_ebusinesstype(BT_IM);
  const std::string bytes = envelope.SerializePartialAsString();
  ParamXml post;
  // The list refers to the memory of bytes, which therefore has to outlive the Post below.
  post.AddBytes(bytes.data(), static_cast<int>(bytes.size()));
  bus.Bus().Post(hubrix::msg::kSendQuarvMessage, post.ToString(), false, 0);

  // The wrong shape for CreateChatChannel: the core drops it, nothing is recorded.
  ParamXml wrong;
  // One string where the list ssi asks for two strings and an int.
  wrong.AddString("x");
  bus.Bus().Invoke(hubrix::msg::kCreateChatChannel, wrong.ToString());

  // The initial text makes a handler that writes nothing fail the comparison below.
  char buffer[256] = "untouched";
  ParamXml name;
  name.AddBytes(buffer, sizeof buffer);
  EXPECT_EQ(bus.Bus().Invoke(hubrix::msg::kGetScreenCapDevName, name.ToString()), 8);
  EXPECT_STREQ(buffer, "screen-7");
  bus.Bus().Invoke(hubrix::msg::kCloseScreenCapture, "");

  // Both chat posts run on the default pool 0 in post order, so once this last message is there
  // the earlier lines are too. A recorded wrong message would make the count below 4.
  ASSERT_TRUE(chat.WaitCount(hubrix::msg::kSendQuarvMessage, 1));
  const auto lines = chat.Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].id, hubrix::msg::kCreateChatChannel);
  EXPECT_EQ(lines[0].text, "157\ts:12_7\ts:127.0.0.1\ti:5000");
  EXPECT_EQ(lines[1].id, hubrix::msg::kSendChatData);
  ASSERT_EQ(lines[1].items.size(), 8u);
  EXPECT_EQ(lines[1].Kind(7), 'b');
  EXPECT_EQ(lines[1].Str(7), text);
  EXPECT_EQ(lines[1].Str(6), "seq 1");
  EXPECT_EQ(lines[1].Int(5), 12);
  EXPECT_EQ(lines[2].id, hubrix::msg::kSendQuarvMessage);
  EXPECT_TRUE(lines[2].Has("eType: EMESSAGETYPE_DATAOPER")) << lines[2].text;

  ASSERT_TRUE(video.WaitCount(hubrix::msg::kCloseScreenCapture, 1));
  EXPECT_EQ(video.Ids(),
            (std::vector<int>{hubrix::msg::kGetScreenCapDevName, hubrix::msg::kCloseScreenCapture}));
  // The line holds all 256 bytes of the buffer, zeros included, so only the first 8 are compared.
  EXPECT_EQ(video.Of(hubrix::msg::kGetScreenCapDevName)[0].Str(0).substr(0, 8), "screen-7");
}

// A scripted reply: the copy answers 147 with 153 built from the received
// items; a damaged entry leaves the others working.
TEST(FakeRecorder, ScriptedReplyPostsWithReceivedItems) {
  // The copy also lists the two messages it posts, so it records its own replies. The semicolon in
  // the URL is written \x3B because a raw one would end the entry. NoSuchMessage has no catalogue
  // id, so only that entry is dropped.
  LoadedBus bus({"FileFake=FakeRecorder"},
                testrec::RecordersCfg(
                    {{"FileFake",
                      "SendFile=sssilpp;EndTransFile=sslisis;RecvOffLineMessage=n",
                      {},
                      "SendFile=EndTransFile:s:$1|s:$2|l:12|i:1|s:http://h/off/$1\\x3Bv=$4$|i:$3|s:\\t;"
                      "SendFile=RecvOffLineMessage;"
                      "SendFile=NoSuchMessage:x:1"}}));
  ASSERT_TRUE(bus.Start({}));
  RecorderLog file(bus.BinDir() / "FileFake.rec");

  ParamXml send;
  // The size does not fit in 32 bits, so it must travel as an l item for $4 to give it back whole.
  send.AddString("media-1").AddString("f 1").AddString("/tmp/a.txt").AddInt(2).AddLongLong(5000000102);
  send.AddPointer(nullptr).AddPointer(nullptr);
  EXPECT_EQ(bus.Bus().Invoke(hubrix::msg::kSendFile, send.ToString()), 0);

  const auto ended = file.WaitFor(hubrix::msg::kEndTransFile);
  ASSERT_TRUE(ended.has_value());
  ASSERT_EQ(ended->items.size(), 7u);
  EXPECT_EQ(ended->Str(0), "f 1");
  EXPECT_EQ(ended->Str(1), "/tmp/a.txt");
  EXPECT_EQ(ended->Int(2), 12);
  EXPECT_EQ(ended->Int(3), 1);
  // $1 becomes "f 1", \x3B a semicolon and $4 the size; the last $ has no digit after it and stays
  // as it is.
  EXPECT_EQ(ended->Str(4), "http://h/off/f 1;v=5000000102$");
  EXPECT_EQ(ended->Int(5), 2);
  EXPECT_EQ(ended->Str(6), "\t");
  // This reply is posted after EndTransFile, so it has to be awaited before the ids are compared.
  ASSERT_TRUE(file.WaitCount(hubrix::msg::kRecvOffLineMessage, 1));
  // The message itself comes first; the replies follow it in their order.
  EXPECT_EQ(file.Ids(), (std::vector<int>{hubrix::msg::kSendFile, hubrix::msg::kEndTransFile,
                                          hubrix::msg::kRecvOffLineMessage}));
}

// With an empty cfg, the ids and the file can come only from the variables that carry the copy's
// own name.
TEST(FakeRecorder, EnvironmentNamesIdsAndFile) {
  LoadedBus bus({"AudioFake=FakeRecorder"}, "");
  const std::string file = (bus.BinDir() / "audio-lines.txt").string();
  // Set before Start, because a copy reads its configuration once, while it is being initialized.
  setenv("PALVO_RECORDER_AudioFake_IDS", "CloseAudioChannel=s", 1);
  setenv("PALVO_RECORDER_AudioFake_FILE", file.c_str(), 1);
  ASSERT_TRUE(bus.Start({}));
  // The copy has its values by now; variables left set would reach later tests in this process
  // that load an AudioFake.
  unsetenv("PALVO_RECORDER_AudioFake_IDS");
  unsetenv("PALVO_RECORDER_AudioFake_FILE");
  ParamXml close;
  close.AddString("12_7");
  bus.Bus().Post(hubrix::msg::kCloseAudioChannel, close.ToString(), false, 0);
  RecorderLog audio(file);
  const auto line = audio.WaitFor(hubrix::msg::kCloseAudioChannel, "12_7");
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(line->Str(0), "12_7");
}

}  // namespace
