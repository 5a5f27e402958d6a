#include "quarv/GuiProbe.h"

#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMetaClassInfo>
#include <QSaveFile>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <chrono>

#include "quarv/BaseDrawListBox.h"
#include "quarv/BaseDrawTreeView.h"
#include "quarv/Crowd.h"
#include "quarv/Discussion.h"
#include "quarv/FormOpeners.h"
#include "quarv/GuiServices.h"
#include "quarv/MainForm.h"
#include "quarv/ModelContext.h"
#include "quarv/PubGroup.h"
#include "quarv/TrayModel.h"
#include "quarv/User.h"

namespace quarv::probe {
namespace {

// Often enough for tests that wait on it, rare enough to cost nothing;
// PALVO_GUI_PROBE_PERIOD_MS sets another period (a benchmark that waits on
// what a window lists).
constexpr int kIntervalMs = 250;

// Milliseconds of the monotonic clock (CLOCK_MONOTONIC, which every process
// of the machine shares): when a snapshot was taken, and when each window
// was first shown on the screen.
qint64 MonotonicMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The first expose of each top-level window: the moment it is on the
// screen, which a reader takes from here rather than from the next write.
QHash<const QWidget*, qint64>& FirstExposed() {
  static QHash<const QWidget*, qint64> exposed;
  return exposed;
}

QString ShortClassName(const QObject* object) {
  const QString name = QString::fromLatin1(object->metaObject()->className());
  const qsizetype colon = name.lastIndexOf(QLatin1Char(':'));
  return colon < 0 ? name : name.mid(colon + 1);
}

// current: the row the keys stand on, -1 for none, so a driver sees
// where its typing or arrows took the list.
QJsonObject ListJson(const QWidget* list, const QStringList& rows, int current = -1) {
  return {{QStringLiteral("objectName"), list->objectName()},
          {QStringLiteral("class"), ShortClassName(list)},
          {QStringLiteral("rows"), QJsonArray::fromStringList(rows)},
          {QStringLiteral("current"), current},
          {QStringLiteral("hint"), list->toolTip()}};
}

// A menu's entries as the keyboard walks them, so that a test can press
// Down until the entry it wants is active instead of guessing.
QJsonArray MenuEntriesJson(const QMenu* menu) {
  QJsonArray entries;
  for (QAction* action : menu->actions()) {
    if (!action->isVisible() || action->isSeparator()) continue;
    const QMenu* submenu = action->menu();
    entries.append(
        QJsonObject{{QStringLiteral("name"), action->objectName()},
                    {QStringLiteral("text"), action->text()},
                    {QStringLiteral("enabled"), action->isEnabled()},
                    {QStringLiteral("menu"), submenu != nullptr ? submenu->objectName() : QString()},
                    {QStringLiteral("active"), menu->activeAction() == action}});
  }
  return entries;
}

// The state a window class names for tests as the class information
// "ProbeProperties" (property names, comma-separated), read at each write.
QJsonObject ProbePropertiesJson(const QWidget* window) {
  const QMetaObject* meta = window->metaObject();
  const int info = meta->indexOfClassInfo("ProbeProperties");
  QJsonObject properties;
  if (info < 0) return properties;
  const QString names = QString::fromLatin1(meta->classInfo(info).value());
  for (const QString& name : names.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const QString trimmed = name.trimmed();
    properties.insert(trimmed, QJsonValue::fromVariant(window->property(trimmed.toLatin1().constData())));
  }
  return properties;
}

QJsonObject WindowJson(QWidget* window) {
  QJsonArray children;
  // The named frames inside the window whose class names properties for
  // the probe (a whiteboard view in the conference window).
  QJsonArray frames;
  QJsonObject rects;
  QJsonArray lists;
  QJsonObject labels;
  QJsonObject edits;
  for (QWidget* child : window->findChildren<QWidget*>()) {
    if (!child->isVisible()) continue;
    const QString name = child->objectName();
    if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_"))) {
      children.append(name);
      const QRect rect(child->mapTo(window, QPoint(0, 0)), child->size());
      rects.insert(name, QJsonArray{rect.x(), rect.y(), rect.width(), rect.height()});
      // What a named label says (a name, a status line).
      if (auto* label = qobject_cast<QLabel*>(child)) labels.insert(name, label->text());
      // What a named text box holds as typed (a file dialog's name box), so
      // a driver checks its keys arrived; a password box's never.
      if (auto* edit = qobject_cast<QLineEdit*>(child);
          edit != nullptr && edit->echoMode() == QLineEdit::Normal)
        edits.insert(name, edit->text());
      const QJsonObject properties = ProbePropertiesJson(child);
      if (!properties.isEmpty())
        frames.append(QJsonObject{{QStringLiteral("objectName"), name},
                                  {QStringLiteral("class"), ShortClassName(child)},
                                  {QStringLiteral("properties"), properties}});
    }
    if (auto* list = qobject_cast<TBaseDrawListBox*>(child))
      lists.append(ListJson(list, list->RowTexts(), list->ItemIndex()));
    if (auto* tree = qobject_cast<TBaseDrawTreeView*>(child))
      lists.append(ListJson(tree, tree->NodeTexts(),
                            static_cast<int>(tree->LaidOutNodes().indexOf(tree->FocusedNode()))));
    // Other views (the find window's result grid, the chat views) publish
    // their texts as a "RowTexts" property.
    if (child->metaObject()->indexOfProperty("RowTexts") >= 0)
      lists.append(ListJson(child, child->property("RowTexts").toStringList()));
  }
  const QRect frame = window->geometry();
  // The widget that has (or last had) the window's focus: its name, or its
  // class when it has none.
  QString focus;
  if (QWidget* focused = window->focusWidget())
    focus = focused->objectName().isEmpty() ? ShortClassName(focused) : focused->objectName();
  QJsonObject json{{QStringLiteral("class"), ShortClassName(window)},
                   {QStringLiteral("exposedAt"), FirstExposed().value(window, 0)},
                   {QStringLiteral("objectName"), window->objectName()},
                   {QStringLiteral("title"), window->windowTitle()},
                   {QStringLiteral("x"), frame.x()},
                   {QStringLiteral("y"), frame.y()},
                   {QStringLiteral("width"), frame.width()},
                   {QStringLiteral("height"), frame.height()},
                   {QStringLiteral("frameX"), window->pos().x()},
                   {QStringLiteral("frameY"), window->pos().y()},
                   {QStringLiteral("active"), window->isActiveWindow()},
                   {QStringLiteral("focus"), focus},
                   {QStringLiteral("children"), children},
                   {QStringLiteral("rects"), rects},
                   {QStringLiteral("lists"), lists},
                   {QStringLiteral("labels"), labels},
                   {QStringLiteral("edits"), edits}};
  // A message box's message: what the user is told (a login result).
  if (auto* box = qobject_cast<QMessageBox*>(window)) json.insert(QStringLiteral("text"), box->text());
  if (auto* menu = qobject_cast<QMenu*>(window))
    json.insert(QStringLiteral("entries"), MenuEntriesJson(menu));
  const QJsonObject properties = ProbePropertiesJson(window);
  if (!properties.isEmpty()) json.insert(QStringLiteral("properties"), properties);
  if (!frames.isEmpty()) json.insert(QStringLiteral("frames"), frames);
  return json;
}

int g_sequence = 0;
// Key presses the program has taken, modifiers not counted: a driver that
// pressed one waits for the count to move before it looks at the result,
// instead of guessing how long the key takes to arrive.
qint64 g_keys = 0;

// The recorded opener calls, in call order.
QStringList& OpenerCalls() {
  static QStringList calls;
  return calls;
}

// The id of a chat object (a user, crowd, discussion or public group).
QString ChatObjectId(const TDrawObject* object) {
  if (const auto* user = dynamic_cast<const TUser*>(object)) return QString::number(user->UserID());
  if (const auto* crowd = dynamic_cast<const TCrowd*>(object)) return QString::number(crowd->GetCrowdID());
  if (const auto* discussion = dynamic_cast<const TDiscussion*>(object))
    return QString::number(discussion->GetDiscussionID());
  if (const auto* group = dynamic_cast<const TPubGroup*>(object)) return QString::number(group->ID);
  return QStringLiteral("?");
}

void Write(const QString& file) {
  QSaveFile out(file);
  if (!out.open(QIODevice::WriteOnly)) return;
  out.write(QJsonDocument(Snapshot()).toJson(QJsonDocument::Compact));
  out.commit();
}

// Writes the file once the current event is done; the calls of one turn of
// the event loop share one write.
void WriteSoon(const QString& file) {
  static bool pending = false;
  if (pending) return;
  pending = true;
  QTimer::singleShot(0, QCoreApplication::instance(), [file] {
    pending = false;
    // A widget shown by the same event may still wait for its parent's
    // layout: the file must not show it where it is not going to be.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    Write(file);
  });
}

bool IsModifier(const QEvent* event) {
  switch (static_cast<const QKeyEvent*>(event)->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
      return true;
    default:
      return false;
  }
}

// Notes the first expose of each top-level window and writes the file then,
// and counts the keys the program takes.
class TExposeWatch : public QObject {
 public:
  explicit TExposeWatch(QString file) : QObject(QCoreApplication::instance()), m_file(std::move(file)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Counted once, at the window the key comes to, and written once the
    // widget it goes to has dealt with it.
    if (event->type() == QEvent::KeyPress && watched->isWindowType() && !IsModifier(event)) {
      ++g_keys;
      WriteSoon(m_file);
      return false;
    }
    if (event->type() != QEvent::Expose) return false;
    auto* window = qobject_cast<QWindow*>(watched);
    if (window == nullptr || !window->isExposed()) return false;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->windowHandle() != window || FirstExposed().contains(widget)) continue;
      FirstExposed().insert(widget, MonotonicMs());
      QObject::connect(widget, &QObject::destroyed, this, [widget] { FirstExposed().remove(widget); });
      // A menu's highlighted entry as the keyboard moves it, written at once
      // as the focus is.
      if (auto* menu = qobject_cast<QMenu*>(widget))
        QObject::connect(menu, &QMenu::hovered, this, [this] { WriteSoon(m_file); });
      // After the expose has been handled: the window is painted by then.
      QTimer::singleShot(0, this, [this] { Write(m_file); });
    }
    return false;
  }

 private:
  QString m_file;
};

}  // namespace

