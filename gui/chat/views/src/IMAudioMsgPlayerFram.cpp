/*
 * Plays one voice message from a small bar with a play button, a progress box, the length in
 * seconds and a status icon. SetAudio ties the bar to a file ID, and bus messages about that ID
 * then move m_transState (-1 under way, 0 done, others failed) and m_readState (0 unread). Play
 * and Stop only send commands: m_busy disables the button until the result message arrives, and
 * that message settles m_playing. BroadcastState passes the state to other bars showing the same
 * file, while RefreshButtons and RefreshStatus turn it into icons and hints.
 */
#include "quarv/IMAudioMsgPlayerFram.h"

#include <QContextMenuEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMovie>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

#include "quarv/AudioCmdSender.h"
#include "quarv/AudioMsgs.h"
#include "quarv/ChatCmdSender.h"
#include "quarv/ChatData.h"
#include "quarv/ChatEventGuard.h"
#include "quarv/ChatItemList.h"
#include "quarv/ChatMsgs.h"
#include "quarv/ChatPopupMenu.h"
#include "quarv/CmdSenders.h"
#include "quarv/CustomDataRegistry.h"
#include "quarv/FormClassRegistry.h"
#include "quarv/GuiServices.h"
#include "quarv/GuiTimer.h"
#include "quarv/IconsForm.h"
#include "quarv/ImMsgs.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoUtils.h"
#include "quarv/PerformanceTest.h"
#include "quarv/SkinHooks.h"
#include "quarv/SkinObject.h"
#include "quarv/SkinPopupMenu.h"
#include "quarv/UIQMsgs.h"
#include "quarv/UserDB.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// The bar's colours: its border, the play button's background and hot
// frame, the progress box and its filled part.
const QColor kPlayerBorderPen(228, 228, 228);
const QColor kPlayerBorderBrush(242, 242, 242);
const QColor kPlayButtonHotPen(148, 154, 161);
const QColor kPlayButtonHotBrush(251, 251, 251);
const QColor kProgressPen(121, 121, 121);
const QColor kProgressBrush(212, 212, 212);
const QColor kProgressFill(153, 153, 153);
constexpr qreal kPlayerCorner = 4;

// The parts' places, from the bar's width.
constexpr int kBorderRightRoom = 32;
constexpr int kPlayButtonLeft = 5;
constexpr int kPlayButtonTop = 3;
constexpr int kPlayButtonSide = 20;
constexpr int kProgressLeft = 29;
constexpr int kProgressTop = 10;
constexpr int kProgressHeight = 6;
// Taken off the bar's width together with the left offset: the box ends 64 pixels before the right
// edge, 9 before the time label. A bar 111 wide leaves it 18 pixels.
constexpr int kProgressRightRoom = 93;
constexpr int kTimeRightRoom = 55;
constexpr int kTimeTop = 6;
constexpr int kTimeWidth = 28;
constexpr int kStatusRightRoom = 27;
constexpr int kStatusTop = 2;
constexpr int kStatusSide = 22;

// A failed message's mark keeps its warning colour in every skin.
const QColor kPlayerFailedColor(0xD6, 0x45, 0x41);

QString WaitingPicture() { return TPalvofn::GetLocalizedImageFile(QStringLiteral("Chat/Waiting.gif")); }

// A picture of the shared menu list in one colour: the bar sits on the
// views' paper, light in every skin, while the list follows the skin.
QImage TintedPicture(int index, const QColor& colour) {
  QImage image =
      IconsForm().pilMenus18X18.GetImage(index).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // A painter cannot work on a null image, so a missing picture is handed back as it is.
  if (image.isNull()) return image;
  QPainter g(&image);
  // SourceIn keeps the picture's alpha as the shape and takes the colour from the fill; a
  // translucent colour thins the shape further.
  g.setCompositionMode(QPainter::CompositionMode_SourceIn);
  g.fillRect(image.rect(), colour);
  return image;
}

}  // namespace

