// The chat window's voice messages on the test clock: the start's checks
// and its error, the bar and its Send button's first second, the message
// sent by itself at 60 seconds, Cancel and an offline stop deleting the
// file, a file recorded elsewhere moved into place, one recording in the
// program, and closing while recording.

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>

#include "ChatTest.h"
#include "hubrix/MessageIds.h"
#include "quarv/AudioMsgs.h"
#include "quarv/ChatRecvRichView.h"
#include "quarv/ChatRecvView.h"
#include "quarv/ChatWindows.h"
#include "quarv/FormOpeners.h"
#include "quarv/IMPrivateChatFrm.h"
#include "quarv/ImMsgs.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoUtils.h"

namespace quarv::chattest {
namespace {

// Each test drives a chat form while playing the audio module itself: it sends the start and stop
// results over the app's bus, and recording time passes through the test clock. The usual order is
// Form, Recording, clock steps or a button click, then Stopped, which reports the record id that
// Recording kept. RecordRequests and VoiceSent run an action and return what the form asked the
// recorder or sent to the chat, with the varying record id written as R. Message boxes are
// answered by the RunDialog hook from the answer field and logged in boxes.
const char kMicAndSpeakers[] =
    "<xml><audioin defaultid='m1'><devicelist><device id='m1' desc='Mic'/></devicelist></audioin>"
    "<audioout defaultid='s1'><devicelist><device id='s1' desc='Speakers'/></devicelist></audioout></xml>";

class ChatVoiceMessageTest : public ChatTest {
 protected:
  bool WithMyConfig() const override { return true; }

  void SetUp() override {
    ChatTest::SetUp();
    m_bob = NewUser(kBobId, QStringLiteral("Bob"));
    m_bob->IMUserInfo().SetStatus(usOnline);
    // The lambda reads the field at each call, so a test can flip mediaSettingsOpen at any moment
    // without registering the opener again.
    FormOpenersIn(*m_services).IsMediaSettingsOpen = [this] { return mediaSettingsOpen; };
    RegisterChatWindows(*m_services);
    InjectAndWait<TAudioEnumDeviceMsg>(hubrix::msg::kOnAudioEnumDevices,
                                       ParamXml().AddString(kMicAndSpeakers).ToString());
    // A message box has its text logged and the button named by answer clicked; if the box has no
    // such button, nothing is clicked. The return value is Accepted whatever was pressed, so the
    // choice can be read from the clicked button but not from the result.
    m_services->RunDialog = [this](QDialog& dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
        boxes << box->text();
        if (QAbstractButton* pressed = box->button(answer)) pressed->click();
      }
      return static_cast<int>(QDialog::Accepted);
    };
  }

  void TearDown() override {
    // The forms are collected before any is deleted. If deleting one form takes another with it,
    // its QPointer turns null and the delete does nothing. This must come before the base
    // TearDown, so the forms are gone first.
    QList<QPointer<TIMPrivateChatForm>> forms;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* form = qobject_cast<TIMPrivateChatForm*>(widget)) forms << form;
    for (const QPointer<TIMPrivateChatForm>& form : forms) delete form.data();
    ChatTest::TearDown();
  }

  TIMPrivateChatForm* Form() {
    auto* form = CreateForm<TIMPrivateChatForm>(m_bob);
    form->show();
    QCoreApplication::processEvents();
    return form;
  }

  QStringList RecordRequests(const std::function<void()>& action) {
    QStringList made = appcoretest::RequestTexts(Recorder(), action, {"AudioStartRecord", "AudioStopRecord"});
    // The id is read after the action has run, so a recording begun inside the action is replaced
    // as well. An empty id is skipped because an empty search text would match at every position.
    if (!m_recordId.isEmpty()) made.replaceInStrings(m_recordId, QStringLiteral("R"));
    return made;
  }

  // Starts a recording and answers it as the audio module would.
  void Recording(TIMPrivateChatForm* form, int result = 0) {
    form->StartRecord();
    m_recordId = form->RecordID();
    // The form makes the id during StartRecord, before the module answers, and the result has to
    // carry the same one. An empty id means the start was refused; the assert then leaves this
    // helper before a result is sent, but the calling test runs on.
    ASSERT_FALSE(m_recordId.isEmpty());
    TAudioRecordStartResultMsg started;
    started.FileID = m_recordId;
    started.DoResult = result;
    m_app->Bus().Send(started);
  }

