#pragma once

// TIMAudioMsgPlayerFrame: the small bar that stands for one voice message
// in a chat view: a play/stop button, the progress of the playback, the
// length in seconds and a status picture (still being sent or received,
// failed: click to resend, not listened to yet). The audio module plays the
// file; the frame follows the voice file's transfer through the chat
// module's events, and every frame of the same voice message keeps in step
// through TUIIMAudioTransStateChangedMsg.
//
// TransState: -1 transfer running, 0 done, anything else failed (2 for a
// failed receive, the module's result for a failed send). ReadState: 0 not
// listened to, 1 listened. The playback's custom data is the frame's
// CustomDataRegistry id: results for any other id are someone else's. The
// progress runs on the services object's timer and the application's tick,
// so tests drive both. A playback still running stops when the frame goes.
//
// A voice id or extension that gives no safe file name is never looked up:
// the frame shows its failed state and plays nothing.
//
// GUI thread only.

#include <QPointer>
#include <cstdint>

#include "quarv/BaseFram.h"
#include "quarv/PublishedText.h"

class QAction;
class QLabel;
class QMenu;
class QMovie;
class QToolButton;

namespace quarv {

class TGuiTimer;

class TIMAudioMsgPlayerFrame : public TBaseFrame {
  Q_OBJECT

 public:
  static constexpr int kHeight = 26;
  static constexpr int kTimerIntervalMs = 100;
  // Images of the shared 18 x 18 menu list.
  static constexpr int kImagePlay = 68;
  static constexpr int kImageStop = 69;
  static constexpr int kImageFailed = 71;
  static constexpr int kImageUnread = 72;
  // A voice message lasts at most a minute; a longer length from a peer is
  // drawn as wide as a minute.
  static constexpr int kMaxWidthSeconds = 60;
  // What the status shows besides those images.
  static constexpr int kStatusWaiting = -1;
  static constexpr int kStatusHidden = -2;

  explicit TIMAudioMsgPlayerFrame(QWidget* owner = nullptr);
  ~TIMAudioMsgPlayerFrame() override;

  void Translate() override;

  // The frame's width for a length: seconds x 135 / 60 + 111.
  static int WidthForSeconds(int seconds);

  void SetAudio(const QString& fileId, const QString& fileExt, int readState, int seconds, int64_t recvUserId,
                int64_t sendUserId);
  void SetTransState(int state);
  // The bar's background; until it is set the view's paper shows through.
  void SetBackColor(const QColor& color);
  void Play();
  void Stop();
  // The status picture's click: resend a failed message of mine, else the play button's click.
  void StatusClick();
  void PlayClick();

  QString FileID() const { return m_fileId; }
  QString FileName() const { return m_fileName; }
  int TransState() const { return m_transState; }
  int ReadState() const { return m_readState; }
  int Seconds() const { return m_seconds; }
  bool Busy() const { return m_busy; }
  bool Playing() const { return m_playing; }
  bool IAmSender() const;
  // kImageFailed, kImageUnread, kStatusWaiting or kStatusHidden.
  int StatusPicture() const { return m_statusPicture; }
  // The progress bar's filled width now.
  int ProgressWidth() const;

  QWidget* pnlPlayerBg = nullptr;
  QWidget* pbBorder = nullptr;
  QToolButton* btnPlay = nullptr;
  QWidget* pbProgress = nullptr;
  QLabel* lblTime = nullptr;
  QToolButton* imgStatus = nullptr;
  TGuiTimer* tmPlay = nullptr;
  QMenu* ppAudioMsgPlayer = nullptr;
  QAction* pmPlay = nullptr;
  QAction* pmStop = nullptr;

  QUARV_PUBLISHED_TEXT(ResPlayFailue, QStringLiteral("播放失败"));
  QUARV_PUBLISHED_TEXT(ResPlayHint, QStringLiteral("播放"));
  QUARV_PUBLISHED_TEXT(ResStopHint, QStringLiteral("停止"));
  QUARV_PUBLISHED_TEXT(ResAudioSending, QStringLiteral("正在发送语音消息"));
  QUARV_PUBLISHED_TEXT(ResAudioRecving, QStringLiteral("正在接收语音消息"));
  QUARV_PUBLISHED_TEXT(ResAudioSendError, QStringLiteral("语音消息发送失败，点击重新发送"));
  QUARV_PUBLISHED_TEXT(ResAudioRecvError, QStringLiteral("语音消息接收失败"));
  QUARV_PUBLISHED_TEXT(ResAudioUnread, QStringLiteral("未读的语音消息，点击立即收听"));
  QUARV_PUBLISHED_TEXT(ResPlayerName, QStringLiteral("语音消息"));

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // The colour of the bar's pictures and text, from the skin.
  QColor InkColor() const;
  void Layout();
  void RefreshButtons();
  void RefreshStatus();
  void BroadcastState();
  void ShowPlayHint(const QString& text);
  void Resend();
  void PaintBorder();
  void PaintProgress();
  void PaintPlayButton();
  void Subscribe();

  QString m_fileId;
  QString m_fileExt;
  QString m_fileName;
  int64_t m_sendUserId = 0;
  int64_t m_recvUserId = 0;
  int m_seconds = 0;
  int m_readState = 0;
  int m_transState = 0;
  bool m_busy = false;
  bool m_playing = false;
  bool m_hot = false;
  int64_t m_playStart = 0;
  int m_statusPicture = kStatusHidden;
  QMovie* m_waiting = nullptr;
};

}  // namespace quarv