TIMAudioMsgPlayerFrame::TIMAudioMsgPlayerFrame(QWidget* owner) : TBaseFrame(owner) {
  setFixedHeight(kHeight);
  setFocusPolicy(Qt::NoFocus);
  SetSkinned(false);
  // A press on the bar is no drag of its window.
  connect(this, &TBaseFrame::Click, this, [this] { btnPlay->setFocus(Qt::MouseFocusReason); });

  pnlPlayerBg = new QWidget(pnlFrameClient);
  pnlPlayerBg->setObjectName(QStringLiteral("pnlPlayerBg"));
  skinseam::Attach(pnlPlayerBg, QStringLiteral("AUDIOPLAYER"));
  auto* client = new QVBoxLayout(pnlFrameClient);
  client->setContentsMargins(0, 0, 0, 0);
  client->addWidget(pnlPlayerBg);

  pbBorder = new QWidget(pnlPlayerBg);
  pbBorder->setObjectName(QStringLiteral("pbBorder"));
  // The filter lets this frame paint the border, the progress box and the play button from
  // eventFilter, with no widget class for each.
  pbBorder->installEventFilter(this);

  btnPlay = new QToolButton(pnlPlayerBg);
  btnPlay->setObjectName(QStringLiteral("btnPlay"));
  btnPlay->setGeometry(kPlayButtonLeft, kPlayButtonTop, kPlayButtonSide, kPlayButtonSide);
  btnPlay->setFocusPolicy(Qt::StrongFocus);
  btnPlay->setAutoRaise(true);
  btnPlay->installEventFilter(this);
  connect(btnPlay, &QToolButton::clicked, this,
          [this] { chatguard::RunGuarded(this, 0, [this] { PlayClick(); }); });

  pbProgress = new QWidget(pnlPlayerBg);
  pbProgress->setObjectName(QStringLiteral("pbProgress"));
  pbProgress->installEventFilter(this);

  lblTime = new QLabel(pnlPlayerBg);
  lblTime->setObjectName(QStringLiteral("lblTime"));
  lblTime->setTextFormat(Qt::PlainText);

  imgStatus = new QToolButton(pnlPlayerBg);
  imgStatus->setObjectName(QStringLiteral("imgStatus"));
  imgStatus->setAutoRaise(true);
  imgStatus->setCursor(Qt::PointingHandCursor);
  imgStatus->setFocusPolicy(Qt::TabFocus);
  imgStatus->setIconSize(QSize(IconsForm().pilMenus18X18.Width(), IconsForm().pilMenus18X18.Height()));
  connect(imgStatus, &QToolButton::clicked, this,
          [this] { chatguard::RunGuarded(this, 0, [this] { StatusClick(); }); });

  tmPlay = new TGuiTimer(this);
  tmPlay->SetInterval(kTimerIntervalMs);
  // A tick only asks for a repaint. ProgressWidth works from the clock, so late or dropped ticks
  // do not make the progress drift.
  connect(tmPlay, &TGuiTimer::Timeout, pbProgress, qOverload<>(&QWidget::update));

  ppAudioMsgPlayer = new TSkinPopupMenu(this);
  ppAudioMsgPlayer->setObjectName(QStringLiteral("ppAudioMsgPlayer"));
  pmPlay = ppAudioMsgPlayer->addAction(QString());
  pmPlay->setObjectName(QStringLiteral("pmPlay"));
  pmPlay->setIcon(IconsForm().pilMenus18X18.GetIcon(kImagePlay));
  pmStop = ppAudioMsgPlayer->addAction(QString());
  pmStop->setObjectName(QStringLiteral("pmStop"));
  pmStop->setIcon(IconsForm().pilMenus18X18.GetIcon(kImageStop));
  connect(pmPlay, &QAction::triggered, this, [this] { chatguard::RunGuarded(this, 0, [this] { Play(); }); });
  connect(pmStop, &QAction::triggered, this, [this] { chatguard::RunGuarded(this, 0, [this] { Stop(); }); });

  // Comes after the widgets and the menu are built, because the handlers and the refresh calls
  // below use them.
  Subscribe();
  resize(WidthForSeconds(0), kHeight);
  RefreshButtons();
  RefreshStatus();
}

// m_busy counts as well: a start may have been sent whose result has not come back yet.
TIMAudioMsgPlayerFrame::~TIMAudioMsgPlayerFrame() {
  // The module plays on after the frame unless told to stop.
  if (m_playing || m_busy) WindowCtx().CmdSenders().Audio().StopPlay();
}

