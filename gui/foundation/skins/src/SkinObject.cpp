/*
 * Chooses the skin folder in force, drives a TSkinManager with it, and publishes skinning to the
 * rest of the GUI as a set of hooks in GuiServices. SkinObject() creates the shared instance on
 * first use. Each constructed TSkinObject takes over the hooks, and HookOwner() records the holder
 * so that a dying object can pass them on or clear them. Manager changes are bracketed as updates,
 * during which the IsBusy hook reports true. The class also fills the status menu and runs message
 * boxes with skinned dialogs switched on for their duration.
 */
#include "quarv/SkinObject.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPainter>
#include <QStyle>
#include <limits>

#include "Logging.h"
#include "quarv/GuiServices.h"
#include "quarv/IconsForm.h"
#include "quarv/QuarvPaths.h"
#include "quarv/QuarvSystem.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/SkinHooks.h"
#include "quarv/UserStatusMenuItem.h"

namespace quarv {

namespace {

// A skin name from outside (the command line, settings) names one folder
// under Skins/ and nothing else.
bool IsPlainFolderName(const QString& name) {
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
  if (name.startsWith(QLatin1Char('.')) || name.contains(QLatin1Char('/')) ||
      name.contains(QLatin1Char('\\'))) {
    return false;
  }
  for (const QChar c : name) {
    if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F)) return false;
  }
  return true;
}

QString SkinFileName(const char* extension) {
  return QString::fromLatin1(TSkinManager::kDefaultSkinName) + QLatin1String(extension);
}

// Leaves value untouched on failure. Decimal text must fit a signed 32-bit int, so "3000000000" is
// refused, whereas hexadecimal text may use all 32 bits: "$B2D05E00" is the same number and comes
// out as -1294967296.
bool ParseStrictInt(const QString& text, int& value) {
  QString t = text.trimmed();
  bool ok = false;
  qint64 parsed = 0;
  if (t.startsWith(QLatin1Char('$'))) {
    parsed = t.mid(1).toLongLong(&ok, 16);
    // Hexadecimal texts are 32-bit patterns ("$FFFFFFFF" is -1).
    if (ok && (t.size() < 2 || parsed > std::numeric_limits<uint32_t>::max())) ok = false;
    if (ok) parsed = static_cast<int32_t>(static_cast<uint32_t>(parsed));
  } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
    parsed = t.mid(2).toLongLong(&ok, 16);
    if (ok && (t.size() < 3 || parsed > std::numeric_limits<uint32_t>::max())) ok = false;
    if (ok) parsed = static_cast<int32_t>(static_cast<uint32_t>(parsed));
  } else {
    parsed = t.toLongLong(&ok, 10);
    if (ok &&
        (parsed < std::numeric_limits<int32_t>::min() || parsed > std::numeric_limits<int32_t>::max())) {
      ok = false;
    }
  }
  if (!ok) return false;
  value = static_cast<int>(parsed);
  return true;
}

TSkinObject*& Instance() {
  static TSkinObject* instance = nullptr;
  return instance;
}

// The skin object whose hooks the seam holds.
TSkinObject*& HookOwner() {
  static TSkinObject* owner = nullptr;
  return owner;
}

// A style works out its rules for a widget while polishing it, so a changed skin shows only after
// unpolish and polish.
void Repolish(QWidget* widget) {
  widget->style()->unpolish(widget);
  widget->style()->polish(widget);
  widget->update();
}

// The pointer is reset after the delete, so a destructor that owns the hooks still finds itself as
// the instance and clears them.
void FreeSkinObject() {
  delete Instance();
  Instance() = nullptr;
}

}  // namespace

TSkinObject::TSkinObject(QObject* parent)
    : QObject(parent), m_manager(std::make_unique<TSkinManager>()), m_skinName(DefaultSkinName()) {
  if (!IsSkinFolder(m_skinName))
    qCWarning(lcSys) << "the Default skin is missing under" << GetSkinDir(m_skinName);
  m_manager->BeginUpdate();
  m_manager->SetSkinDirectory(GetSkinDir(m_skinName));
  m_manager->SetSkinName(QString::fromLatin1(TSkinManager::kDefaultSkinName));
  m_manager->SetActive(true);
  m_manager->SetSkinnedPopups(true);
  // Standard dialogs stay unskinned except while RunBox shows a box.
  m_manager->SetSkinStandardDialogs(false);
  m_manager->EndUpdate();
  // Read at each emit: a test's services object in force hears it.
  connect(m_manager.get(), &TSkinManager::SkinApplied, this, [] { Q_EMIT GuiServices().SkinApplied(); });
  InstallSkinHooks();
}

