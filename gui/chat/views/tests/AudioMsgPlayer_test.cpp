// The voice message player offscreen against the application object:
// its state from the chat-audio table and the chat module's events, the
// playback through the audio requests and the injected results, resending,
// names that give no file, keyboard, mouse and menu, translation.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QToolButton>

#include "ChatTest.h"
#include "quarv/AudioMsgs.h"
#include "quarv/ChatMsgs.h"
#include "quarv/CustomDataRegistry.h"
#include "quarv/IMAudioMsgPlayerFram.h"
#include "quarv/ImMsgs.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoUtils.h"
#include "quarv/UIQMsgs.h"
#include "quarv/UserDB.h"

namespace quarv::chattest {
namespace audioplayertest {

namespace msg = hubrix::msg;

constexpr int kNoRow = 99;  // a case without a row in the chat-audio table

// Tests prepare the file and the table row before they create the frame, as they check its state
// right after NewPlayer returns.
class AudioMsgPlayerTest : public ChatTest {
 protected:
  // A voice message file in my Audios folder.
  QString AudioFile(const QString& id) {
    // The content need not be playable. Playback only leaves as a request, and the answer to it is
    // injected by the test.
    const QString file = TPalvofn::GetAudioFileName(id, QStringLiteral(".mp3"));
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile out(file);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("ID3 voice");
    return file;
  }

  // In the cases below a transfer state of -1 is a transfer still running, 0 a finished one, and 2
  // or 5 a failed one. The peer is the other side of the conversation: Bob for my own message,
  // otherwise the sender.
  void StoreAudio(const QString& id, int transState, int readState, int64_t sender) {
    if (transState == kNoRow) return;
    const int64_t peer = sender == kMyId ? kBobId : sender;
    m_app->MyUserDB()->ChatAudiosTable().Save(gtNone, id, readState, kNow, transState, 10,
                                              QStringLiteral(".mp3"), sender == kMyId ? kBobId : kMyId,
                                              sender, peer, 0);
  }

  // The host is shown and its events are processed before the frame is returned, because a child
  // widget reports itself visible only when its parents are.
  TIMAudioMsgPlayerFrame* NewPlayer(const QString& id, int readState, int seconds, int64_t sender) {
    auto* host = Keep(new QWidget());
    host->resize(300, 40);
    auto* frame = CreateFrame<TIMAudioMsgPlayerFrame>(host);
    frame->SetAudio(id, QStringLiteral(".mp3"), readState, seconds, sender == kMyId ? kBobId : kMyId, sender);
    host->show();
    QCoreApplication::processEvents();
    return frame;
  }

  // The custom data says which frame the result is meant for. Tests pass another frame's number
  // here to check that the result is then ignored.
  void InjectPlay(bool start, int32_t customData, int result, const QString& file) {
    const std::string params =
        ParamXml().AddString(file.toStdString()).AddInt(customData).AddInt(result).ToString();
    if (start) {
      InjectAndWait<TAudioPlayStartResultMsg>(msg::kOnAudioPlayStart, params);
    } else {
      InjectAndWait<TAudioPlayStopResultMsg>(msg::kOnAudioPlayStop, params);
    }
  }