// Play results are matched by their CustomData, transfer messages by the file ID. The empty-ID
// tests keep a bar without audio from answering to a message whose ID is empty too.
void TIMAudioMsgPlayerFrame::Subscribe() {
  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener<TImServerDisconnectedMsg>(this, [this](TImServerDisconnectedMsg&) {
    // A lost connection fails only a transfer that is under way; finished and failed ones keep
    // their state.
    if (m_transState != -1) return;
    m_transState = 2;
    RefreshStatus();
  });
  bus.AddListener<TAudioPlayStartResultMsg>(this, [this](TAudioPlayStartResultMsg& msg) {
    // Every bar hears every result, so one that belongs to another player is dropped here before
    // it touches any state.
    if (!CustomDataRegistry::Instance().IsOf(msg.CustomData, this)) return;
    m_busy = false;
    if (msg.DoResult != 0) {
      // Must come before ShowPlayHint, since RefreshButtons resets the tooltip and would wipe out
      // the error text.
      RefreshButtons();
      ShowPlayHint(TPalvofn::GetErrorText(msg.DoResult));
      return;
    }
    m_playing = true;
    // Progress is counted from the module's answer, not from the click, so the time taken to start
    // is left out.
    m_playStart = WindowCtx().TickMs();
    tmPlay->Start();
    RefreshButtons();
  });
  bus.AddListener<TAudioPlayStopResultMsg>(this, [this](TAudioPlayStopResultMsg& msg) {
    if (!CustomDataRegistry::Instance().IsOf(msg.CustomData, this)) return;
    // Both flags are cleared even when the stop reports an error, so the button does not stay
    // disabled.
    m_busy = false;
    m_playing = false;
    tmPlay->Stop();
    pbProgress->update();
    RefreshButtons();
    if (msg.DoResult != 0) ShowPlayHint(TPalvofn::GetErrorText(msg.DoResult));
  });
  bus.AddListener<TChatRecvBinaryMessageMsg>(this, [this](TChatRecvBinaryMessageMsg& msg) {
    if (m_fileId.isEmpty() || msg.BinaryType != TChatData::kAudioBinary || msg.BinaryID != m_fileId) return;
    m_transState = 0;
    // The module names the file by the same rule; a refused id keeps no file.
    if (!m_fileName.isEmpty() && !msg.FileName.isEmpty()) m_fileName = msg.FileName;
    BroadcastState();
    RefreshStatus();
    m_playing = false;
    RefreshButtons();
    // In a performance test an arriving message plays by itself. The state has to be 0 by now,
    // because Play refuses while it is -1.
    if (IsPerformanceTest()) Play();
  });
  bus.AddListener<TChatSendBinaryMessageResultMsg>(this, [this](TChatSendBinaryMessageResultMsg& msg) {
    if (m_fileId.isEmpty() || msg.BinaryType != TChatData::kAudioBinary || msg.BinaryID != m_fileId) return;
    // The send result is used directly as the transfer state: 0 is sent, a positive value shows
    // the failure mark and lets the sender click to resend.
    m_transState = msg.SendResult;
    RefreshStatus();
    BroadcastState();
  });
  bus.AddListener<TChatMonitorRecvBinaryResultMsg>(this, [this](TChatMonitorRecvBinaryResultMsg& msg) {
    // A successful download is ignored here; TChatRecvBinaryMessageMsg above brings the file and
    // sets the state to 0.
    if (m_fileId.isEmpty() || msg.DownloadResult == 0 || msg.BinaryType != TChatData::kAudioBinary ||
        msg.BinaryID != m_fileId)
      return;
    m_transState = 2;
    BroadcastState();
    RefreshStatus();
  });
  // Takes over the state another bar has broadcast. It must not broadcast in turn, or bars with
  // the same file would answer each other without end.
  bus.AddListener<TUIIMAudioTransStateChangedMsg>(this, [this](TUIIMAudioTransStateChangedMsg& msg) {
    if (m_fileId.isEmpty() || msg.FileID != m_fileId) return;
    m_transState = msg.TransState;
    m_readState = msg.ReadState;
    RefreshStatus();
    RefreshButtons();
  });
}

