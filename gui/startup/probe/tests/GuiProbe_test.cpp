// The test probe: what it reports of the visible windows and their lists,
// and its file, rewritten whole while the program runs.

#include "quarv/GuiProbe.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>

#include "quarv/BaseDrawListBox.h"
#include "quarv/FormOpeners.h"
#include "quarv/GuiServices.h"
#include "quarv/User.h"

namespace quarv::probe {
namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "GuiProbe_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

class TNamedRows : public TBaseDrawListBox {
 public:
  QStringList names;
  QString RowText(int row) const override { return names.value(row); }
};

// The probe file's object once the program has written one newer than
// <earlier> (its sequence); empty when none came in time.
QJsonObject WrittenAfter(const QString& file, int earlier) {
  const QDeadlineTimer deadline(60000);
  while (!deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) continue;
    const QJsonObject object = QJsonDocument::fromJson(in.readAll()).object();
    if (object[QStringLiteral("sequence")].toInt() > earlier) return object;
  }
  return QJsonObject();
}

QJsonObject WindowNamed(const QJsonObject& snapshot, const QString& objectName) {
  for (const QJsonValue& window : snapshot[QStringLiteral("windows")].toArray()) {
    if (window[QStringLiteral("objectName")].toString() == objectName) return window.toObject();
  }
  return {};
}

TEST(GuiProbe, ReportsTheVisibleWindowsTheirNamedChildrenAndListRows) {
  App();
  QWidget shown;
  shown.setObjectName(QStringLiteral("DemoForm"));
  shown.setWindowTitle(QStringLiteral("Demo"));
  shown.setGeometry(40, 50, 300, 200);
  auto* label = new QLabel(QStringLiteral("hello"), &shown);
  label->setObjectName(QStringLiteral("lblHello"));
  label->setGeometry(10, 20, 80, 16);
  auto* hiddenLabel = new QLabel(&shown);
  hiddenLabel->setObjectName(QStringLiteral("lblHidden"));
  hiddenLabel->hide();
  new QLabel(QStringLiteral("no name"), &shown);
  auto* nameBox = new QLineEdit(QStringLiteral("/tmp/minutes.txt"), &shown);
  nameBox->setObjectName(QStringLiteral("fileNameEdit"));
  auto* password = new QLineEdit(QStringLiteral("alice-pw"), &shown);
  password->setObjectName(QStringLiteral("edtPassword"));
  password->setEchoMode(QLineEdit::Password);
  auto* rows = new TNamedRows;
  rows->setParent(&shown);
  rows->setObjectName(QStringLiteral("lvUsers"));
  rows->names = {QStringLiteral("Alice Chen"), QStringLiteral("李伟")};
  rows->SetRowCount(2);
  rows->SetItemIndex(1);
  rows->setToolTip(QStringLiteral("Alice Chen"));
  QMessageBox box(QMessageBox::Information, QStringLiteral("Palvo"), QStringLiteral("Wrong password"));
  box.setObjectName(QStringLiteral("Box"));
  box.show();
  QWidget notShown;
  notShown.setObjectName(QStringLiteral("NotShown"));
  shown.show();
  QCoreApplication::processEvents();

  const QJsonObject snapshot = Snapshot();
  EXPECT_EQ(snapshot[QStringLiteral("pid")].toInteger(), getpid());
  // No application object has started: nobody is logged in.
  EXPECT_EQ(snapshot[QStringLiteral("loginState")].toInt(), 0);
  EXPECT_FALSE(snapshot[QStringLiteral("loginDone")].toBool());
  EXPECT_TRUE(snapshot[QStringLiteral("tray")].isNull());
  EXPECT_TRUE(WindowNamed(snapshot, QStringLiteral("NotShown")).isEmpty());
  const QJsonObject window = WindowNamed(snapshot, QStringLiteral("DemoForm"));
  ASSERT_FALSE(window.isEmpty()) << QJsonDocument(snapshot).toJson().toStdString();
  EXPECT_EQ(window[QStringLiteral("class")].toString(), QStringLiteral("QWidget"));
  EXPECT_EQ(window[QStringLiteral("title")].toString(), QStringLiteral("Demo"));
  EXPECT_EQ(window[QStringLiteral("width")].toInt(), 300);
  EXPECT_EQ(window[QStringLiteral("height")].toInt(), 200);
  QStringList children;
  for (const QJsonValue& child : window[QStringLiteral("children")].toArray()) children << child.toString();
  children.sort();
  EXPECT_EQ(children, (QStringList{QStringLiteral("edtPassword"), QStringLiteral("fileNameEdit"),
                                   QStringLiteral("lblHello"), QStringLiteral("lvUsers")}));
  // A text box's text as typed; a password box's is never written out.
  EXPECT_EQ(window[QStringLiteral("edits")].toObject(),
            (QJsonObject{{QStringLiteral("fileNameEdit"), QStringLiteral("/tmp/minutes.txt")}}));
  EXPECT_EQ(window[QStringLiteral("rects")][QStringLiteral("lblHello")].toArray(),
            (QJsonArray{label->x(), label->y(), label->width(), label->height()}));
  EXPECT_FALSE(window.contains(QStringLiteral("text")));
  EXPECT_EQ(WindowNamed(snapshot, QStringLiteral("Box"))[QStringLiteral("text")].toString(),
            QStringLiteral("Wrong password"));
  const QJsonArray lists = window[QStringLiteral("lists")].toArray();
  ASSERT_EQ(lists.size(), 1);
  EXPECT_EQ(lists[0][QStringLiteral("objectName")].toString(), QStringLiteral("lvUsers"));
  EXPECT_EQ(lists[0][QStringLiteral("rows")].toArray(),
            QJsonArray::fromStringList({QStringLiteral("Alice Chen"), QStringLiteral("李伟")}));
  EXPECT_EQ(lists[0][QStringLiteral("hint")].toString(), QStringLiteral("Alice Chen"));
  EXPECT_EQ(lists[0][QStringLiteral("current")].toInt(), 1);
}

