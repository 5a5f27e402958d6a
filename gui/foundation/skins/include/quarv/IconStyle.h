#pragma once

// The application style's standard icons from Palvo's icon set: message
// boxes (question, information, warning, error), the file dialogs (their
// tool buttons, folders, files and places) and the dialog buttons show the
// set's pictures in the skin's icon colours instead of the platform style's.
// Everything else is the base style's. The skin manager installs it when a
// skin is applied.
//
// GUI thread only.

#include <QProxyStyle>

namespace quarv {

class TIconStyle : public QProxyStyle {
  Q_OBJECT

 public:
  // Wraps the style of the name (the application's current one when empty).
  explicit TIconStyle(const QString& baseStyle = QString());

  QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                     const QWidget* widget = nullptr) const override;

  // The icon set's name for a standard icon; empty when the base style's
  // own is kept.
  static QString IconName(StandardPixmap icon);
  // Makes the application's style one (a no-op when it already is).
  static void Install();
};

}  // namespace quarv