void TIMAudioMsgPlayerFrame::Translate() {
  pmPlay->setText(QStringLiteral("播放"));
  pmStop->setText(QStringLiteral("停止"));
  TBaseFrame::Translate();
  // The hints and accessible names are read from the resource texts inside the refresh calls, so
  // both run again after a change of language.
  RefreshButtons();
  RefreshStatus();
}

int TIMAudioMsgPlayerFrame::WidthForSeconds(int seconds) {
  // Negative lengths count as 0, and those past kMaxWidthSeconds get no wider bar. Multiplying
  // before dividing keeps the precision: 20 seconds, if within the cap, gives 2700 / 60 = 45, plus
  // 111 makes 156.
  return std::clamp(seconds, 0, kMaxWidthSeconds) * 135 / 60 + 111;
}

bool TIMAudioMsgPlayerFrame::IAmSender() const {
  const int64_t me = WindowCtx().MyUserID();
  // Without the test for 0, a message whose sender ID is 0 would count as mine while no user ID is
  // known.
  return me != 0 && me == m_sendUserId;
}

// Ties the bar to a message and looks up how its transfer stands. The IDs are stored before the
// refresh calls, which ask IAmSender for the right hints and for whether the button may be used.
void TIMAudioMsgPlayerFrame::SetAudio(const QString& fileId, const QString& fileExt, int readState,
                                      int seconds, int64_t recvUserId, int64_t sendUserId) {
  m_fileId = fileId;
  m_fileExt = fileExt;
  m_readState = readState;
  m_seconds = seconds;
  m_recvUserId = recvUserId;
  m_sendUserId = sendUserId;
  m_fileName = TPalvofn::GetAudioFileName(fileId, fileExt);
  if (m_fileName.isEmpty()) {
    // No safe file name: nothing to look up or play.
    m_transState = 2;
  } else {
    TUserDB* db = WindowCtx().MyUserDB();
    // Without a user database the state becomes 1, which is shown as a failed transfer.
    m_transState = db != nullptr ? db->ChatAudiosTable().GetTransState(fileId) : 1;
  }
  RefreshStatus();
  lblTime->setText(QString::number(seconds) + QLatin1Char('"'));
  resize(WidthForSeconds(seconds), kHeight);
  // The fixed width keeps a parent layout from stretching the bar, so its length still tells how
  // long the message is.
  setFixedWidth(WidthForSeconds(seconds));
  setAccessibleName(ResPlayerName.Text() + QLatin1Char(' ') + lblTime->text());
  RefreshButtons();
}

// Changes this bar alone: nothing is broadcast and nothing is stored.
void TIMAudioMsgPlayerFrame::SetTransState(int state) {
  if (state == m_transState) return;
  m_transState = state;
  RefreshStatus();
  RefreshButtons();
}

void TIMAudioMsgPlayerFrame::SetBackColor(const QColor& color) {
  // Qt paints a child's palette background only with auto-fill on; without it the new colour would
  // not show.
  pnlPlayerBg->setAutoFillBackground(true);
  QPalette palette = pnlPlayerBg->palette();
  palette.setColor(QPalette::Window, color);
  pnlPlayerBg->setPalette(palette);
  pnlPlayerBg->update();
}

// ---- playing ----

void TIMAudioMsgPlayerFrame::PlayClick() {
  if (m_playing) {
    Stop();
  } else {
    Play();
  }
}

void TIMAudioMsgPlayerFrame::Play() {
  if (m_transState == -1) return;
  // The file can be gone even when the transfer is marked as done, so the disk is checked at each
  // play.
  if (m_fileName.isEmpty() || !QFileInfo(m_fileName).isFile()) {
    ShowPlayHint(ResPlayFailue.Text());
    return;
  }
  // Set before the command is sent: if a result were handled inside StartPlay, setting it
  // afterwards would leave the button disabled.
  m_busy = true;
  btnPlay->setToolTip(ResPlayHint.Text());
  RefreshButtons();
  // Passing this marks the play as ours, which the result handlers check through the registry.
  WindowCtx().CmdSenders().Audio().StartPlay(m_fileName, this);
  // The first play marks the message as read, without waiting for the start result. The broadcast
  // lets other bars with this file drop their unread mark.
  if (m_readState == 0) {
    m_readState = 1;
    if (TUserDB* db = WindowCtx().MyUserDB()) db->ChatAudiosTable().SetReadState(m_fileId, 1);
    RefreshStatus();
    BroadcastState();
  }
}

