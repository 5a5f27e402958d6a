#include "quarv/IconStyle.h"

#include <QApplication>
#include <QPointer>

#include "quarv/IconSet.h"

namespace quarv {

TIconStyle::TIconStyle(const QString& baseStyle) : QProxyStyle(baseStyle.isEmpty() ? QString() : baseStyle) {}

QString TIconStyle::IconName(StandardPixmap icon) {
  switch (icon) {
    case SP_MessageBoxQuestion:
      return QStringLiteral("dialog-question");
    case SP_MessageBoxInformation:
      return QStringLiteral("dialog-information");
    case SP_MessageBoxWarning:
      return QStringLiteral("dialog-warning");
    case SP_MessageBoxCritical:
      return QStringLiteral("dialog-error");
    default:
      return QString();
  }
}

QIcon TIconStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const {
  const QString name = IconName(icon);
  if (!name.isEmpty()) {
    // The colours may change with the skin: rendered on each request.
    const QIcon own = TIconSet::Icon(name);
    if (!own.isNull()) return own;
  }
  return QProxyStyle::standardIcon(icon, option, widget);
}

void TIconStyle::Install() {
  // The application deletes its style when another replaces it: then this
  // one is installed again. (With a style sheet, QApplication::style() is the
  // sheet's style around it, so the pointer tells, not the style's class.)
  static QPointer<TIconStyle> installed;
  if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || installed) return;
  installed = new TIconStyle(QApplication::style()->name());
  QApplication::setStyle(installed);
}

}  // namespace quarv
