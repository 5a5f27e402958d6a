#pragma once

// A data-sharing tab of the conference window.
//
// GUI thread only.

#include <QString>

#include "quarv/IconButton.h"

namespace quarv {

// A data-sharing tab of the conference window.
class TConfWBoardTabButton : public TIconButton {
  Q_OBJECT

 public:
  static constexpr int kHeight = 25;
  static constexpr int kMinWidth = 100;
  static constexpr int kMaxWidth = 200;
  // Room for the caption beside the icon, the padding and the close button.
  static constexpr int kExtraWidth = 70;
  static constexpr int kMaxCaptionWidth = 130;

  TConfWBoardTabButton(QWidget* panel, const QString& caption, const QString& id);
  QString Id() const { return m_id; }
  void SetId(const QString& id) { m_id = id; }
  int Number() const { return m_number; }
  void SetNumber(int value) { m_number = value; }

 private:
  QString m_id;
  int m_number = 0;
};

}  // namespace quarv