  // The same number appears in the play request and has to come back in the result.
  static int32_t IdOf(TIMAudioMsgPlayerFrame* frame) { return CustomDataRegistry::Instance().IdOf(frame); }
};

// The audio file exists in every case, so the differences come from the table row, the read state
// and the sender alone.
TEST_F(AudioMsgPlayerTest, TransferAndReadStateDecideButtonStatusAndHint) {
  struct Case {
    int transState;
    int readState;
    bool mine;
    bool enabled;
    int picture;
    QString hint;
  };
  TIMAudioMsgPlayerFrame texts;  // the default texts
  const int waiting = TIMAudioMsgPlayerFrame::kStatusWaiting;
  const int hidden = TIMAudioMsgPlayerFrame::kStatusHidden;
  const int failed = TIMAudioMsgPlayerFrame::kImageFailed;
  const int unread = TIMAudioMsgPlayerFrame::kImageUnread;
  // My own message can be played while it is being sent or after sending failed, since the file is
  // mine; one from the other side only once it has arrived. A message without a row looks like a
  // failed one.
  const std::vector<Case> cases = {
      {-1, 0, true, true, waiting, texts.ResAudioSending.Text()},
      {-1, 0, false, false, waiting, texts.ResAudioRecving.Text()},
      {0, 0, false, true, unread, texts.ResAudioUnread.Text()},
      {0, 1, false, true, hidden, QString()},
      {0, 1, true, true, hidden, QString()},
      {2, 0, false, false, failed, texts.ResAudioRecvError.Text()},
      {5, 1, true, true, failed, texts.ResAudioSendError.Text()},
      {kNoRow, 0, false, false, failed, texts.ResAudioRecvError.Text()},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("state %1 read %2 %3")
                     .arg(c.transState)
                     .arg(c.readState)
                     .arg(c.mine ? "mine" : "theirs")
                     .toStdString());
    // A new id for each case keeps the rows and frames of earlier cases out of it.
    const QString id = QStringLiteral("state%1").arg(++n);
    AudioFile(id);
    StoreAudio(id, c.transState, c.readState, c.mine ? kMyId : kBobId);
    TIMAudioMsgPlayerFrame* frame = NewPlayer(id, c.readState, 10, c.mine ? kMyId : kBobId);
    EXPECT_EQ(frame->btnPlay->isEnabled(), c.enabled);
    EXPECT_EQ(frame->StatusPicture(), c.picture);
    EXPECT_EQ(frame->imgStatus->toolTip(), c.hint);
    EXPECT_EQ(frame->imgStatus->isVisible(), c.picture != hidden);
    EXPECT_EQ(frame->btnPlay->toolTip(), texts.ResPlayHint.Text());
  }
}

TEST_F(AudioMsgPlayerTest, TheWidthFollowsTheLength) {
  // The values fit 111 pixels plus 2.25 for each second, cut to whole pixels, with the length held
  // between 0 and 60: 23 seconds give 162.75 and so 162, while 600 gives the same as 60 and -5 the
  // same as 0.
  const std::pair<int, int> widths[] = {{23, 162}, {60, 246}, {0, 111}, {600, 246}, {-5, 111}};
  for (const auto& [seconds, width] : widths) {
    EXPECT_EQ(TIMAudioMsgPlayerFrame::WidthForSeconds(seconds), width) << seconds;
    TIMAudioMsgPlayerFrame* frame = NewPlayer(QStringLiteral("width"), 1, seconds, kBobId);
    EXPECT_EQ(frame->width(), width);
    EXPECT_EQ(frame->height(), TIMAudioMsgPlayerFrame::kHeight);
    // The label is not limited as the width is: 600 seconds are written as 600.
    EXPECT_EQ(frame->lblTime->text(), QString::number(seconds) + QLatin1Char('"'));
  }
}

// Playing an unread message marks it read in the table and in every frame
// of the same message; the progress follows the application's tick.
TEST_F(AudioMsgPlayerTest, PlayingMarksTheMessageReadEverywhere) {
  const QString file = AudioFile(QStringLiteral("voice1"));
  AudioFile(QStringLiteral("voice2"));
  StoreAudio(QStringLiteral("voice1"), 0, 0, kBobId);
  StoreAudio(QStringLiteral("voice2"), 0, 0, kBobId);
  // Two frames show the same message, as when it is open in two views; the third shows another
  // message and must stay unread.
  TIMAudioMsgPlayerFrame* rich = NewPlayer(QStringLiteral("voice1"), 0, 10, kBobId);
  TIMAudioMsgPlayerFrame* balloon = NewPlayer(QStringLiteral("voice1"), 0, 10, kBobId);
  TIMAudioMsgPlayerFrame* other = NewPlayer(QStringLiteral("voice2"), 0, 10, kBobId);

  // The request carries the number of the clicked frame, so the twin does not start playing with
  // it.
  EXPECT_EQ(Requests([&] { QTest::mouseClick(rich->btnPlay, Qt::LeftButton); }),
            QStringList{QStringLiteral("AudioStartPlay(%1|%2)").arg(file).arg(IdOf(rich))});
  EXPECT_EQ(m_app->MyUserDB()->ChatAudiosTable().GetReadState(QStringLiteral("voice1")), 1);
  for (TIMAudioMsgPlayerFrame* frame : {rich, balloon}) {
    EXPECT_EQ(frame->ReadState(), 1);
    EXPECT_EQ(frame->StatusPicture(), TIMAudioMsgPlayerFrame::kStatusHidden);
  }
  EXPECT_EQ(other->ReadState(), 0);
  EXPECT_EQ(other->StatusPicture(), TIMAudioMsgPlayerFrame::kImageUnread);
  // Between the request and its result the frame is busy and its button is off, so a second click
  // cannot send a second request.
  EXPECT_TRUE(rich->Busy());
  EXPECT_FALSE(rich->btnPlay->isEnabled());

  InjectPlay(true, IdOf(rich), 0, file);
  EXPECT_TRUE(rich->Playing());
  EXPECT_FALSE(balloon->Playing());
  EXPECT_EQ(rich->btnPlay->toolTip(), rich->ResStopHint.Text());
  // Five of ten seconds fill half the bar. The expected width is rounded up: a bar of 101 gives
  // 51.
  m_clock.Advance(5000);
  const int box = rich->pbProgress->width();
  EXPECT_EQ(rich->ProgressWidth(), (box + 1) / 2);
  // Now 25 seconds into a voice of 10, the bar stays at its full width. The playback itself goes
  // on until it is stopped, as the next click shows.
  m_clock.Advance(20000);
  EXPECT_EQ(rich->ProgressWidth(), box);

  EXPECT_EQ(Requests([&] { QTest::mouseClick(rich->btnPlay, Qt::LeftButton); }),
            QStringList{QStringLiteral("AudioStopPlay()")});
  // The frame returns to its idle state with the result of the stop, so the checks come after it.
  InjectPlay(false, IdOf(rich), 0, file);
  EXPECT_FALSE(rich->Playing());
  EXPECT_FALSE(rich->tmPlay->IsActive());
  EXPECT_EQ(rich->ProgressWidth(), 0);
  EXPECT_EQ(rich->btnPlay->toolTip(), rich->ResPlayHint.Text());
}

// A failed start or stop shows the module's result as the button's hint;
// results for another frame's id are not this frame's.
TEST_F(AudioMsgPlayerTest, StartAndStopErrorsShowTheirText) {
  // "own" chooses whether the result carries the number of the tested frame or of the bystander;
  // "busy" and "hint" are what the tested frame must show afterwards.
  struct Case {
    bool start;
    bool own;
    int result;
    bool busy;
    QString hint;
  };
  TIMAudioMsgPlayerFrame texts;
  // With the other frame's number nothing moves: the tested frame stays busy and keeps its hint,
  // which is the play hint before a start and the stop hint while it plays.
  const std::vector<Case> cases = {
      {true, true, 700, false, TPalvofn::GetErrorText(700)},
      {true, false, 700, true, texts.ResPlayHint.Text()},
      {false, true, 701, false, TPalvofn::GetErrorText(701)},
      {false, false, 701, true, texts.ResStopHint.Text()},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 %2 %3")
                     .arg(c.start ? "start" : "stop", c.own ? "own" : "other")
                     .arg(c.result)
                     .toStdString());
    const QString id = QStringLiteral("error%1").arg(++n);
    const QString file = AudioFile(id);
    StoreAudio(id, 0, 1, kBobId);
    TIMAudioMsgPlayerFrame* frame = NewPlayer(id, 1, 10, kBobId);
    // Shows the same message as the tested frame, so only the number in the result can tell the
    // two apart.
    TIMAudioMsgPlayerFrame* bystander = NewPlayer(id, 1, 10, kBobId);
    frame->Play();
    // A stop needs a running playback, so the start is first answered with success.
    if (!c.start) {
      InjectPlay(true, IdOf(frame), 0, file);
      frame->Stop();
    }
    InjectPlay(c.start, c.own ? IdOf(frame) : IdOf(bystander), c.result, file);
    EXPECT_EQ(frame->Busy(), c.busy);
    EXPECT_EQ(frame->btnPlay->toolTip(), c.hint);
    // Holds even when the result was addressed to the bystander, which never asked for anything.
    EXPECT_FALSE(bystander->Busy());
  }
}