// m_playing stays true until the stop result arrives; until then the disabled button still shows
// the stop picture.
void TIMAudioMsgPlayerFrame::Stop() {
  m_busy = true;
  RefreshButtons();
  WindowCtx().CmdSenders().Audio().StopPlay();
}

// Maps the elapsed milliseconds to pixels, rounded to the nearest by adding half the divisor. With
// 20 seconds, a box of 63 pixels and 5000 ms gone, (315000 + 10000) / 20000 gives 16, where plain
// division would give 15. Past the stated length the box just stays full, and a length of 0 shows
// no progress.
int TIMAudioMsgPlayerFrame::ProgressWidth() const {
  if (!m_playing || m_seconds <= 0) return 0;
  const int64_t elapsed = std::max<int64_t>(WindowCtx().TickMs() - m_playStart, 0);
  const int64_t width = pbProgress->width();
  const int64_t filled = (elapsed * width + m_seconds * 500LL) / (m_seconds * 1000LL);
  return static_cast<int>(std::min(filled, width));
}

void TIMAudioMsgPlayerFrame::ShowPlayHint(const QString& text) {
  btnPlay->setToolTip(text);
  // The hint pops up only over a visible button; on a hidden bar it waits as the tooltip.
  if (btnPlay->isVisible()) QToolTip::showText(btnPlay->mapToGlobal(btnPlay->rect().center()), text, btnPlay);
}

// ---- status and buttons ----

void TIMAudioMsgPlayerFrame::RefreshButtons() {
  // The sender has the recording locally and may use the button even after a failed send; a
  // receiver needs a finished transfer.
  btnPlay->setEnabled(!m_busy && (IAmSender() || m_transState == 0));
  const int image = m_playing ? kImageStop : kImagePlay;
  btnPlay->setIcon(QIcon(QPixmap::fromImage(TintedPicture(image, InkColor()))));
  btnPlay->setToolTip(m_playing ? ResStopHint.Text() : ResPlayHint.Text());
  btnPlay->setAccessibleName(btnPlay->toolTip());
  btnPlay->update();
}

void TIMAudioMsgPlayerFrame::RefreshStatus() {
  const bool sender = IAmSender();
  // The waiting animation lives only while the state is -1. Deleting it here ends its frame
  // signals, which would otherwise overwrite the icon chosen below.
  if (m_transState != -1 && m_waiting != nullptr) {
    delete m_waiting;
    m_waiting = nullptr;
  }
  if (m_transState == -1) {
    // Made once and kept, since this method may run repeatedly during one transfer. If the picture
    // file is missing, the icon stays as it was and only the hint changes.
    if (m_waiting == nullptr && QFileInfo(WaitingPicture()).isFile()) {
      m_waiting = new QMovie(WaitingPicture(), QByteArray(), this);
      connect(m_waiting, &QMovie::frameChanged, imgStatus,
              [this] { imgStatus->setIcon(QIcon(m_waiting->currentPixmap())); });
      m_waiting->start();
    }
    if (m_waiting != nullptr) imgStatus->setIcon(QIcon(m_waiting->currentPixmap()));
    imgStatus->setToolTip(sender ? ResAudioSending.Text() : ResAudioRecving.Text());
    imgStatus->setVisible(true);
    m_statusPicture = kStatusWaiting;
  } else if (m_transState != 0) {
    imgStatus->setIcon(QIcon(QPixmap::fromImage(TintedPicture(kImageFailed, kPlayerFailedColor))));
    imgStatus->setToolTip(sender ? ResAudioSendError.Text() : ResAudioRecvError.Text());
    imgStatus->setVisible(true);
    m_statusPicture = kImageFailed;
  } else if (m_readState == 0) {
    imgStatus->setIcon(QIcon(QPixmap::fromImage(TintedPicture(kImageUnread, InkColor()))));
    imgStatus->setToolTip(ResAudioUnread.Text());
    imgStatus->setVisible(true);
    m_statusPicture = kImageUnread;
  } else {
    // A message that has arrived and been played needs no mark. Clearing the hint also empties the
    // accessible name set below.
    imgStatus->setToolTip(QString());
    imgStatus->setVisible(false);
    m_statusPicture = kStatusHidden;
  }
  imgStatus->setAccessibleName(imgStatus->toolTip());
  pnlPlayerBg->update();
}

