#pragma once

// The avatar button of the notices and the system message dialogs: paints
// a picture fitted into the button less a margin on every side; nothing
// without a picture. A click is the button's own clicked signal.
//
// GUI thread only.

#include <QAbstractButton>
#include <QImage>

namespace quarv {

class TReminderAvatarButton : public QAbstractButton {
  Q_OBJECT

 public:
  static constexpr int kMargin = 5;

  explicit TReminderAvatarButton(QWidget* parent = nullptr);
  const QImage& Picture() const { return m_picture; }
  void SetPicture(const QImage& picture);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage m_picture;
};

}  // namespace quarv
