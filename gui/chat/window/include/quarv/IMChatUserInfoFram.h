#pragma once

// TIMChatUserInfoFrame: the default side panel of a one-to-one chat: the
// peer's large avatar at the top and mine at the bottom, each opening that
// user's profile when clicked. The peer is drawn grey while offline or
// hidden (a hidden peer looks exactly like an offline one), in colour
// otherwise; a status or avatar change repaints the button of that user
// only. Nothing is drawn when the chat object is not a user.
//
// GUI thread only.

#include <QToolButton>
#include <functional>

#include "quarv/BaseIMChatFram.h"

class QPaintEvent;

namespace quarv {

class TMvsPanel;
class TUIIMUserBaseInfoChangedMsg;
class TUser;

// A flat button whose face is painted by a callback.
class TChatAvatarButton : public QToolButton {
  Q_OBJECT

 public:
  explicit TChatAvatarButton(QWidget* parent = nullptr);
  std::function<void(QPainter& g, const QRect& rect)> OnPaint;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class TIMChatUserInfoFrame : public TBaseIMChatFrame {
  Q_OBJECT

 public:
  static constexpr int kAvatarPanelHeight = 142;
  static constexpr int kAvatarPanelBorder = 4;
  static constexpr int kAvatarButtonSize = 134;

  TIMChatUserInfoFrame(QWidget* owner, TQuarvPersistent* chatObject);
  ~TIMChatUserInfoFrame() override;

  // The peer, or null when the chat object is not a user.
  TUser* Peer() const;

  TMvsPanel* pnlRemoteAvatar = nullptr;
  TMvsPanel* pnlLocalAvatar = nullptr;
  TChatAvatarButton* btnRemoteAvatar = nullptr;
  TChatAvatarButton* btnLocalAvatar = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void btnLocalAvatarClick();
  void btnRemoteAvatarClick();
  void PaintRemoteAvatar(QPainter& g, const QRect& rect);
  void PaintLocalAvatar(QPainter& g, const QRect& rect);
  void OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg& msg);
  static void CentreButton(QWidget* panel, QWidget* button);
};

}  // namespace quarv