void TIMAudioMsgPlayerFrame::BroadcastState() {
  TUIIMAudioTransStateChangedMsg msg;
  msg.FileID = m_fileId;
  msg.TransState = m_transState;
  msg.ReadState = m_readState;
  WindowCtx().Bus().Send(msg);
}

void TIMAudioMsgPlayerFrame::StatusClick() {
  // On a failed transfer a click resends for the sender and does nothing for a receiver. In the
  // other states it acts like the play button, and Play itself refuses during a transfer.
  if (m_transState > 0) {
    if (IAmSender()) Resend();
    return;
  }
  PlayClick();
}

void TIMAudioMsgPlayerFrame::Resend() {
  WindowContext& context = WindowCtx();
  if (!context.IsOnline()) {
    SkinObject().ShowInfo(this, AppStr().CannotSendCmdWhenOffline);
    return;
  }
  // Goes to -1 before sending, so the waiting mark shows at once and the result message later
  // replaces it.
  m_transState = -1;
  RefreshStatus();
  TChatData chatData;
  auto item = std::make_unique<TAudioChatItem>();
  item->NewLine = true;
  item->SendUserID = context.MyUserID();
  item->RecvUserID = m_recvUserId;
  // The file ID is kept, so the send result finds this bar again and no second message identity is
  // made up here.
  item->FileID = m_fileId;
  // suffix() leaves out the dot, so it is put back: a name ending in ".wav" gives "wav" and then
  // ".wav". A name without a suffix gives an empty extension.
  const QString suffix = QFileInfo(m_fileName).suffix();
  item->FileExt = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
  item->Seconds = m_seconds;
  chatData.ItemList()->Add(std::move(item));
  context.CmdSenders().Chat().SendChatData(gtNone, chatData, false, m_recvUserId, 0);
  BroadcastState();
}

// ---- menu ----

void TIMAudioMsgPlayerFrame::contextMenuEvent(QContextMenuEvent* event) {
  // Both entries follow the play button, so while a command is pending neither can be chosen;
  // otherwise m_playing decides which one is open.
  pmPlay->setEnabled(btnPlay->isEnabled() && !m_playing);
  pmStop->setEnabled(btnPlay->isEnabled() && m_playing);
  PopupChatMenu(ppAudioMsgPlayer, *event, btnPlay->mapToGlobal(btnPlay->rect().bottomLeft()));
  event->accept();
}

// ---- layout and painting ----

void TIMAudioMsgPlayerFrame::resizeEvent(QResizeEvent* event) {
  TBaseFrame::resizeEvent(event);
  Layout();
}

void TIMAudioMsgPlayerFrame::Layout() {
  const int w = width();
  // Clamped at 0, as a very narrow bar would otherwise give negative widths.
  pbBorder->setGeometry(0, 0, std::max(w - kBorderRightRoom, 0), kHeight);
  pbProgress->setGeometry(kProgressLeft, kProgressTop, std::max(w - kProgressRightRoom, 0), kProgressHeight);
  lblTime->setGeometry(w - kTimeRightRoom, kTimeTop, kTimeWidth, kHeight - 2 * kTimeTop);
  imgStatus->setGeometry(w - kStatusRightRoom, kStatusTop, kStatusSide, kStatusSide);
  // Keeps the border behind its siblings, which lie partly on top of it.
  pbBorder->lower();
}

void TIMAudioMsgPlayerFrame::PaintBorder() {
  QPainter g(pbBorder);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(kPlayerBorderPen);
  g.setBrush(kPlayerBorderBrush);
  // The half-pixel inset puts the one-pixel line on pixel centres, so it stays sharp and is not
  // cut off at the widget's edge.
  g.drawRoundedRect(QRectF(pbBorder->rect()).adjusted(0.5, 0.5, -0.5, -0.5), kPlayerCorner, kPlayerCorner);
}