  // The audio module wrote the file and reports its stop.
  QString Stopped(const QString& fileName = QString(), int result = 0) {
    const QString file =
        fileName.isEmpty() ? TPalvofn::GetAudioFileName(m_recordId, QStringLiteral(".mp3")) : fileName;
    // Opening a file for writing does not create its folder, and the tests check the file on disk,
    // so the path has to exist first.
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile out(file);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("ID3 voice");
    out.close();
    TAudioRecordStopResultMsg stopped;
    stopped.FileID = m_recordId;
    stopped.DoResult = result;
    stopped.FullFileName = file;
    m_app->Bus().Send(stopped);
    QCoreApplication::processEvents();
    return file;
  }

  static QString PromptText(TIMPrivateChatForm* form) {
    // An empty string means the label is hidden, even if it still holds an old text.
    return form->lblPrompt->isVisibleTo(form) ? form->lblPrompt->text() : QString();
  }

  // The voice items sent: "<id><ext> <seconds>s", the record id as "R".
  QStringList VoiceSent(const std::function<void()>& action) {
    // The ids are part of the pattern: 7001 must be the sender and 7002 the receiver, and the
    // attributes must stand in this order.
    static const QRegularExpression item(
        QStringLiteral("<TAudioChatItem NewLine=\"True\" FileExt=\"([^\"]*)\" FileID=\"([^\"]*)\" "
                       "RecvUserID=\"7002\" Seconds=\"(\\d+)\" SendUserID=\"7001\"/>"));
    QStringList sent;
    for (const QString& request : Requests(action)) {
      if (!request.startsWith(QLatin1String("ChatSendTextMessage("))) continue;
      const QRegularExpressionMatch match = item.match(request);
      // FileExt .mp3 with 60 seconds becomes "R.mp3 60s". A chat message that does not match is
      // returned whole, so it shows up in the comparison instead of vanishing.
      sent << (match.hasMatch()
                   ? QStringLiteral("%1%2 %3s")
                         .arg(QString(match.captured(2)).replace(m_recordId, QStringLiteral("R")),
                              match.captured(1), match.captured(3))
                   : request);
    }
    return sent;
  }

  TUser* m_bob = nullptr;
  bool mediaSettingsOpen = false;
  // Stays set after the form has cleared its own id, so a late stop result can still name the
  // recording.
  QString m_recordId;
  QMessageBox::StandardButton answer = QMessageBox::Yes;
};

TEST_F(ChatVoiceMessageTest, StartChecksAndAStartErrorClearTheFlag) {
  TIMPrivateChatForm* form = Form();
  mediaSettingsOpen = true;
  EXPECT_EQ(RecordRequests([&] { form->StartRecord(); }), QStringList());
  EXPECT_EQ(PromptText(form), AppStr().CannotAudioChatWhenMediaSettings);
  mediaSettingsOpen = false;

  // The start request goes out before the error comes back, so it is listed although the recording
  // never ran.
  const QStringList made = RecordRequests([&] { Recording(form, -702); });
  EXPECT_EQ(made, QStringList{QStringLiteral("AudioStartRecord(R)")});
  EXPECT_EQ(PromptText(form), TPalvofn::GetErrorText(-702));
  EXPECT_FALSE(m_app->VoiceMsgRecording());
  EXPECT_TRUE(form->RecordID().isEmpty());
  EXPECT_FALSE(form->RecordBarShown());
  EXPECT_TRUE(form->acToolStartRecord->isEnabled());
}

TEST_F(ChatVoiceMessageTest, BarShowsSendWaitsASecondAndSixtySecondsSendByItself) {
  TIMPrivateChatForm* form = Form();
  // The clock leaves zero before the start, so the times below hold only when counted from the
  // start: 900 ms later the label must read 0, not 1.
  m_clock.Advance(1000);
  Recording(form);
  EXPECT_TRUE(form->RecordBarShown());
  EXPECT_EQ(PromptText(form), form->ResAudioRecordStart.Text());
  EXPECT_TRUE(m_app->VoiceMsgRecording());
  EXPECT_FALSE(form->acToolStartRecord->isEnabled());
  m_clock.Advance(900);
  EXPECT_FALSE(form->btnSendAudioMsg->isEnabled());
  EXPECT_EQ(form->lblRecordTime->text(), QStringLiteral("0\""));
  m_clock.Advance(200);
  EXPECT_TRUE(form->btnSendAudioMsg->isEnabled());
  EXPECT_EQ(form->lblRecordTime->text(), QStringLiteral("1\""));
  // The bar's progress: half the width at 30 seconds.
  EXPECT_EQ(TIMPrivateChatForm::RecordProgressRect(30000, QRect(0, 0, 200, 20)), QRect(0, 0, 100, 20));
  // 90 seconds would give 300 pixels at this rate; the bar stops at the full 200.
  EXPECT_EQ(TIMPrivateChatForm::RecordProgressRect(90000, QRect(0, 0, 200, 20)).width(), 200);

  // 900 + 200 + 59000 ms is 60.1 seconds. Passing the limit only asks for the stop; the message
  // goes out once the stop result arrives.
  const QStringList made = RecordRequests([&] { m_clock.Advance(59000); });
  EXPECT_EQ(made, QStringList{QStringLiteral("AudioStopRecord(R)")});
  QString file;
  const QStringList sent = VoiceSent([&] { file = Stopped(); });
  EXPECT_EQ(sent, QStringList{QStringLiteral("R.mp3 60s")});
  EXPECT_TRUE(QFileInfo::exists(file));
  EXPECT_FALSE(form->RecordBarShown());
  EXPECT_FALSE(m_app->VoiceMsgRecording());
  EXPECT_TRUE(form->acToolStartRecord->isEnabled());
  EXPECT_EQ(form->RecvView()->RichView()->RowTexts().size(), 1);
}

