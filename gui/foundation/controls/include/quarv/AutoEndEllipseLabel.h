#pragma once

// A label whose caption ends in "..." where it does not fit.
//
// GUI thread only.

#include <QFont>
#include <QSize>
#include <QString>

#include "quarv/MovableCtrls.h"

namespace quarv {

// Without AutoSize the caption ends in "..." where it does not fit; a
// word-wrapped caption is cut at word ends until its lines fit.
class TAutoEndEllipseLabel : public TMvsLabel {
 public:
  explicit TAutoEndEllipseLabel(QWidget* parent = nullptr);
  bool AutoSize() const { return m_autoSize; }
  void SetAutoSize(bool value);
  // The text drawn for a word-wrapped caption in a client rectangle.
  static QString FitWrappedText(const QString& text, const QFont& font, const QSize& client);
  // The text as painted now.
  QString ShownText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool m_autoSize = true;
};

}  // namespace quarv