// Only the sender resends a failed message, and only while online; a lost
// connection fails a transfer that runs.
TEST_F(AudioMsgPlayerTest, ResendAndTheLostConnection) {
  const QString file = AudioFile(QStringLiteral("mine"));
  // One row for each situation: my failed message, a failed one from Bob, one still on its way and
  // one that is finished.
  StoreAudio(QStringLiteral("mine"), 5, 1, kMyId);
  StoreAudio(QStringLiteral("theirs"), 2, 0, kBobId);
  StoreAudio(QStringLiteral("running"), -1, 0, kBobId);
  StoreAudio(QStringLiteral("done"), 0, 1, kBobId);
  TIMAudioMsgPlayerFrame* mine = NewPlayer(QStringLiteral("mine"), 1, 12, kMyId);
  TIMAudioMsgPlayerFrame* theirs = NewPlayer(QStringLiteral("theirs"), 0, 12, kBobId);
  TIMAudioMsgPlayerFrame* running = NewPlayer(QStringLiteral("running"), 0, 12, kBobId);
  TIMAudioMsgPlayerFrame* done = NewPlayer(QStringLiteral("done"), 1, 12, kBobId);

  // The other side's failed message: nothing to do.
  EXPECT_EQ(Requests([&] { QTest::mouseClick(theirs->imgStatus, Qt::LeftButton); }), QStringList());
  EXPECT_EQ(boxes, QStringList());

  // Only the running transfer changes, from -1 to 2. The finished one stays at 0, and my failed
  // one still has its 5 further down.
  InjectAndWait<TImServerDisconnectedMsg>(msg::kOnImDisconnected, ParamXml().ToString());
  EXPECT_EQ(running->TransState(), 2);
  EXPECT_EQ(running->StatusPicture(), TIMAudioMsgPlayerFrame::kImageFailed);
  EXPECT_EQ(done->TransState(), 0);
  // Offline, the click ends in a message box. No request leaves, and the state is not set to
  // sending.
  EXPECT_EQ(Requests([&] { QTest::mouseClick(mine->imgStatus, Qt::LeftButton); }), QStringList());
  EXPECT_EQ(boxes, QStringList{AppStr().CannotSendCmdWhenOffline});
  EXPECT_EQ(mine->TransState(), 5);

  LogIn(kMyId, kNow, 1, QStringLiteral("db1"));
  // The same click after logging in again now resends.
  const QStringList sent = Requests([&] { QTest::mouseClick(mine->imgStatus, Qt::LeftButton); });
  // Must hold before the two entries are read by index. The message that describes the voice goes
  // first, the audio file follows as a second request.
  ASSERT_EQ(sent.size(), 2);
  EXPECT_TRUE(sent[0].startsWith(QStringLiteral("ChatSendTextMessage(0|0|%1|").arg(kBobId)))
      << sent[0].toStdString();
  EXPECT_TRUE(sent[0].contains(QStringLiteral("TAudioChatItem"))) << sent[0].toStdString();
  EXPECT_TRUE(sent[0].contains(QStringLiteral("mine"))) << sent[0].toStdString();
  EXPECT_EQ(sent[1], QStringLiteral("ChatSendBinaryMessage(0|0|%1|3|mine|%2)").arg(kBobId).arg(file));
  // The frame shows the transfer as running right after the click, without waiting for an answer.
  EXPECT_EQ(mine->TransState(), -1);
  EXPECT_EQ(mine->StatusPicture(), TIMAudioMsgPlayerFrame::kStatusWaiting);
}