void TIMAudioMsgPlayerFrame::PaintProgress() {
  QPainter g(pbProgress);
  // While idle the box stays in place but paints nothing.
  if (!m_playing || m_seconds <= 0) return;
  g.setPen(kProgressPen);
  g.setBrush(kProgressBrush);
  // An outline drawn by drawRect reaches one pixel past the rectangle's size, so the rectangle is
  // made one smaller to keep the right and bottom lines inside.
  g.drawRect(pbProgress->rect().adjusted(0, 0, -1, -1));
  g.fillRect(QRect(0, 0, ProgressWidth(), pbProgress->height()), kProgressFill);
}

void TIMAudioMsgPlayerFrame::PaintPlayButton() {
  QPainter g(btnPlay);
  g.setRenderHint(QPainter::Antialiasing);
  // Uses the bar's own fill, so the button melts into it until it is hot.
  g.fillRect(btnPlay->rect(), kPlayerBorderBrush);
  if (m_hot && btnPlay->isEnabled()) {
    g.setPen(kPlayButtonHotPen);
    g.setBrush(kPlayButtonHotBrush);
    g.drawRoundedRect(QRectF(btnPlay->rect()).adjusted(0.5, 0.5, -0.5, -0.5), kPlayerCorner, kPlayerCorner);
  }
  QColor ink = InkColor();
  // A disabled picture gets a third of the ink's alpha, 85 for an opaque ink of 255, which
  // TintedPicture carries into the shape.
  if (!btnPlay->isEnabled()) ink.setAlpha(ink.alpha() / 3);
  const QImage picture = TintedPicture(m_playing ? kImageStop : kImagePlay, ink);
  g.drawImage(
      QPointF((btnPlay->width() - picture.width()) / 2.0, (btnPlay->height() - picture.height()) / 2.0),
      picture);
  if (btnPlay->hasFocus()) {
    g.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
    g.setBrush(Qt::NoBrush);
    g.drawRoundedRect(QRectF(btnPlay->rect()).adjusted(1.5, 1.5, -1.5, -1.5), kPlayerCorner, kPlayerCorner);
  }
}

QColor TIMAudioMsgPlayerFrame::InkColor() const {
  // Makes sure the label's style has been applied, or its palette could still hold the colour from
  // before the skin.
  lblTime->ensurePolished();
  return lblTime->palette().color(QPalette::WindowText);
}

// The base class or Qt may send such events while the constructor is still running. pmStop is the
// last part created, so once it is set the others exist too.
void TIMAudioMsgPlayerFrame::changeEvent(QEvent* event) {
  TBaseFrame::changeEvent(event);
  // A new skin: the pictures take its ink (once the parts exist).
  if (pmStop != nullptr && (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange)) {
    RefreshButtons();
    RefreshStatus();
  }
}

bool TIMAudioMsgPlayerFrame::event(QEvent* event) {
  return chatguard::HandleGuarded(
      this, event, [&] { return TBaseFrame::event(event); }, [] {});
}

bool TIMAudioMsgPlayerFrame::eventFilter(QObject* watched, QEvent* event) {
  bool handled = false;
  // Painting is taken over completely: returning true below keeps the widget's own paint from
  // running on top. Enter and Leave only note the hot state and still travel on to the button.
  const bool ran = chatguard::RunGuarded(this, event->type(), [&] {
    if (event->type() == QEvent::Paint) {
      if (watched == pbBorder) {
        PaintBorder();
        handled = true;
      } else if (watched == pbProgress) {
        PaintProgress();
        handled = true;
      } else if (watched == btnPlay) {
        PaintPlayButton();
        handled = true;
      }
      return;
    }
    if (watched == btnPlay && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
      m_hot = event->type() == QEvent::Enter;
      btnPlay->update();
    }
  });
  // An event whose guarded run reports false also counts as consumed and goes no further.
  if (!ran || handled) return true;
  return TBaseFrame::eventFilter(watched, event);
}

QUARV_REGISTER_FORM_CLASS(TIMAudioMsgPlayerFrame, [](QWidget* owner) -> QWidget* {
  return CreateFrame<TIMAudioMsgPlayerFrame>(owner);
});

}  // namespace quarv
