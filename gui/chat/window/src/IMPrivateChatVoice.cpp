// The chat window's voice messages: the recording bar over the editor, the
// start and stop through the audio module, the progress drawn from the
// services clock with the microphone's level, and the recorded file sent as
// one voice item. One recording runs in the program at a time; a recorded
// file that is not sent is deleted.

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QUuid>
#include <QVBoxLayout>
#include <cmath>

#include "quarv/AudioCmdSender.h"
#include "quarv/AudioMsgs.h"
#include "quarv/ChatData.h"
#include "quarv/ChatItemList.h"
#include "quarv/ChatItems.h"
#include "quarv/ChatSendEditor.h"
#include "quarv/CmdSenders.h"
#include "quarv/FormOpeners.h"
#include "quarv/GuiServices.h"
#include "quarv/GuiTimer.h"
#include "quarv/IMPrivateChatFrm.h"
#include "quarv/IconsForm.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvStrfn.h"
#include "quarv/QuarvSystem.h"
#include "quarv/SkinHooks.h"
#include "quarv/SkinObject.h"
#include "quarv/User.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

constexpr int kRecordButtonWidth = 80;
constexpr int kRecordButtonHeight = 26;
// The label has the size of the pictures in the 18 by 18 image list that TranslateVoiceMessages
// takes its picture from.
constexpr int kRecordingImageSize = 18;
constexpr int kRecordingImage = 70;
constexpr int kLevelStripHeight = 3;
const QColor kRecordedFill(153, 153, 153);
const QColor kRecordedLine(121, 121, 121);
const QColor kLevelStrip(0, 138, 255);

// The bar paints the elapsed time; the window draws it.
class TRecordProgressBox : public QWidget {
 public:
  // The form is only pointed to, not owned. It reaches the box as const, so painting cannot change
  // the state of the recording.
  TRecordProgressBox(QWidget* parent, const TIMPrivateChatForm* form) : QWidget(parent), m_form(form) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter g(this);
    m_form->PaintRecordProgress(g, rect());
  }

 private:
  const TIMPrivateChatForm* m_form;
};

// Empty names and files already gone are accepted, so the result handlers can call this on every
// path without checking first.
void RemoveFile(const QString& fileName) {
  if (!fileName.isEmpty() && QFileInfo::exists(fileName)) QFile::remove(fileName);
}

}  // namespace

// ---- creation ----