// A shown menu lists the entries the keyboard can reach, in order, with the
// submenu each opens and the one that is highlighted; other windows list
// none.
TEST(GuiProbe, ReportsAShownMenusEntriesAndItsActiveOne) {
  App();
  QMenu menu;
  menu.setObjectName(QStringLiteral("ppDemo"));
  QAction* open = menu.addAction(QStringLiteral("Open"));
  open->setObjectName(QStringLiteral("acOpen"));
  menu.addSeparator();
  QMenu* settings = menu.addMenu(QStringLiteral("Settings"));
  settings->setObjectName(QStringLiteral("mmSettings"));
  settings->addAction(QStringLiteral("Basic"));
  QAction* hidden = menu.addAction(QStringLiteral("Hidden"));
  hidden->setVisible(false);
  QAction* locked = menu.addAction(QStringLiteral("Locked"));
  locked->setObjectName(QStringLiteral("acLocked"));
  locked->setEnabled(false);
  menu.popup(QPoint(10, 10));
  QCoreApplication::processEvents();
  ASSERT_TRUE(menu.isVisible());

  const auto entries = [] {
    return WindowNamed(Snapshot(), QStringLiteral("ppDemo"))[QStringLiteral("entries")].toArray();
  };
  const auto entry = [](const QString& name, const QString& text, bool enabled, const QString& submenu,
                        bool active) {
    return QJsonObject{{QStringLiteral("name"), name},
                       {QStringLiteral("text"), text},
                       {QStringLiteral("enabled"), enabled},
                       {QStringLiteral("menu"), submenu},
                       {QStringLiteral("active"), active}};
  };
  // The highlight on each entry in turn, and on none.
  struct Case {
    QAction* active;
    bool openActive, settingsActive;
  };
  for (const Case& c :
       {Case{open, true, false}, Case{settings->menuAction(), false, true}, Case{nullptr, false, false}}) {
    menu.setActiveAction(c.active);
    EXPECT_EQ(
        entries(),
        (QJsonArray{entry(QStringLiteral("acOpen"), QStringLiteral("Open"), true, QString(), c.openActive),
                    entry(QString(), QStringLiteral("Settings"), true, QStringLiteral("mmSettings"),
                          c.settingsActive),
                    entry(QStringLiteral("acLocked"), QStringLiteral("Locked"), false, QString(), false)}))
        << QJsonDocument(entries()).toJson().toStdString();
  }

  QWidget plain;
  plain.setObjectName(QStringLiteral("PlainForm"));
  plain.show();
  QCoreApplication::processEvents();
  const QJsonObject window = WindowNamed(Snapshot(), QStringLiteral("PlainForm"));
  ASSERT_FALSE(window.isEmpty());
  EXPECT_FALSE(window.contains(QStringLiteral("entries")));
}

