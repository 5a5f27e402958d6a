#pragma once

// The camera photo of the avatar dialog: my default camera live in the
// registered video view, "take" freezes its current frame, "save" ends the
// dialog with it, "take again" (on Cancel while the photo shows) goes back
// to the live picture; Cancel on the live picture closes. Run modally by
// TakePhoto.
//
// GUI thread only.

#include <QImage>
#include <QLabel>
#include <QPushButton>

#include "quarv/BaseFrm.h"
#include "quarv/PublishedText.h"

class QStackedLayout;

namespace quarv {

class TVideoViewIntf;

class TUserVideoAvatarForm : public TBaseForm {
  Q_OBJECT

 public:
  // The video area the picture is fitted into.
  static constexpr int kVideoWidth = 320;
  static constexpr int kVideoHeight = 240;
  // My own camera's video type.
  static constexpr int kOwnCamera = 1;

  explicit TUserVideoAvatarForm(QWidget* owner = nullptr);
  ~TUserVideoAvatarForm() override;

  void Translate() override;

  // Runs the dialog modally for the owner (required); true and the photo
  // when the user saved one.
  static bool TakePhoto(QWidget* owner, QImage& photo);

  TVideoViewIntf* VideoView() const { return m_view; }
  bool PictureShown() const { return m_pictureShown; }
  const QImage& Captured() const { return m_captured; }

  void btnOkClick();
  void btnCancelClick();

  QLabel* imgCaptured;
  QWidget* pnlButtns;
  QPushButton* btnOk;
  QPushButton* btnCancel;

  QUARV_PUBLISHED_TEXT(ResSnapshot, QStringLiteral("拍照"));
  QUARV_PUBLISHED_TEXT(ResAgainSnapshot, QStringLiteral("重新拍照"));

 protected:
  void WMAfterShow() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OpenMyCamera();
  void UpdateOkButton();
  void FitToVideo();
  void ShowLive();
  void SpreadButtons();

  TVideoViewIntf* m_view;
  // The live video or the photo, one at a time.
  QStackedLayout* m_stack;
  QImage m_captured;
  bool m_pictureShown = false;
};

}  // namespace quarv