void TIMPrivateChatForm::CreateVoiceMessages() {
  pnlAudioRecord = new QWidget(pnlSend);
  pnlAudioRecord->setObjectName(QStringLiteral("pnlAudioRecord"));
  pnlAudioRecord->setFixedHeight(kRecordBarHeight);
  skinseam::Attach(pnlAudioRecord, QStringLiteral("IMCHATBOTTOMPANEL"));
  auto* layout = new QHBoxLayout(pnlAudioRecord);
  layout->setContentsMargins(4, 2, 4, 2);
  layout->setSpacing(4);

  pbAudioRecordProgress = new TRecordProgressBox(pnlAudioRecord, this);
  pbAudioRecordProgress->setObjectName(QStringLiteral("pbAudioRecordProgress"));
  // The labels are children of the progress box, so what the box paints lies behind them and the
  // bar appears to fill up under the text.
  auto* over = new QHBoxLayout(pbAudioRecordProgress);
  over->setContentsMargins(4, 0, 4, 0);
  over->setSpacing(4);
  imgAudioRecording = new QLabel(pbAudioRecordProgress);
  imgAudioRecording->setObjectName(QStringLiteral("imgAudioRecording"));
  imgAudioRecording->setFixedSize(kRecordingImageSize, kRecordingImageSize);
  lblRecordingAudioMsg = new QLabel(pbAudioRecordProgress);
  lblRecordingAudioMsg->setObjectName(QStringLiteral("lblRecordingAudioMsg"));
  lblRecordTime = new QLabel(pbAudioRecordProgress);
  lblRecordTime->setObjectName(QStringLiteral("lblRecordTime"));
  lblRecordTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  over->addWidget(imgAudioRecording);
  over->addWidget(lblRecordingAudioMsg, 1);
  over->addWidget(lblRecordTime);
  layout->addWidget(pbAudioRecordProgress, 1);

  btnSendAudioMsg = new QPushButton(pnlAudioRecord);
  btnSendAudioMsg->setObjectName(QStringLiteral("btnSendAudioMsg"));
  btnStopRecordAudioMsg = new QPushButton(pnlAudioRecord);
  btnStopRecordAudioMsg->setObjectName(QStringLiteral("btnStopRecordAudioMsg"));
  for (QPushButton* button : {btnSendAudioMsg, btnStopRecordAudioMsg}) {
    button->setFixedSize(kRecordButtonWidth, kRecordButtonHeight);
    skinseam::Attach(button, QStringLiteral("BUTTON"));
    layout->addWidget(button);
  }
  connect(btnSendAudioMsg, &QPushButton::clicked, this, [this] { SendAudioMsg(); });
  connect(btnStopRecordAudioMsg, &QPushButton::clicked, this, [this] { CancelAudioMsg(); });

  // The send panel must already have its vertical layout when this runs. Position 0 puts the bar
  // above everything else in it.
  auto* sendLayout = qobject_cast<QVBoxLayout*>(pnlSend->layout());
  sendLayout->insertWidget(0, pnlAudioRecord);
  pnlAudioRecord->hide();

  // The timer only refreshes the display. The time comes from the clock in RecordElapsedMs, so a
  // late or lost tick does not falsify it.
  tmAudioRecord = new TGuiTimer(this);
  tmAudioRecord->SetInterval(kRecordTimerMs);
  connect(tmAudioRecord, &TGuiTimer::Timeout, this, &TIMPrivateChatForm::RecordTimerTick);
  connect(acToolStartRecord, &QAction::triggered, this, [this] { StartRecord(); });

  // These results reach the window for other recordings too, so the handlers compare the file ID
  // with m_recordId before they act.
  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener<TAudioRecordStartResultMsg>(this, &TIMPrivateChatForm::OnRecordStartResult);
  bus.AddListener<TAudioRecordStopResultMsg>(this, &TIMPrivateChatForm::OnRecordStopResult);
  bus.AddListener<TAudioMicCurrentLevelReportMsg>(this, &TIMPrivateChatForm::OnMicLevel);
}

void TIMPrivateChatForm::TranslateVoiceMessages() {
  lblRecordingAudioMsg->setText(QStringLiteral("正在录音......"));
  btnSendAudioMsg->setText(QStringLiteral("发送"));
  btnStopRecordAudioMsg->setText(QStringLiteral("取消"));
  imgAudioRecording->setPixmap(QPixmap::fromImage(IconsForm().pilMenus18X18.GetImage(kRecordingImage)));
}

// This asks for the bar's own hidden flag. isVisible() would also be false while the whole window
// is hidden, and ShowRecordBar would then misjudge whether the sizes still need changing.
bool TIMPrivateChatForm::RecordBarShown() const { return !pnlAudioRecord->isHidden(); }

// ---- recording ----

void TIMPrivateChatForm::StartRecord() {
  WindowContext& app = WindowCtx();
  // The shared flag keeps a second recording from starting anywhere in the program. The ID keeps
  // this window from starting again until the result of its last stop has arrived.
  if (app.VoiceMsgRecording() || !m_recordId.isEmpty() || m_destroying) return;
  const TFormOpeners& openers = FormOpenersIn(GuiServices());
  if (openers.IsMediaSettingsOpen && openers.IsMediaSettingsOpen()) {
    ShowPrompt(AppStr().CannotAudioChatWhenMediaSettings);
    return;
  }
  const TUser* me = app.Me();
  if (me == nullptr || !me->HasAudioInDevice()) {
    ShowPrompt(AppStr().OpenAudioDeviceInFailure);
    return;
  }
  btnSendAudioMsg->setEnabled(false);
  // The ID is set before the command goes out, because OnRecordStartResult ignores a result that
  // does not match it. The bar and the clock wait for that result.
  m_recordId = TQuarvStrfn::NewGuidNoBraces();
  m_sendAfterStop = false;
  app.CmdSenders().Audio().StartRecord(m_recordId);
  app.SetVoiceMsgRecording(true);
  UpdateActions();
}

void TIMPrivateChatForm::SendAudioMsg() {
  if (m_recordId.isEmpty()) return;
  // Stopping the timer keeps a further tick at the time limit from pressing the send button again.
  tmAudioRecord->Stop();
  // Nothing is sent yet. The flag tells OnRecordStopResult what to do with the file, and the ID
  // stays set until then so that the result is recognised.
  m_sendAfterStop = true;
  WindowCtx().CmdSenders().Audio().StopRecord(m_recordId);
}