// A window whose class names properties for the probe, as the IM main
// window names its quiet time.
class TStatefulForm : public QWidget {
  Q_OBJECT
  Q_CLASSINFO("ProbeProperties", "Quiet, Count")
  Q_PROPERTY(bool Quiet READ Quiet)
  Q_PROPERTY(int Count READ Count)
  Q_PROPERTY(QString Unnamed READ Unnamed)

 public:
  bool quiet = true;
  int count = 0;
  bool Quiet() const { return quiet; }
  int Count() const { return count; }
  QString Unnamed() const { return QStringLiteral("not reported"); }
};

// The named properties, as they are at the snapshot; a window that names
// none gets no "properties".
TEST(GuiProbe, ReportsTheNamedPropertiesOfAWindowAsTheyAreNow) {
  App();
  TStatefulForm form;
  form.setObjectName(QStringLiteral("StatefulForm"));
  QWidget plain;
  plain.setObjectName(QStringLiteral("PlainForm"));
  form.show();
  plain.show();
  QCoreApplication::processEvents();
  const auto properties = [](const QJsonObject& snapshot) {
    return WindowNamed(snapshot, QStringLiteral("StatefulForm"))[QStringLiteral("properties")].toObject();
  };
  QJsonObject snapshot = Snapshot();
  EXPECT_EQ(properties(snapshot),
            (QJsonObject{{QStringLiteral("Quiet"), true}, {QStringLiteral("Count"), 0}}))
      << QJsonDocument(snapshot).toJson().toStdString();
  const QJsonObject window = WindowNamed(snapshot, QStringLiteral("PlainForm"));
  ASSERT_FALSE(window.isEmpty());
  EXPECT_FALSE(window.contains(QStringLiteral("properties")));

  form.quiet = false;
  form.count = 2;
  snapshot = Snapshot();
  EXPECT_EQ(properties(snapshot),
            (QJsonObject{{QStringLiteral("Quiet"), false}, {QStringLiteral("Count"), 2}}))
      << QJsonDocument(snapshot).toJson().toStdString();
}

// Named frames inside a window that name properties, as the whiteboard
// view inside the conference window; hidden or unnamed ones are left out.
TEST(GuiProbe, ReportsTheNamedFramesInsideAWindow) {
  App();
  QWidget window;
  window.setObjectName(QStringLiteral("HostForm"));
  auto* frame = new TStatefulForm;
  frame->setParent(&window);
  frame->setObjectName(QStringLiteral("Board1"));
  frame->count = 3;
  auto* hidden = new TStatefulForm;
  hidden->setParent(&window);
  hidden->setObjectName(QStringLiteral("Board2"));
  hidden->hide();
  auto* unnamed = new TStatefulForm;
  unnamed->setParent(&window);
  window.show();
  QCoreApplication::processEvents();
  const QJsonObject snapshot = Snapshot();
  const QJsonArray frames =
      WindowNamed(snapshot, QStringLiteral("HostForm"))[QStringLiteral("frames")].toArray();
  ASSERT_EQ(frames.size(), 1) << QJsonDocument(snapshot).toJson().toStdString();
  const QJsonObject first = frames.first().toObject();
  EXPECT_EQ(first[QStringLiteral("objectName")].toString(), QStringLiteral("Board1"));
  EXPECT_EQ(first[QStringLiteral("class")].toString(), QStringLiteral("TStatefulForm"));
  EXPECT_EQ(first[QStringLiteral("properties")].toObject(),
            (QJsonObject{{QStringLiteral("Quiet"), true}, {QStringLiteral("Count"), 3}}));
}

