/*
 * Maps Qt's standard icon ids to names of the icon set and serves the set's picture, or the base
 * style's where there is no name or no picture. Install puts one such proxy in as the
 * application's style; from then on requests for standard icons reach standardIcon, which goes
 * through IconName and TIconSet::Icon. The colours live in the icon set, so this class keeps no
 * state of its own.
 */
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
    // The file dialogs: their tool buttons, places and files.
    case SP_FileDialogBack:
    case SP_ArrowBack:
    case SP_ArrowLeft:
      return QStringLiteral("go-previous");
    case SP_ArrowForward:
    case SP_ArrowRight:
      return QStringLiteral("go-next");
    case SP_FileDialogToParent:
    case SP_ArrowUp:
      return QStringLiteral("go-up");
    case SP_ArrowDown:
      return QStringLiteral("go-down");
    case SP_FileDialogNewFolder:
      return QStringLiteral("folder-new");
    case SP_FileDialogDetailedView:
      return QStringLiteral("view-list-details");
    case SP_FileDialogListView:
      return QStringLiteral("view-list-icons");
    // Ids that the set does not tell apart share a picture: closed and linked folders look like a
    // plain one, and the drive kinds below get the hard disk.
    case SP_DirIcon:
    case SP_DirClosedIcon:
    case SP_DirLinkIcon:
      return QStringLiteral("folder");
    case SP_DirOpenIcon:
    case SP_DialogOpenButton:
      return QStringLiteral("folder-open");
    case SP_FileIcon:
    case SP_FileLinkIcon:
      return QStringLiteral("text-x-generic");
    case SP_DirHomeIcon:
      return QStringLiteral("user-home");
    case SP_DriveHDIcon:
    case SP_DriveFDIcon:
    case SP_DriveCDIcon:
    case SP_DriveDVDIcon:
    case SP_DriveNetIcon:
      return QStringLiteral("drive-harddisk");
    case SP_ComputerIcon:
      return QStringLiteral("computer");
    case SP_DesktopIcon:
      return QStringLiteral("user-desktop");
    case SP_TrashIcon:
      return QStringLiteral("user-trash");
    case SP_BrowserReload:
      return QStringLiteral("view-refresh");
    case SP_DialogOkButton:
    case SP_DialogApplyButton:
    case SP_DialogYesButton:
      return QStringLiteral("dialog-ok-apply");
    case SP_DialogCancelButton:
    case SP_DialogNoButton:
    case SP_DialogCloseButton:
      return QStringLiteral("dialog-cancel");
    default:
      return QString();
  }
}

QIcon TIconStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const {
  const QString name = IconName(icon);
  if (!name.isEmpty()) {
    // The colours may change with the skin: rendered on each request.
    const QIcon own = TIconSet::Icon(name);
    // A name for which the set has no picture gives a null icon; it falls through to the base
    // style instead of being returned empty.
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
  // The base is created afresh from its name, because the running style object belongs to the
  // application and setStyle may delete it; the application owns the new proxy in turn.
  installed = new TIconStyle(QApplication::style()->name());
  QApplication::setStyle(installed);
}

}  // namespace quarv