void TIMPrivateChatForm::CancelAudioMsg() {
  if (m_recordId.isEmpty()) return;
  // Cancelling stops the recorder in the same way as sending; only this flag differs, and it makes
  // the stop result delete the file.
  m_sendAfterStop = false;
  WindowCtx().CmdSenders().Audio().StopRecord(m_recordId);
  WindowCtx().SetVoiceMsgRecording(false);
  UpdateActions();
}

int64_t TIMPrivateChatForm::RecordElapsedMs() const {
  // A tick of 0 means that no recording runs, which is why OnRecordStartResult never stores a 0.
  if (m_recordStartTick == 0) return 0;
  return std::max<int64_t>(WindowCtx().TickMs() - m_recordStartTick, 0);
}

void TIMPrivateChatForm::ShowRecordBar(bool show) {
  // Without this return a repeated call would move the splitter by the height of the bar a second
  // time.
  if (RecordBarShown() == show) return;
  // The send area grows by the bar, so the editor keeps its height.
  const QList<int> sizes = splitter->sizes();
  pnlAudioRecord->setVisible(show);
  if (sizes.size() == 2) {
    // With a bar 30 high, sizes of 300 and 120 become 270 and 150 on showing, and hiding turns
    // them back. The upper part is kept from going below 0.
    const int delta = show ? kRecordBarHeight : -kRecordBarHeight;
    splitter->setSizes({std::max(sizes[0] - delta, 0), sizes[1] + delta});
  }
  pnlSend->setMinimumHeight(kMinSendHeight + (show ? kRecordBarHeight : 0));
  m_sendEditor->viewport()->update();
}

void TIMPrivateChatForm::RecordTimerTick() {
  const int64_t elapsed = RecordElapsedMs();
  pbAudioRecordProgress->update();
  // Whole seconds are shown, rounded down: 12345 ms reads as 12 followed by the seconds mark.
  lblRecordTime->setText(QString::number(elapsed / 1000) + QLatin1Char('"'));
  // A recording below one second would be sent with a length of 0, so sending opens at 1000 ms.
  btnSendAudioMsg->setEnabled(elapsed >= 1000);
  // At the limit the recording is sent as if the user had pressed the button. click() has no
  // effect on a disabled button, so the line before has to come first.
  if (elapsed >= static_cast<int64_t>(kMaxRecordSeconds) * 1000) btnSendAudioMsg->click();
}

QRect TIMPrivateChatForm::RecordProgressRect(int64_t elapsedMs, const QRect& bar) {
  // The time is capped so that the fill cannot run past the bar when a tick comes late. If the
  // limit were 60 seconds, 15 seconds in a bar 200 wide would fill 50.
  const int64_t capped = std::min<int64_t>(elapsedMs, static_cast<int64_t>(kMaxRecordSeconds) * 1000);
  const int width = static_cast<int>(std::lround(static_cast<double>(capped) * bar.width() /
                                                 (static_cast<double>(kMaxRecordSeconds) * 1000)));
  return QRect(bar.left(), bar.top(), width, bar.height());
}

void TIMPrivateChatForm::PaintRecordProgress(QPainter& g, const QRect& bar) const {
  const QRect done = RecordProgressRect(RecordElapsedMs(), bar);
  if (done.width() > 0) {
    g.fillRect(done, kRecordedFill);
    g.setPen(kRecordedLine);
    // drawRect with a thin pen covers one pixel more than the rectangle in each direction, so the
    // outline is drawn one smaller to stay inside the fill.
    g.drawRect(done.adjusted(0, 0, -1, -1));
  }
  const int level = std::clamp(m_micLevel, 0, bar.width());
  // QRect::bottom() is the last row inside the rectangle, hence the + 1. In a bar from 0 with
  // height 24 the bottom is 23, and the strip covers rows 21 to 23.
  if (level > 0)
    g.fillRect(QRect(bar.left(), bar.bottom() - kLevelStripHeight + 1, level, kLevelStripHeight),
               kLevelStrip);
}

// ---- results ----