TEST_F(ChatVoiceMessageTest, CancelAndAnOfflineStopDeleteTheFile) {
  TIMPrivateChatForm* form = Form();
  Recording(form);
  m_clock.Advance(3000);
  form->btnStopRecordAudioMsg->click();
  // The flag falls at the click, without waiting for the module's stop result.
  EXPECT_FALSE(m_app->VoiceMsgRecording());
  QString file;
  EXPECT_EQ(VoiceSent([&] { file = Stopped(); }), QStringList());
  EXPECT_FALSE(QFileInfo::exists(file));

  Recording(form);
  m_clock.Advance(3000);
  form->btnSendAudioMsg->click();
  // The connection drops between the click on Send and the stop result, so the offline check has
  // to happen when the file arrives.
  TImServerDisconnectedMsg lost;
  m_app->Bus().Send(lost);
  boxes.clear();
  EXPECT_EQ(VoiceSent([&] { file = Stopped(); }), QStringList());
  EXPECT_FALSE(QFileInfo::exists(file));
  EXPECT_EQ(boxes, QStringList{AppStr().CannotSendCmdWhenOffline});
}

TEST_F(ChatVoiceMessageTest, AFileRecordedElsewhereMovesIntoTheVoiceFolder) {
  TIMPrivateChatForm* form = Form();
  Recording(form);
  m_clock.Advance(2500);
  form->btnSendAudioMsg->click();
  const QString elsewhere = m_home.filePath(QStringLiteral("tmp/recorded.mp3"));
  // 2.5 seconds are sent as 2: the fraction is dropped, not rounded.
  EXPECT_EQ(VoiceSent([&] { Stopped(elsewhere); }), QStringList{QStringLiteral("R.mp3 2s")});
  EXPECT_FALSE(QFileInfo::exists(elsewhere));
  EXPECT_TRUE(QFileInfo::exists(TPalvofn::GetAudioFileName(m_recordId, QStringLiteral(".mp3"))));
}

TEST_F(ChatVoiceMessageTest, OneRecordingInTheProgramAndClosingAsksFirst) {
  TIMPrivateChatForm* form = Form();
  TUser* carol = NewUser(kCarolId, QStringLiteral("Carol"));
  auto* other = CreateForm<TIMPrivateChatForm>(carol);
  other->show();
  Recording(form);
  EXPECT_EQ(RecordRequests([&] { other->StartRecord(); }), QStringList());
  EXPECT_TRUE(other->RecordID().isEmpty());

  // No keeps the window and the recording.
  answer = QMessageBox::No;
  boxes.clear();
  EXPECT_EQ(RecordRequests([&] { EXPECT_FALSE(form->CanCloseChat()); }), QStringList());
  EXPECT_EQ(boxes, QStringList{form->ResConfirmCloseWhenAudioRecording.Text()});
  EXPECT_TRUE(m_app->VoiceMsgRecording());
  // Yes cancels it.
  answer = QMessageBox::Yes;
  EXPECT_EQ(RecordRequests([&] { EXPECT_TRUE(form->CanCloseChat()); }),
            QStringList{QStringLiteral("AudioStopRecord(R)")});
  EXPECT_FALSE(m_app->VoiceMsgRecording());
}

TEST_F(ChatVoiceMessageTest, Screenshots) {
  SaveScreenshots(QStringLiteral("chat-voice-recording"), [this]() -> QWidget* {
    auto* form = CreateForm<TIMPrivateChatForm>(m_bob);
    form->show();
    Recording(form);
    TAudioMicCurrentLevelReportMsg level;
    level.Value = 40;
    m_app->Bus().Send(level);
    m_clock.Advance(12300);
    // The next window may record again.
    form->CancelAudioMsg();
    // CancelAudioMsg frees the program-wide recording flag; the button is then enabled by hand so
    // that the picture shows it ready to send.
    form->btnSendAudioMsg->setEnabled(true);
    return form;
  });
}

}  // namespace
}  // namespace quarv::chattest