// An object that lost the hooks to a later one leaves them alone. The owner hands them back to the
// shared instance if that is another object; otherwise it empties them, because the lambdas
// capture this.
TSkinObject::~TSkinObject() {
  if (HookOwner() != this) return;
  HookOwner() = nullptr;
  if (Instance() && Instance() != this) {
    Instance()->InstallSkinHooks();
  } else {
    GuiServices().Skin = TSkinHooks();
  }
}

// Builds the whole set first and then moves it in, replacing any previous owner's hooks together.
void TSkinObject::InstallSkinHooks() {
  HookOwner() = this;
  TSkinHooks hooks;
  hooks.Attach = [](QWidget* widget, const QString&) { Repolish(widget); };
  hooks.Detach = [](QWidget* widget) { Repolish(widget); };
  hooks.Refresh = [](QWidget* widget) {
    if (auto* cached = dynamic_cast<ISkinCachedControl*>(widget)) cached->RebuildSkinCache();
    Repolish(widget);
  };
  // One skin for all forms: busy while a change of it is being collected.
  hooks.IsBusy = [this](const QWidget*) { return m_manager->UpdateCount() > 0; };
  hooks.HasSection = [this](const QString& section) { return m_manager->HasSection(section); };
  hooks.PaintSection = [this](QPainter& painter, const QRectF& rect, const QString& section, int state) {
    m_manager->PaintSectionState(painter, rect, section, state);
  };
  hooks.RefreshPopupMenus = [this] { RefreshPopupMenus(); };
  hooks.SkinDirectory = [this] { return GetSkinDirectory(); };
  GuiServices().Skin = std::move(hooks);
}

bool TSkinObject::IsPerformanceTest() {
  const auto& isPerformanceTest = GuiServices().IsPerformanceTest;
  return isPerformanceTest && isPerformanceTest();
}

// Returns an empty string for a refused name, otherwise a path ending in a slash. Whether the
// folder exists is not checked.
QString TSkinObject::GetSkinDir(const QString& name) {
  if (!IsPlainFolderName(name)) return QString();
  QString dir = paths::ShippedPath(QStringLiteral("Skins/") + name);
  if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
  return dir;
}

bool TSkinObject::IsSkinFolder(const QString& name) {
  const QString dir = GetSkinDir(name);
  if (dir.isEmpty()) return false;
  return QFileInfo(paths::ResolveCaseInsensitive(dir, SkinFileName(".qss"))).isFile();
}

// Lists folders that have a preview .png, leaving out the login skin. The .qss is not checked
// here; SetSkinName does that when a name is chosen.
QStringList TSkinObject::GetChoosableSkinNames() {
  QStringList names;
  const QDir skins(paths::ShippedPath(QStringLiteral("Skins")));
  for (const QString& folder :
       skins.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase)) {
    if (folder.compare(LoginSkinName(), Qt::CaseInsensitive) == 0 || !IsPlainFolderName(folder)) continue;
    const QString preview = paths::ResolveCaseInsensitive(GetSkinDir(folder), SkinFileName(".png"));
    if (QFileInfo(preview).isFile()) names.append(folder);
  }
  return names;
}

// A name without a skin folder falls back to the default, so SkinChanged carries the name really
// in force, not the one asked for. A difference in letter case counts as no change.
void TSkinObject::SetSkinName(const QString& name) {
  if (name.compare(m_skinName, Qt::CaseInsensitive) == 0) return;
  m_skinName = IsSkinFolder(name) ? name : DefaultSkinName();
  m_manager->BeginUpdate();
  m_manager->SetSkinDirectory(GetSkinDir(m_skinName));
  m_manager->SetSkinName(QString::fromLatin1(TSkinManager::kDefaultSkinName));
  m_manager->EndUpdate();
  Q_EMIT SkinChanged(m_skinName);
}

void TSkinObject::SetHueOffset(int value) {
  if (value == m_manager->HueOffset()) return;
  BeginUpdate();
  m_manager->SetHueOffset(value);
  EndUpdate();
}

void TSkinObject::SetSaturation(int value) {
  if (value == m_manager->Saturation()) return;
  BeginUpdate();
  m_manager->SetSaturation(value);
  EndUpdate();
}

// Returns false and leaves text alone when there is no ini or the key is absent, so a caller can
// preset a default.
bool TSkinObject::ReadIniString(const QString& section, const QString& key, QString& text) const {
  if (!m_manager->HasIni() || !m_manager->Ini().ValueExists(section, key)) return false;
  text = m_manager->Ini().ReadString(section, key, QString());
  return true;
}

// A missing key and a malformed number both give false, with value unchanged.
bool TSkinObject::ReadIniInt(const QString& section, const QString& key, int& value) const {
  QString text;
  return ReadIniString(section, key, text) && ParseStrictInt(text, value);
}

