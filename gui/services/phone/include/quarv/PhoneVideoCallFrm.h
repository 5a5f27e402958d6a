#pragma once

// The window of a SIP video call: one video view filling the window,
// centred on the screen, captioned with the call's URI. It sends nothing
// and follows no event; no video is opened in it. At most one is open: a
// second opening brings it forward with its own URI.
//
// Keyboard: Esc closes it.
//
// GUI thread only.

#include <QString>

#include "quarv/BaseFrm.h"
#include "quarv/PublishedText.h"

namespace quarv {

class TVideoViewIntf;

class TPhoneVideoCallForm : public TBaseForm {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 480;
  static constexpr int kClientHeight = 360;
  // The view's kind (my own camera), in no group.
  static constexpr int kVideoType = 1;
  static constexpr int kIdlePictureSize = 64;

  explicit TPhoneVideoCallForm(QWidget* owner = nullptr, const QString& uri = QString());
  ~TPhoneVideoCallForm() override;

  // The open video call window, else a new one for the URI; shown and
  // activated.
  static TPhoneVideoCallForm* ShowVideoCall(const QString& uri);

  // The caption with the URI.
  QUARV_PUBLISHED_TEXT(ResCaptionFmt, QStringLiteral("视频电话：%s"));

  void Translate() override;
  QString URI() const { return m_uri; }

  TVideoViewIntf* VideoView;

 protected:
  // Closing frees the window and its view.
  void DoClose(TCloseAction& action) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QString m_uri;
};

}  // namespace quarv