// The file is replaced whole, at once and then again each period.
TEST(GuiProbe, WritesItsFileAtOnceAndAgain) {
  App();
  QTemporaryDir folder;
  const QString file = folder.filePath(QStringLiteral("probe.json"));
  qputenv("PALVO_GUI_PROBE", file.toUtf8());
  StartIfAsked();
  const auto sequenceAfter = [&](int earlier) {
    return WrittenAfter(file, earlier)[QStringLiteral("sequence")].toInt(-1);
  };
  const int first = sequenceAfter(0);
  ASSERT_GT(first, 0);
  EXPECT_GT(sequenceAfter(first), first);
  qunsetenv("PALVO_GUI_PROBE");
}

// A window's first expose is noted when it happens, on the clock every
// process shares, so a reader can time its appearance from the event rather
// than from the next write; the snapshot says when it was taken.
TEST(GuiProbe, NotesWhenEachWindowWasFirstExposed) {
  App();
  QTemporaryDir folder;
  qputenv("PALVO_GUI_PROBE", folder.filePath(QStringLiteral("probe.json")).toUtf8());
  StartIfAsked();
  const auto now = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  };
  const qint64 before = now();
  QWidget window;
  window.setObjectName(QStringLiteral("ExposedForm"));
  window.resize(120, 80);
  window.show();
  const QDeadlineTimer deadline(60000);
  qint64 exposed = 0;
  while (exposed == 0 && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    exposed = WindowNamed(Snapshot(), QStringLiteral("ExposedForm"))[QStringLiteral("exposedAt")].toInteger();
  }
  const QJsonObject snapshot = Snapshot();
  EXPECT_GE(exposed, before);
  EXPECT_LE(exposed, snapshot[QStringLiteral("capturedAt")].toInteger());
  EXPECT_LE(snapshot[QStringLiteral("capturedAt")].toInteger(), now());
  // The first expose stays what it was.
  window.hide();
  window.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(WindowNamed(Snapshot(), QStringLiteral("ExposedForm"))[QStringLiteral("exposedAt")].toInteger(),
            exposed);
  qunsetenv("PALVO_GUI_PROBE");
}