// Rebuilds the status items at the top of the menu and leaves its other actions in place. Without
// a source or a current user the old items are still removed.
void TSkinObject::FillStatusMenu(QMenu* menu) {
  if (!menu) return;
  for (QAction* action : menu->actions()) {
    if (qobject_cast<TUserStatusMenuItem*>(action)) {
      menu->removeAction(action);
      // The menu may be filled again from inside an item's own trigger.
      action->deleteLater();
    }
  }
  IUserStatusSource* source = GuiServices().StatusSource;
  if (!source || !source->HasCurrentUser()) return;
  const std::vector<TStatusMenuEntry> entries = source->StatusEntries();
  const bool online = source->IsOnline();
  const TImageList& images = IconsForm().pilMenus18X18;
  // Walking backwards and inserting each item first keeps the source's order: entries A, B in a
  // menu holding X give B X, then A B X.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    auto* item = new TUserStatusMenuItem(*it, source, menu);
    item->setIcon(images.GetIcon(static_cast<int>(it->Status)));
    // The entry in force is named so and carries the check mark.
    item->setCheckable(true);
    if (it->Status == source->CurrentStatus() && it->Desc == source->CurrentStatusDesc()) {
      item->setText(WideFormat(source->CurrentFmt(), it->DisplayText));
      item->setChecked(true);
    }
    item->setEnabled(online);
    const QList<QAction*> actions = menu->actions();
    menu->insertAction(actions.isEmpty() ? nullptr : actions.first(), item);
  }
  RefreshPopupMenus();
}

// The constructor already turned the flag on, so it is switched off first to make turning it on a
// real change. Menus that are top-level widgets are then repolished one by one.
void TSkinObject::RefreshPopupMenus() {
  if (!m_manager) return;
  m_manager->SetSkinnedPopups(false);
  m_manager->SetSkinnedPopups(true);
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* menu = qobject_cast<QMenu*>(widget)) {
      menu->style()->unpolish(menu);
      menu->style()->polish(menu);
      menu->update();
    }
  }
}

// Runs box() with skinned standard dialogs and returns its result. finish() undoes the dialog
// flag, the strip flag and the event filter on both the normal and the throwing path. The result
// is stored in between, so box must not return void.
template <class F>
auto TSkinObject::RunBox(bool stripCloseButton, F box) {
  m_manager->SetSkinStandardDialogs(true);
  m_stripCloseButton = stripCloseButton;
  QCoreApplication* app = QCoreApplication::instance();
  if (stripCloseButton && app) app->installEventFilter(this);
  auto finish = [&] {
    if (stripCloseButton && app) app->removeEventFilter(this);
    m_stripCloseButton = false;
    m_manager->SetSkinStandardDialogs(false);
  };
  try {
    auto result = box();
    finish();
    return result;
  } catch (...) {
    finish();
    throw;
  }
}

bool TSkinObject::eventFilter(QObject* watched, QEvent* event) {
  // The box is polished before its window exists: its flags still apply.
  if (m_stripCloseButton && event->type() == QEvent::Polish) {
    if (auto* box = qobject_cast<QMessageBox*>(watched)) {
      // Cleared at the first message box, so later polish events leave window flags alone.
      m_stripCloseButton = false;
      // CustomizeWindowHint turns off the default title bar hints, so the title is asked for
      // explicitly while the close button and system menu are masked out.
      box->setWindowFlags((box->windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint) &
                          ~(Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint));
    }
  }
  return QObject::eventFilter(watched, event);
}

void TSkinObject::ShowError(QWidget* owner, const QString& text, const QString& caption) {
  RunBox(false, [&] {
    TQuarvVclfn::ShowError(owner, text, caption, IsPerformanceTest());
    return true;
  });
}

void TSkinObject::ShowInfo(QWidget* owner, const QString& text, const QString& caption) {
  RunBox(false, [&] {
    TQuarvVclfn::ShowInfo(owner, text, caption, IsPerformanceTest());
    return true;
  });
}

bool TSkinObject::Confirm(QWidget* owner, const QString& text, const QString& caption) {
  return RunBox(true, [&] { return TQuarvVclfn::Confirm(owner, text, caption, IsPerformanceTest()); });
}

// Creates the object on first use. Without an application, process exit frees it instead of the
// application's post routines.
TSkinObject& SkinObject() {
  if (!Instance()) {
    Instance() = new TSkinObject();
    // Freed while the application still exists: it owns the style sheet.
    if (QCoreApplication::instance()) {
      qAddPostRoutine(FreeSkinObject);
    } else {
      std::atexit(FreeSkinObject);
    }
  }
  return *Instance();
}

}  // namespace quarv