QJsonObject Snapshot() {
  const TGuiServices& services = GuiServices();
  const ModelContext* context = services.Get<ModelContext>();
  const int loginState = context != nullptr ? context->LoginState() : 0;
  const qint64 me = services.MyUserId ? services.MyUserId() : 0;
  const auto* myUser = services.CurrentUser ? dynamic_cast<const TUser*>(services.CurrentUser()) : nullptr;
  const QString myAvatar = myUser != nullptr ? QFileInfo(myUser->AvatarFile()).fileName() : QString();
  QJsonValue tray;
  if (TMainForm* main = TMainForm::Instance()) {
    QJsonObject state = main->Tray().ToJson();
    state.insert(QStringLiteral("available"), TTrayModel::HasSystemTray());
    tray = state;
  }
  QJsonArray windows;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->isVisible()) windows.append(WindowJson(window));
  }
  return {{QStringLiteral("pid"), static_cast<qint64>(getpid())},
          {QStringLiteral("sequence"), ++g_sequence},
          {QStringLiteral("keys"), g_keys},
          {QStringLiteral("capturedAt"), MonotonicMs()},
          {QStringLiteral("loginState"), loginState},
          {QStringLiteral("loginDone"), loginState == 1 && me > 0},
          {QStringLiteral("myUserId"), me},
          {QStringLiteral("myAvatar"), myAvatar},
          {QStringLiteral("tray"), tray},
          {QStringLiteral("windows"), windows},
          {QStringLiteral("openerCalls"), QJsonArray::fromStringList(OpenerCalls())}};
}