// The chat module's events move the transfer state of the message they name only.
TEST_F(AudioMsgPlayerTest, ChatEventsMoveTheTransferState) {
  struct Case {
    const char* name;
    std::function<void(TQMsgMonitor&)> send;
    int voiceState;  // of the frame of "voice"
  };
  const QString received = TPalvofn::GetAudioFileName(QStringLiteral("voice"), QStringLiteral(".mp3"));
  // The expected states differ by event: a failed download ends in 2 although its result was 1,
  // while a send error is kept as it is, 7. A picture with the same id or a result for another id
  // leaves the state at -1.
  const std::vector<Case> cases = {
      {"received",
       [&](TQMsgMonitor& bus) {
         TChatRecvBinaryMessageMsg m;
         m.BinaryType = TChatData::kAudioBinary;
         m.BinaryID = QStringLiteral("voice");
         m.FileName = received;
         bus.Send(m);
       },
       0},
      {"a picture of that id is no voice",
       [](TQMsgMonitor& bus) {
         TChatRecvBinaryMessageMsg m;
         m.BinaryType = TChatData::kPictureBinary;
         m.BinaryID = QStringLiteral("voice");
         bus.Send(m);
       },
       -1},
      {"the download failed",
       [](TQMsgMonitor& bus) {
         TChatMonitorRecvBinaryResultMsg m;
         m.BinaryType = TChatData::kAudioBinary;
         m.BinaryID = QStringLiteral("voice");
         m.DownloadResult = 1;
         bus.Send(m);
       },
       2},
      {"another message failed",
       [](TQMsgMonitor& bus) {
         TChatMonitorRecvBinaryResultMsg m;
         m.BinaryType = TChatData::kAudioBinary;
         m.BinaryID = QStringLiteral("other");
         m.DownloadResult = 1;
         bus.Send(m);
       },
       -1},
      {"sent with an error",
       [](TQMsgMonitor& bus) {
         TChatSendBinaryMessageResultMsg m;
         m.BinaryType = TChatData::kAudioBinary;
         m.BinaryID = QStringLiteral("voice");
         m.SendResult = 7;
         bus.Send(m);
       },
       7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreAudio(QStringLiteral("voice"), -1, 0, kBobId);
    // The cases share one id, so its row already exists from the second case on. Setting the state
    // explicitly makes each case start at -1 whatever Save does with an existing row.
    m_app->MyUserDB()->ChatAudiosTable().SetTransState(QStringLiteral("voice"), -1);
    TIMAudioMsgPlayerFrame* frame = NewPlayer(QStringLiteral("voice"), 0, 10, kBobId);
    // Both frames must follow the event, not just the one created first.
    TIMAudioMsgPlayerFrame* twin = NewPlayer(QStringLiteral("voice"), 0, 10, kBobId);
    // Without this start value the cases that expect -1 would prove nothing.
    ASSERT_EQ(frame->TransState(), -1);
    c.send(m_app->Bus());
    EXPECT_EQ(frame->TransState(), c.voiceState);
    EXPECT_EQ(twin->TransState(), c.voiceState);
    if (c.voiceState == 0) {
      // The frame takes over the file name from the event and can play at once.
      EXPECT_EQ(frame->FileName(), received);
      EXPECT_TRUE(frame->btnPlay->isEnabled());
      EXPECT_EQ(frame->StatusPicture(), TIMAudioMsgPlayerFrame::kImageUnread);
    }
  }
}

// An id or an extension that gives no safe file name is never looked up:
// the frame shows its failed state and plays nothing.
TEST_F(AudioMsgPlayerTest, AnUnsafeNameReadsNoFile) {
  const QString folder = TPalvofn::GetUserFolder() + QStringLiteral("Audios/");
  QDir().mkpath(folder);
  // What a plain join of folder, id and extension would have found.
  for (const QString& bait :
       {QStringLiteral("voice.mp 3"), QStringLiteral("voice.toolongextension"), QStringLiteral("voicemp3")}) {
    QFile file(folder + bait);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("ID3");
  }
  // The first three names match the bait files above and fail through their extension: a space in
  // it, too long, no leading dot. The other two fail through the id: a parent folder and a control
  // character.
  const std::pair<QString, QString> names[] = {
      {QStringLiteral("voice"), QStringLiteral(".mp 3")},
      {QStringLiteral("voice"), QStringLiteral(".toolongextension")},
      {QStringLiteral("voice"), QStringLiteral("mp3")},
      {QStringLiteral(".."), QStringLiteral(".mp3")},
      {QStringLiteral("vo") + QChar(1) + QStringLiteral("ice"), QStringLiteral(".mp3")}};
  TIMAudioMsgPlayerFrame texts;
  for (const auto& [id, ext] : names) {
    SCOPED_TRACE((id + ext).toStdString());
    auto* host = Keep(new QWidget());
    auto* frame = CreateFrame<TIMAudioMsgPlayerFrame>(host);
    // Sent by me, because a failed message keeps its play button enabled only for its sender, and
    // the click below has to reach the button.
    frame->SetAudio(id, ext, 1, 5, kBobId, kMyId);
    host->show();
    EXPECT_EQ(frame->FileName(), QString());
    EXPECT_EQ(frame->TransState(), 2);
    EXPECT_EQ(frame->StatusPicture(), TIMAudioMsgPlayerFrame::kImageFailed);
    // The click is answered with a hint on the button, and no request goes out.
    EXPECT_EQ(Requests([&] { QTest::mouseClick(frame->btnPlay, Qt::LeftButton); }), QStringList());
    EXPECT_EQ(frame->btnPlay->toolTip(), texts.ResPlayFailue.Text());
  }
}

// The button by keyboard and mouse, the menu by mouse and keyboard, and a
// playback that stops when its frame goes.
TEST_F(AudioMsgPlayerTest, KeyboardMouseAndMenu) {
  const QString file = AudioFile(QStringLiteral("keys"));
  StoreAudio(QStringLiteral("keys"), 0, 1, kMyId);
  TIMAudioMsgPlayerFrame* frame = NewPlayer(QStringLiteral("keys"), 1, 30, kMyId);
  frame->btnPlay->setFocus();
  EXPECT_EQ(Requests([&] { QTest::keyClick(frame->btnPlay, Qt::Key_Space); }),
            QStringList{QStringLiteral("AudioStartPlay(%1|%2)").arg(file).arg(IdOf(frame))});
  InjectPlay(true, IdOf(frame), 0, file);

  // The mouse event goes to the background panel and the keyboard event further down to the
  // button; both have to open a menu.
  QContextMenuEvent byMouse(QContextMenuEvent::Mouse, QPoint(60, 10), frame->mapToGlobal(QPoint(60, 10)));
  QCoreApplication::sendEvent(frame->pnlPlayerBg, &byMouse);
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus[0], frame->ppAudioMsgPlayer);
  // The entries follow the playback: while it plays only Stop can be chosen, and after the stop
  // result only Play.
  EXPECT_FALSE(frame->pmPlay->isEnabled());
  EXPECT_TRUE(frame->pmStop->isEnabled());
  EXPECT_EQ(Requests([&] { frame->pmStop->trigger(); }), QStringList{QStringLiteral("AudioStopPlay()")});
  // Without this result the frame would still be waiting for its stop when the second menu opens.
  InjectPlay(false, IdOf(frame), 0, file);

  QContextMenuEvent byKeyboard(QContextMenuEvent::Keyboard, QPoint(0, 0),
                               frame->btnPlay->mapToGlobal(QPoint(0, 0)));
  QCoreApplication::sendEvent(frame->btnPlay, &byKeyboard);
  ASSERT_EQ(menus.size(), 2u);
  EXPECT_TRUE(frame->pmPlay->isEnabled());
  EXPECT_FALSE(frame->pmStop->isEnabled());
  EXPECT_EQ(Requests([&] { frame->pmPlay->trigger(); }),
            QStringList{QStringLiteral("AudioStartPlay(%1|%2)").arg(file).arg(IdOf(frame))});
  // Leaves the voice playing on purpose, for the last check of this test.
  InjectPlay(true, IdOf(frame), 0, file);
  // Tab goes from the button to the status picture when it shows.
  EXPECT_EQ(frame->btnPlay->focusPolicy(), Qt::StrongFocus);
  EXPECT_EQ(frame->imgStatus->focusPolicy(), Qt::TabFocus);

  // Dropping the last window destroys the player in it, and that alone must send the stop request.
  // The frame pointer must not be used after this.
  EXPECT_EQ(Requests([&] { m_windows.pop_back(); }), QStringList{QStringLiteral("AudioStopPlay()")});
}

