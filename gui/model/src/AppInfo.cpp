/*
 * Holds the program-wide settings that exist before any login, such as language, server addresses
 * and main window placement, and saves them as XML in the application data folder. It also keeps
 * shared interface state: cached brushes, the font list and the windows temporarily taken off the
 * top. AppInfo() creates the one instance and loads it on first use. Window positions are stored
 * relative to a monitor's work area, which SaveFormBounds and RestoreFormBounds both compute
 * through WorkArea.
 */
#include "quarv/AppInfo.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "quarv/PalvoLog.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvFilefn.h"
#include "quarv/QuarvPaths.h"
#include "quarv/QuarvWinfn.h"

namespace quarv {

const TClassInfo& TAppInfo::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TAppInfo>(QStringLiteral("TAppInfo"), &TQuarvPersistent::StaticClassInfo())
          .Field(QStringLiteral("AutoLoginEnabled"), &TAppInfo::AutoLoginEnabled)
          .Field(QStringLiteral("CheckUpdateType"), &TAppInfo::CheckUpdateType)
          .Prop(QStringLiteral("DisplayLangFolderName"), &TAppInfo::GetDisplayLangFolderName,
                &TAppInfo::SetDisplayLangFolderName)
          .Field(QStringLiteral("DefLangLoaded"), &TAppInfo::DefLangLoaded)
          .Field(QStringLiteral("FormWidth"), &TAppInfo::FormWidth)
          .Field(QStringLiteral("FormHeight"), &TAppInfo::FormHeight)
          .Field(QStringLiteral("FormLeft"), &TAppInfo::FormLeft)
          .Field(QStringLiteral("FormTop"), &TAppInfo::FormTop)
          .Field(QStringLiteral("FormMonitorNum"), &TAppInfo::FormMonitorNum)
          .Field(QStringLiteral("ServAddrsText"), &TAppInfo::ServAddrsText)
          .Build();
  return info;
}

namespace {

QRect WorkArea(int monitor) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  if (screens.isEmpty()) return QRect(0, 0, 1024, 768);
  // A saved monitor may be gone: with number 1 stored and one screen left, the first screen is
  // used.
  if (monitor < 0 || monitor >= screens.size()) monitor = 0;
  return screens.at(monitor)->availableGeometry();
}

}  // namespace

TAppInfo::TAppInfo() {
  const QRect area = WorkArea(0);
  // Only the offset within the work area is stored; RestoreFormBounds adds the area's origin.
  FormLeft = (area.width() - FormWidth) / 2;
  FormTop = (area.height() - FormHeight) / 2;
}

TAppInfo::~TAppInfo() = default;

QString TAppInfo::GetFileName() {
  return GetAppDataPath() + paths::ProgramBaseName() + QStringLiteral(".ini");
}

void TAppInfo::Load() {
  try {
    const QString file = GetFileName();
    // On the first run there is no file, and the values set at construction stay.
    if (QFile::exists(file)) LoadFromXmlFile(file);
  } catch (const std::exception& e) {
    PalvoLog().Log(this, QStringLiteral("Load"), lmtError, QString::fromUtf8(e.what()));
  }
}

void TAppInfo::Save() {
  try {
    SaveToXmlFile(GetFileName());
  } catch (const std::exception& e) {
    PalvoLog().Log(this, QStringLiteral("Save"), lmtError, QString::fromUtf8(e.what()));
  }
}

QString TAppInfo::GetDisplayLangFolderName() const {
  // The default language is looked up on first reading. DefLangLoaded is itself a published field,
  // so once it is loaded as true the stored folder name is not replaced.
  if (!DefLangLoaded) {
    DefLangLoaded = true;
    m_displayLangFolderName = TPalvofn::GetDefaultLanguage();
  }
  return m_displayLangFolderName;
}

