#pragma once

// My avatar dialog (one at a time, modeless): a custom page (a cut of a
// local picture or a camera photo) and a system page (the shipped
// avatars), with a preview of what either page produced last. OK, while
// online, sends the change for the page shown: the preview as a 116 x 116
// PNG for the custom page, the chosen avatar's file name for the system
// page; nothing when neither page produced a picture. The server's avatar
// report brings the result; the dialog does not wait for it. Without the
// avatars module the application takes the choice at once itself
// (WindowContext::ChangeMySystemAvatar), and the dialog says that others
// see it once the avatars service is available.
//
// GUI thread only.

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "quarv/BaseDialogFrm.h"
#include "quarv/QuarvBitmap.h"

namespace quarv {

class TSelCustomAvatarFrame;
class TSelSystemAvatarFrame;

class TUserChangeAvatarForm : public TBaseDialogForm {
  Q_OBJECT

 public:
  static constexpr int kPageCustom = 0;
  static constexpr int kPageSystem = 1;
  // The client size and the preview column's width.
  static constexpr int kClientWidth = 615;
  static constexpr int kClientHeight = 432;
  static constexpr int kPreviewWidth = 130;
  // The preview buttons and the margin of the avatar inside them.
  static constexpr int kBigButtonSide = 84;
  static constexpr int kLargeButtonSide = 126;
  static constexpr int kPreviewMargin = 5;
  // The side of an uploaded custom avatar.
  static constexpr int kCustomAvatarSide = 116;

  explicit TUserChangeAvatarForm(QWidget* owner = nullptr);
  ~TUserChangeAvatarForm() override;

  void Translate() override;

  // The open dialog brought forward, else a new one shown.
  static TUserChangeAvatarForm* ShowAvatarDialog(QWidget* owner = nullptr);

  int Page() const { return m_page; }
  // Shows page kPageCustom or kPageSystem.
  void ShowPage(int page);
  bool Changed() const { return m_changed; }
  const TQuarvBitmap& Preview() const { return m_preview; }
  // The PNG a custom avatar goes out as: the picture at 116 x 116.
  static QByteArray CustomAvatarPng(const QImage& picture);

  TSelCustomAvatarFrame* CustomFrame() const { return m_customFrame; }
  TSelSystemAvatarFrame* SystemFrame() const { return m_systemFrame; }

  QPushButton* btnCustomAvatar;
  QPushButton* btnSysAvatar;
  QWidget* pnlFrames;
  QWidget* pnlPreview;
  QLabel* lblPreview;
  QToolButton* btnAvatarBig;
  QLabel* lblAvatarBig;
  QToolButton* btnAvatarLarge;
  QLabel* lblAvatarLarge;
  // Shown without the avatars module: others see the avatar only once the
  // service carries it.
  QLabel* lblAvatarService;

 protected:
  // Online, then the change of the page shown is sent.
  bool CanApply() override;

 private:
  void SetPreview(const TQuarvBitmap& picture);
  void PaintPreview();

  TSelCustomAvatarFrame* m_customFrame;
  TSelSystemAvatarFrame* m_systemFrame;
  int m_page = -1;
  bool m_changed = false;
  TQuarvBitmap m_preview;
};

}  // namespace quarv