void TIMPrivateChatForm::OnRecordStartResult(TAudioRecordStartResultMsg& msg) {
  if (m_recordId.isEmpty() || msg.FileID != m_recordId || m_destroying) return;
  WindowContext& app = WindowCtx();
  // After a failed start both the shared flag and the ID are given back, or no later recording
  // could begin. The bar was not shown yet and needs no undoing.
  if (msg.DoResult != 0) {
    ShowPrompt(TPalvofn::GetErrorText(msg.DoResult));
    app.SetVoiceMsgRecording(false);
    m_recordId.clear();
    UpdateActions();
    return;
  }
  ShowPrompt(ResAudioRecordStart.Text());
  lblRecordTime->clear();
  m_micLevel = 0;
  ShowRecordBar(true);
  // The time counts from the confirmed start, not from the request. The lower bound of 1 keeps the
  // value apart from the 0 that means not running.
  m_recordStartTick = std::max<int64_t>(app.TickMs(), 1);
  tmAudioRecord->Start();
}

void TIMPrivateChatForm::OnRecordStopResult(TAudioRecordStopResultMsg& msg) {
  if (m_recordId.isEmpty() || msg.FileID != m_recordId || m_destroying) return;
  WindowContext& app = WindowCtx();
  // The length must be taken before the start tick is reset below, or it would be 0. It is rounded
  // down, so 4900 ms gives 4.
  const int seconds = static_cast<int>(std::min<int64_t>(RecordElapsedMs() / 1000, kMaxRecordSeconds));
  ShowRecordBar(false);
  tmAudioRecord->Stop();
  m_recordId.clear();
  m_recordStartTick = 0;
  app.SetVoiceMsgRecording(false);
  pnlPrompt->hide();
  UpdateActions();
  // The wish to send is copied and cleared before the early returns, so it cannot leak into the
  // next recording.
  const bool send = m_sendAfterStop;
  m_sendAfterStop = false;
  if (msg.DoResult != 0) {
    RemoveFile(msg.FullFileName);
    ShowPrompt(TPalvofn::GetErrorText(msg.DoResult));
    return;
  }
  if (!send) {
    RemoveFile(msg.FullFileName);
    return;
  }
  // The connection is checked only now, since it may have been lost while the recording ran.
  if (!app.IsOnline()) {
    RemoveFile(msg.FullFileName);
    SkinObject().ShowInfo(this, AppStr().CannotSendCmdWhenOffline);
    return;
  }
  SendVoiceMessage(msg.FileID, msg.FullFileName, seconds);
}

void TIMPrivateChatForm::SendVoiceMessage(const QString& recordId, const QString& fileName, int seconds) {
  WindowContext& app = WindowCtx();
  const QFileInfo recorded(fileName);
  // suffix() comes without its dot. The dot is added only when there is a suffix, so a file
  // without one does not end in a lone dot.
  const QString extension = recorded.suffix().isEmpty() ? QString() : QLatin1Char('.') + recorded.suffix();
  const QString& id = recordId;
  const QString target = TPalvofn::GetAudioFileName(id, extension);
  if (target.isEmpty() || !recorded.isFile()) {
    // A file the voice folder cannot hold is not sent.
    RemoveFile(fileName);
    return;
  }
  if (target != fileName) {
    QDir().mkpath(QFileInfo(target).absolutePath());
    // QFile::copy refuses to overwrite, so an older file of that name has to go first. The source
    // is removed whether or not the copy worked, which leaves no recording behind.
    QFile::remove(target);
    const bool copied = QFile::copy(fileName, target);
    QFile::remove(fileName);
    if (!copied) return;
  }
  TChatData chatData;
  auto item = std::make_unique<TAudioChatItem>();
  item->NewLine = true;
  item->SendUserID = app.MyUserID();
  item->RecvUserID = m_toUserId;
  // The item carries the ID and the extension instead of a path. They are the two values
  // GetAudioFileName built the target from, so the file can be found again with them.
  item->FileID = id;
  item->FileExt = extension;
  item->Seconds = seconds;
  chatData.ItemList()->Add(std::move(item));
  DeliverChatData(chatData, true, true, false);
}

void TIMPrivateChatForm::OnMicLevel(TAudioMicCurrentLevelReportMsg& msg) {
  // A level report is matched by state, not by a file ID. Only a window with a recording of its
  // own takes it, and after a cancel the flag is off and late reports are dropped.
  if (m_recordId.isEmpty() || !WindowCtx().VoiceMsgRecording()) return;
  m_micLevel = msg.Value;
  pbAudioRecordProgress->update();
}

}  // namespace quarv
