#pragma once

// TConfDoubleScreenForm: the borderless window the conference window puts
// on the second monitor in double-screen mode. It has no content of its
// own: the layout moves the data area or the tiled video list into it
// (Hold). Videos dropped on it go to OnVideoDrop with the screen point.
// It covers its monitor, refuses to close (Alt+F4 does nothing),
// and shows its own darkened overlay while the IM connection is lost.
// Created, shown, hidden and freed only by the conference window.
//
// GUI thread only.

#include <QPointer>
#include <QRect>
#include <functional>

#include "quarv/BaseFrm.h"

namespace quarv {

class TConfDisconnectAlphaFrame;
class TImMeLoginResultMsg;
class TImServerDisconnectedMsg;

class TConfDoubleScreenForm : public TBaseForm {
  Q_OBJECT

 public:
  TConfDoubleScreenForm(QWidget* owner, const QRect& screenRect);
  ~TConfDoubleScreenForm() override;

  const QRect& ScreenRect() const { return FScreenRect; }
  // Covers another monitor from now on.
  void SetScreenRect(const QRect& screenRect);
  // The panel fills the form from now on.
  void Hold(QWidget* panel);
  TConfDisconnectAlphaFrame* DisconnectFrame() const { return FDisconnectFrame; }
  std::function<void(const QPoint& globalPos)> OnVideoDrop;

 protected:
  void DoShow() override;
  void DoClose(TCloseAction& action) override;
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void OnServerDisconnected(TImServerDisconnectedMsg& msg);
  void OnMeLoginResult(TImMeLoginResultMsg& msg);

  QRect FScreenRect;
  QPointer<TConfDisconnectAlphaFrame> FDisconnectFrame;
  QPointer<QWidget> m_held;
};

}  // namespace quarv
