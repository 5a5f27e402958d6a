#pragma once

// The common part of the crowd and discussion system message dialogs: a
// modeless dialog (a new one each time) with OK only, the group's big
// avatar and the message text, wrapped and cut with an ellipsis when it
// does not fit.
//
// GUI thread only.

#include <QImage>

#include "quarv/BaseDialogFrm.h"

namespace quarv {

class TReminderAvatarButton;

class TBaseGroupMsgForm : public TBaseDialogForm {
  Q_OBJECT

 public:
  static constexpr int kWidth = 380;
  static constexpr int kHeight = 200;
  // The text keeps this much free at the bottom of its box.
  static constexpr int kTextBottomGap = 8;

  explicit TBaseGroupMsgForm(QWidget* owner = nullptr);

  const QString& MsgText() const { return m_text; }
  void SetMsgText(const QString& text);
  void SetAvatar(const QImage& picture);
  // The lines of the text as painted into a box of that size.
  static QStringList LayOutText(const QString& text, const QFont& font, const QSize& box);

  TReminderAvatarButton* btnAvatar = nullptr;
  TMvTntPaintBox* pbMsgText = nullptr;

 protected:
  // Shows the dialog, brings it forward and activates it.
  void Present();

 private:
  void PaintText(QPainter& painter);

  QString m_text;
};

}  // namespace quarv