void TAppInfo::SaveFormBounds(const QWidget* form) {
  if (!form) return;
  const QList<QScreen*> screens = QGuiApplication::screens();
  // A screen that is not in the list gives -1, which becomes monitor 0.
  const int monitor = std::max<int>(0, static_cast<int>(screens.indexOf(form->screen())));
  const QRect area = WorkArea(monitor);
  // With a work area starting at x = 1920, a form at x = 2000 is stored as 80.
  FormLeft = form->x() - area.left();
  FormTop = form->y() - area.top();
  FormWidth = form->width();
  FormHeight = form->height();
  FormMonitorNum = monitor;
  Save();
}

void TAppInfo::RestoreFormBounds(QWidget* form) const {
  if (!form) return;
  const QRect area = WorkArea(FormMonitorNum);
  int left = area.left() + FormLeft;
  int top = area.top() + FormTop;
  // Pulls the form back into the work area: with an area from 0 to 1920 and a width of 400, a left
  // of 1800 becomes 1520. The max comes last, so a form wider than the area keeps its left edge
  // visible.
  left = std::max(area.left(), std::min(left, area.left() + area.width() - FormWidth));
  top = std::max(area.top(), std::min(top, area.top() + area.height() - FormHeight));
  form->resize(FormWidth, FormHeight);
  form->move(left, top);
  // The saved position is the frame's. A window that has its native window
  // already would get its own area there: its frame goes there instead.
  if (form->isWindow() && form->testAttribute(Qt::WA_WState_Created) && form->windowHandle() != nullptr)
    form->windowHandle()->setFramePosition(QPoint(left, top));
}

void TAppInfo::SuspendTopMostForms() {
  // Calls nest: only the first one collects and changes windows, and only the matching last
  // restore puts them back.
  if (m_topMostSuspensions++ > 0) return;
  m_suspendedTopMost.clear();
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
      m_suspendedTopMost.append(w);
      TQuarvWinfn::SetTopMost(w, false);
    }
  }
}

void TAppInfo::RestoreTopMostForms() {
  if (m_topMostSuspensions == 0) return;
  if (--m_topMostSuspensions > 0) return;
  for (const QPointer<QWidget>& w : m_suspendedTopMost) {
    // The list holds QPointers, so a window destroyed in the meantime reads as null and is passed
    // over.
    if (w) TQuarvWinfn::SetTopMost(w, true);
  }
  m_suspendedTopMost.clear();
}

const QBrush& TAppInfo::GetHotItemBrush() {
  if (!m_hotItemBrush) m_hotItemBrush = std::make_unique<QBrush>(QColor(244, 244, 244));
  return *m_hotItemBrush;
}

const QBrush& TAppInfo::GetSelectedItemBrush() {
  if (!m_selectedItemBrush) m_selectedItemBrush = std::make_unique<QBrush>(QColor(210, 234, 246));
  return *m_selectedItemBrush;
}

const QStringList& TAppInfo::GetFontNames() {
  if (m_fontNames) return *m_fontNames;
  QStringList families = QFontDatabase::families();
  // Ignoring case while sorting puts names such as "Arial" and "arial" side by side, so comparing
  // with the last name added is enough to drop repeats.
  std::sort(families.begin(), families.end(),
            [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  m_fontNames = std::make_unique<QStringList>();
  m_fontNames->append(QStringLiteral("Default"));
  for (const QString& family : families) {
    if (m_fontNames->last().compare(family, Qt::CaseInsensitive) != 0) m_fontNames->append(family);
  }
  return *m_fontNames;
}

void TAppInfo::ShowBalloonTip(QWidget*, const QString&, const QString&) {}

TAppInfo& AppInfo() {
  // The instance is never deleted, so it stays usable while other static objects are destroyed at
  // exit. Load runs inside the initialisation and must not call AppInfo() itself.
  static TAppInfo* const info = [] {
    auto* created = new TAppInfo();
    created->Load();
    return created;
  }();
  return *info;
}

}  // namespace quarv