// A reader that presses Tab until a control has the focus, or Down until a
// menu entry is highlighted, waits on the write that the move brings, not on
// the period: here a period of an hour, so any write after the first is a
// move's (or a window's first expose).
TEST(GuiProbeSoon, WritesTheFileWhenTheFocusOrAMenusHighlightMoves) {
  App();
  QTemporaryDir folder;
  const QString file = folder.filePath(QStringLiteral("probe.json"));
  qputenv("PALVO_GUI_PROBE", file.toUtf8());
  qputenv("PALVO_GUI_PROBE_PERIOD_MS", "3600000");
  QWidget window;
  window.setObjectName(QStringLiteral("FocusForm"));
  auto* first = new QLineEdit(&window);
  first->setObjectName(QStringLiteral("edtFirst"));
  auto* second = new QLineEdit(&window);
  second->setObjectName(QStringLiteral("edtSecond"));
  second->move(0, 40);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  first->setFocus();
  StartIfAsked();
  const auto written = [&](int earlier) { return WrittenAfter(file, earlier); };
  const QJsonObject atStart = written(0);
  ASSERT_EQ(WindowNamed(atStart, QStringLiteral("FocusForm"))[QStringLiteral("focus")].toString(),
            QStringLiteral("edtFirst"));
  second->setFocus();
  const QJsonObject moved = written(atStart[QStringLiteral("sequence")].toInt());
  EXPECT_EQ(WindowNamed(moved, QStringLiteral("FocusForm"))[QStringLiteral("focus")].toString(),
            QStringLiteral("edtSecond"));

  // Each key the program takes is counted once, modifiers not, and the file
  // is written once the widget it went to has dealt with it.
  const qint64 keys = moved[QStringLiteral("keys")].toInteger();
  QTest::keyClick(window.windowHandle(), Qt::Key_Shift);
  QTest::keyClick(window.windowHandle(), Qt::Key_A);
  const QJsonObject typed = written(moved[QStringLiteral("sequence")].toInt());
  EXPECT_EQ(typed[QStringLiteral("keys")].toInteger(), keys + 1);
  EXPECT_EQ(
      WindowNamed(typed, QStringLiteral("FocusForm"))[QStringLiteral("edits")][QStringLiteral("edtSecond")]
          .toString(),
      QStringLiteral("a"));
  QTest::keyClick(window.windowHandle(), Qt::Key_Tab);
  const QJsonObject tabbed = written(typed[QStringLiteral("sequence")].toInt());
  EXPECT_EQ(tabbed[QStringLiteral("keys")].toInteger(), keys + 2);
  EXPECT_EQ(WindowNamed(tabbed, QStringLiteral("FocusForm"))[QStringLiteral("focus")].toString(),
            QStringLiteral("edtFirst"));

  // A menu's highlight moved by the keyboard, after the write of its first
  // expose.
  QMenu menu;
  menu.setObjectName(QStringLiteral("ppSoon"));
  menu.addAction(QStringLiteral("Open"))->setObjectName(QStringLiteral("acOpen"));
  menu.addAction(QStringLiteral("Close"))->setObjectName(QStringLiteral("acClose"));
  menu.popup(QPoint(10, 10));
  QJsonObject shown = tabbed;
  while (!shown.isEmpty() && WindowNamed(shown, QStringLiteral("ppSoon")).isEmpty())
    shown = written(shown[QStringLiteral("sequence")].toInt());
  ASSERT_FALSE(shown.isEmpty());
  const auto active = [](const QJsonObject& snapshot) {
    for (const QJsonValue& entry :
         WindowNamed(snapshot, QStringLiteral("ppSoon"))[QStringLiteral("entries")].toArray())
      if (entry[QStringLiteral("active")].toBool()) return entry[QStringLiteral("name")].toString();
    return QString();
  };
  // The first Down gives the menu the keyboard too; the writes that brought
  // are due at once. After them the next write can only be the second
  // Down's.
  QTest::keyClick(&menu, Qt::Key_Down);
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  ASSERT_EQ(active(Snapshot()), QStringLiteral("acOpen"));
  const int before = Snapshot()[QStringLiteral("sequence")].toInt();
  QTest::keyClick(&menu, Qt::Key_Down);
  const QJsonObject highlighted = written(before);
  EXPECT_EQ(active(highlighted), QStringLiteral("acClose"))
      << QJsonDocument(highlighted).toJson().toStdString();
  menu.hide();
  qunsetenv("PALVO_GUI_PROBE_PERIOD_MS");
  qunsetenv("PALVO_GUI_PROBE");
}

// Asked for, the probe records the openers no area filled and lists their
// calls; filled openers stay; without the probe nothing changes.
TEST(GuiProbe, RecordsTheCallsOfOpenersOfMissingWindowsOnlyWhenAsked) {
  App();
  TGuiServicesScope services;
  TFormOpeners& openers = FormOpenersIn(*services);
  int ownPhoneCalls = 0;
  openers.ShowPhone = [&](TUser*, const QString&) -> QWidget* {
    ++ownPhoneCalls;
    return nullptr;
  };
  qunsetenv("PALVO_GUI_PROBE");
  RecordMissingOpeners(*services);
  EXPECT_FALSE(openers.CreatePrivateChatForm);

  qputenv("PALVO_GUI_PROBE", QByteArrayLiteral("unused.json"));
  RecordMissingOpeners(*services);
  qunsetenv("PALVO_GUI_PROBE");
  ASSERT_TRUE(openers.CreatePrivateChatForm);
  ASSERT_TRUE(openers.ShowSMS);
  TUser bob;
  bob.SetUserID(5000000102);
  EXPECT_EQ(openers.CreatePrivateChatForm(&bob, true), nullptr);
  openers.ShowSMS(nullptr, 0, QStringLiteral("555-0199"), true);
  openers.ShowPhone(&bob, QStringLiteral("555-0101"));
  EXPECT_EQ(ownPhoneCalls, 1);
  EXPECT_EQ(Snapshot()[QStringLiteral("openerCalls")].toArray(),
            QJsonArray::fromStringList(
                {QStringLiteral("privateChat 5000000102"), QStringLiteral("sms 0 555-0199")}));
}

}  // namespace
}  // namespace quarv::probe

#include "GuiProbe_test.moc"
