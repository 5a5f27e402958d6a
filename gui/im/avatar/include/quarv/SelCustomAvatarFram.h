#pragma once

// The custom page of the avatar dialog: a local picture or a camera photo
// goes into the crop control, which may turn it and show its grid; every
// cut becomes the 116 x 116 result and fires AvatarChange. At the start
// the result is my current avatar.
//
// A picture file that cannot be read is told with ResCannotViewPicCheckSourceFile
// and leaves the crop control's picture as it was.
//
// GUI thread only.

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "quarv/BaseFram.h"
#include "quarv/PublishedText.h"
#include "quarv/QuarvBitmap.h"

namespace quarv {

class TAvatarCutter;

class TSelCustomAvatarFrame : public TBaseFrame {
  Q_OBJECT

 public:
  // The result's side.
  static constexpr int kAvatarSide = 116;
  // The crop control's size.
  static constexpr int kCutterWidth = 400;
  static constexpr int kCutterHeight = 300;

  explicit TSelCustomAvatarFrame(QWidget* owner = nullptr);
  ~TSelCustomAvatarFrame() override;

  void Translate() override;

  TAvatarCutter* Cutter() const { return m_cutter; }
  const TQuarvBitmap& ResultPicture() const { return m_result; }

  // Loads a picture file into the crop control and prepares it; false
  // (after the information box) when the file cannot be read.
  bool LoadPictureFile(const QString& fileName);
  // Puts a picture into the crop control and prepares it.
  void SetPicture(const QImage& picture);

  void btnOpenPicFileClick();
  void btnVideoAvatarClick();

  QPushButton* btnOpenPicFile;
  QPushButton* btnVideoAvatar;
  QWidget* pnlCutter;
  QLabel* lblCutterHint;
  QWidget* pnlTools;
  QAction* acRotateLeft;
  QAction* acRotateRight;
  QAction* acShowGrid;
  QToolButton* btnRotateLeft;
  QToolButton* btnRotateRight;
  QToolButton* btnShowGrid;

  QUARV_PUBLISHED_TEXT(ResCannotViewPicCheckSourceFile, QStringLiteral("无法显示此图片，请查看源文件。"));
  QUARV_PUBLISHED_TEXT(ResNoInstallCamCannotSnapshot, QStringLiteral("您没有安装摄像头，无法自拍头像。"));
  QUARV_PUBLISHED_TEXT(ResAlreadyOffCamCannotSnapshot,
                       QStringLiteral("您已经禁用摄像头，无法自拍头像。您要更改摄像头设置吗？"));

 Q_SIGNALS:
  void AvatarChange();

 private:
  void PreparePicture();
  void Rotate(int quarterTurns);
  void CutterChange();

  TAvatarCutter* m_cutter;
  TQuarvBitmap m_result;
};

}  // namespace quarv