TEST_F(AudioMsgPlayerTest, TranslationAndSkins) {
  AudioFile(QStringLiteral("words"));
  StoreAudio(QStringLiteral("words"), 0, 0, kBobId);
  {
    // English applies until the end of this block, and the frame has to be created inside it to
    // get the English texts.
    palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
    TIMAudioMsgPlayerFrame* frame = NewPlayer(QStringLiteral("words"), 0, 15, kBobId);
    EXPECT_EQ(palvotest::MissingLanguageKeys(frame), QStringList());
    // Texts that were not translated would still contain Chinese characters.
    EXPECT_EQ(palvotest::HanTexts(frame), QStringList());
    EXPECT_EQ(frame->pmPlay->text(), QStringLiteral("Play"));
    EXPECT_EQ(frame->imgStatus->toolTip(), frame->ResAudioUnread.Text());
    EXPECT_FALSE(palvotest::HoldsHan(frame->ResAudioUnread.Text()));
  }
  // Created after the language scope has ended, so it shows the built-in texts again.
  TIMAudioMsgPlayerFrame* frame = NewPlayer(QStringLiteral("words"), 0, 15, kBobId);
  EXPECT_EQ(frame->ResPlayFailue.Text(), QStringLiteral("播放失败"));
  const QImage before = Picture(frame->parentWidget());
  SetSkin(TSkinObject::LoginSkinName());
  // The picture taken before the change has to differ, which shows that the frame repaints with
  // the new skin.
  EXPECT_NE(Picture(frame->parentWidget()), before);
  // The skin is set back so that the change does not outlast this test.
  SetSkin(TSkinObject::DefaultSkinName());
}

}  // namespace audioplayertest
}  // namespace quarv::chattest