void RecordMissingOpeners(TGuiServices& services) {
  if (qEnvironmentVariable("PALVO_GUI_PROBE").isEmpty()) return;
  TFormOpeners& openers = FormOpenersIn(services);
  if (!openers.CreatePrivateChatForm) {
    openers.CreatePrivateChatForm = [](TDrawObject* chatObject, bool) -> QWidget* {
      OpenerCalls().append(QStringLiteral("privateChat ") + ChatObjectId(chatObject));
      return nullptr;
    };
  }
  if (!openers.ShowPhone) {
    openers.ShowPhone = [](TUser* user, const QString& number) -> QWidget* {
      OpenerCalls().append(QStringLiteral("phone %1 %2").arg(user ? user->UserID() : 0).arg(number));
      return nullptr;
    };
  }
  if (!openers.ShowSMS) {
    openers.ShowSMS = [](QScreen*, int page, const QString& number, bool) -> QWidget* {
      OpenerCalls().append(QStringLiteral("sms %1 %2").arg(page).arg(number));
      return nullptr;
    };
  }
}

void StartIfAsked() {
  static bool started = false;
  const QString file = qEnvironmentVariable("PALVO_GUI_PROBE");
  if (started || file.isEmpty() || QCoreApplication::instance() == nullptr) return;
  started = true;
  QCoreApplication::instance()->installEventFilter(new TExposeWatch(file));
  auto* timer = new QTimer(QCoreApplication::instance());
  bool periodSet = false;
  const int period = qEnvironmentVariableIntValue("PALVO_GUI_PROBE_PERIOD_MS", &periodSet);
  timer->setInterval(periodSet && period > 0 ? period : kIntervalMs);
  QObject::connect(timer, &QTimer::timeout, timer, [file] { Write(file); });
  timer->start();
  // A focus change is written as soon as the event that moved it is done: a
  // reader pressing Tab until a control has the focus then waits on the
  // press, not on the next period.
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
    QObject::connect(app, &QApplication::focusChanged, timer, [file] { WriteSoon(file); });
  // At once too: a reader need not wait for the first period.
  QTimer::singleShot(0, timer, [file] { Write(file); });
}

}  // namespace quarv::probe
