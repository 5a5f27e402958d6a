// The system options dialog, its page registry and navigator, the skin
// manager and the hot-key conflict dialog, offscreen on the application
// object's test folder. Pages of the test's own (through the services
// object's page table) show the dialog's rules: what Apply, OK, Cancel and
// closing do, on the manual clock; the built-in table is checked against
// the modules and my permission. Each window's language entries and
// screenshot are checked too.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "AppCoreTest.h"
#include "GuiWindowCheck.h"
#include "quarv/ConfigNavigatorFram.h"
#include "quarv/FormOpeners.h"
#include "quarv/GuiTimer.h"
#include "quarv/HotkeyReminderFrm.h"
#include "quarv/MyConfig.h"
#include "quarv/OptionsWindows.h"
#include "quarv/PalvoConsts.h"
#include "quarv/QuarvPaths.h"
#include "quarv/SkinDrawGrid.h"
#include "quarv/SkinMgrFrm.h"
#include "quarv/SkinObject.h"
#include "quarv/SysOptionsBasicHotkeyFram.h"
#include "quarv/SysOptionsBasicNormalFram.h"
#include "quarv/SysOptionsBasicSoundFram.h"
#include "quarv/SysOptionsChatNormalFram.h"
#include "quarv/SysOptionsEmailDetectFram.h"
#include "quarv/SysOptionsFileTransFram.h"
#include "quarv/SysOptionsReminderFram.h"
#include "quarv/SystemOptionsFrm.h"
#include "quarv/User.h"
#include "quarv/UserInfo.h"

namespace quarv::optionstest {

// What the test pages store, by page class, and how often each loaded.
QMap<QString, QString> g_store;
QMap<QString, int> g_loads;

// A page with one edit bound to its entry of g_store; "bad" is refused.
class TTestPage : public TBaseOptionsFrame {
  Q_OBJECT

 public:
  TTestPage(QWidget* owner, const QString& key) : TBaseOptionsFrame(owner), m_key(key) {
    auto* layout = new QVBoxLayout(pnlFrameClient);
    edtValue = new QLineEdit(pnlFrameClient);
    edtValue->setObjectName(QStringLiteral("edtValue"));
    layout->addWidget(edtValue);
    layout->addStretch(1);
  }
  void LoadOptions() override {
    edtValue->setText(g_store.value(m_key));
    ++g_loads[m_key];
  }
  void SaveOptions() override { g_store[m_key] = edtValue->text(); }
  bool IsModified() const override { return edtValue->text() != g_store.value(m_key); }
  bool CheckOptions(QWidget*& focusControl, QString& message) override {
    if (edtValue->text() != QLatin1String("bad"))
      return TBaseOptionsFrame::CheckOptions(focusControl, message);
    focusControl = edtValue;
    message = QStringLiteral("The value is bad.");
    return false;
  }

  QLineEdit* edtValue;

 private:
  QString m_key;
};

class TAlphaPage : public TTestPage {
  Q_OBJECT
 public:
  explicit TAlphaPage(QWidget* owner = nullptr) : TTestPage(owner, QStringLiteral("alpha")) {}
  static QString GetTitle() { return QStringLiteral("Alpha"); }
};
class TBetaPage : public TTestPage {
  Q_OBJECT
 public:
  explicit TBetaPage(QWidget* owner = nullptr) : TTestPage(owner, QStringLiteral("beta")) {}
  static QString GetTitle() { return QStringLiteral("Beta"); }
};
class TGammaPage : public TTestPage {
  Q_OBJECT
 public:
  explicit TGammaPage(QWidget* owner = nullptr) : TTestPage(owner, QStringLiteral("gamma")) {}
  static QString GetTitle() { return QStringLiteral("Gamma"); }
};

// A page of the stored settings: the hot-key warning switch.
class TConfigPage : public TBaseOptionsFrame {
  Q_OBJECT

 public:
  explicit TConfigPage(QWidget* owner = nullptr) : TBaseOptionsFrame(owner) {
    cbWarn = new QCheckBox(pnlFrameClient);
  }
  static QString GetTitle() { return QStringLiteral("Config"); }
  void LoadOptions() override {
    cbWarn->setChecked(CurrentMyConfig()->SysHotkeyInfo().ReminderWhenHotkeyError);
  }
  void SaveOptions() override {
    CurrentMyConfig()->SysHotkeyInfo().ReminderWhenHotkeyError = cbWarn->isChecked();
  }
  bool IsModified() const override {
    return cbWarn->isChecked() != CurrentMyConfig()->SysHotkeyInfo().ReminderWhenHotkeyError;
  }
  QCheckBox* cbWarn;
};

}  // namespace quarv::optionstest

namespace quarv::appcoretest {
namespace optionsdialogtest {

using namespace optionstest;

constexpr int64_t kMyId = 5001;

const TOptionsFrameClass* Alpha() { return OptionsFrameClassOf<TAlphaPage>(); }
const TOptionsFrameClass* Beta() { return OptionsFrameClassOf<TBetaPage>(); }
const TOptionsFrameClass* Gamma() { return OptionsFrameClassOf<TGammaPage>(); }
// The e-mail page of the table stands for the permission-bound page.
const TOptionsFrameClass* Mail() { return OptionsFrameClassOf<TSysOptionsEmailDetectFrame>(); }

bool MyPermission() { return WindowCtx().Me()->PermissionInfo().CanEmailDetect; }

using palvotest::OpenForms;

// Runs the posted closings and deletions.
inline void Settle() { palvotest::SettlePosted(); }

// The class name without its namespaces.
QString ClassOf(const QObject* object) {
  if (object == nullptr) return QStringLiteral("<none>");
  return QString::fromLatin1(object->metaObject()->className()).section(QStringLiteral("::"), -1);
}

// The visible buttons, labels and group boxes of the widget that show no
// caption (a button with an icon or a label with a picture shows one).
QStringList EmptyCaptions(QWidget* root) {
  QStringList empty;
  for (QWidget* widget : root->findChildren<QWidget*>()) {
    if (widget->objectName().startsWith(QLatin1String("qt_")) || !widget->isVisibleTo(root)) continue;
    const auto* button = qobject_cast<QAbstractButton*>(widget);
    const auto* label = qobject_cast<QLabel*>(widget);
    const auto* group = qobject_cast<QGroupBox*>(widget);
    const bool blank = (button != nullptr && button->text().isEmpty() && button->icon().isNull()) ||
                       (label != nullptr && label->text().isEmpty() && label->pixmap().isNull()) ||
                       (group != nullptr && group->title().isEmpty());
    if (blank) empty << ClassOf(widget) + QLatin1Char(' ') + widget->objectName();
  }
  return empty;
}

TEST(OptionsRegistry, RegistrationOrderIconsAndLookups) {
  TOptionsFrameClassCategoryMgr mgr;
  mgr.RegisterFrameClass(QStringLiteral("Basic"), 0, Alpha());
  mgr.RegisterFrameClass(QStringLiteral("Status"), 5, Gamma());
  mgr.RegisterFrameClass(QStringLiteral("Basic"), 2, Beta());
  // The same class again keeps one entry with its first icon.
  mgr.RegisterFrameClass(QStringLiteral("Basic"), 9, Alpha());
  ASSERT_EQ(mgr.Count(), 2);
  EXPECT_EQ(mgr.Items(0)->Caption, QStringLiteral("Basic"));
  EXPECT_EQ(mgr.Items(1)->Caption, QStringLiteral("Status"));
  const TOptionsFrameClassCategory* basic = mgr.Items(0);
  ASSERT_EQ(basic->FrameClasses.Count(), 2);
  EXPECT_EQ(basic->FrameClasses.Items(0), Alpha());
  EXPECT_EQ(basic->FrameClasses.Items(1), Beta());
  EXPECT_EQ(basic->ImageIndexes, (QList<int>{0, 2}));
  EXPECT_EQ(mgr.IndexOfCaption(QStringLiteral("Status")), 1);
  EXPECT_EQ(mgr.IndexOfCaption(QStringLiteral("status")), -1);
  EXPECT_TRUE(mgr.HasFrameClass(Gamma()));
  EXPECT_FALSE(mgr.HasFrameClass(Mail()));
  EXPECT_FALSE(mgr.HasFrameClass(nullptr));
}

TEST(OptionsRegistry, NavBtnListKeepsExactlyOneButtonDown) {
  palvotest::EnsureQtApp();
  QWidget parent;
  TNavBtnList list;
  for (int i = 0; i < 3; ++i) list.Add(new TNavBtn(&parent));
  EXPECT_EQ(list.ActiveIndex(), -1);
  list.SetActiveIndex(1);
  EXPECT_TRUE(list.Items(1)->isChecked());
  list.Items(1)->setChecked(false);
  // The same index again changes nothing.
  list.SetActiveIndex(1);
  EXPECT_FALSE(list.Items(1)->isChecked());
  list.SetActiveIndex(2);
  EXPECT_FALSE(list.Items(0)->isChecked() || list.Items(1)->isChecked());
  EXPECT_TRUE(list.Items(2)->isChecked());
  list.SetActiveIndex(-1);
  EXPECT_FALSE(list.Items(2)->isChecked());
}

class OptionsDialogTest : public AppCoreTest {
 protected:
  void SetUp() override {
    AppCoreTest::SetUp();
    InstallMyConfigFactory(*m_services);
    m_services->ManualClock = &m_clock;
    m_services->RunDialog = [this](QDialog& dialog) {
      auto* box = qobject_cast<QMessageBox*>(&dialog);
      if (box == nullptr) return static_cast<int>(QDialog::Rejected);
      boxes << box->text();
      // The answer is the button pressed.
      if (QAbstractButton* button = box->button(QMessageBox::StandardButton(answer))) button->click();
      return answer;
    };
    m_openers->ShowSimpleText = [this](const QString& text) { notices << text; };
    m_services->Provide<TFormOpeners>(m_openers);
    m_table->Entries = {
        {0, Alpha(), 0, {}},
        {0, Beta(), 2, {}},
        {1, Gamma(), 5, {}},
        {1, Mail(), 13, &MyPermission},
        {3, OptionsFrameClassOf<TConfigPage>(), 12, {}},
    };
    m_services->Provide<TSysOptionsPageTable>(m_table);
    g_store.clear();
    g_loads.clear();
    LogIn(kMyId, 1700000000, usOnline, QStringLiteral("db1"));
    ASSERT_NE(CurrentMyConfig(), nullptr);
    ASSERT_NE(m_app->Me(), nullptr);
    m_app->Me()->BaseInfo().Nickname = QStringLiteral("Ann Lee");
    m_app->Bus().AddListener<TUIIMSysOptionsChangedMsg>(
        &m_listenerOwner, [this](TUIIMSysOptionsChangedMsg&) { ++optionsMessages; });
  }
  void TearDown() override {
    // Guarded: a form frees the windows it owns with it.
    QList<QPointer<QWidget>> forms;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (qobject_cast<TSystemOptionsForm*>(widget) || qobject_cast<TSkinMgrForm*>(widget) ||
          qobject_cast<THotkeyReminderForm*>(widget))
        forms << widget;
    }
    for (const QPointer<QWidget>& form : forms) delete form.data();
    Settle();
    AppCoreTest::TearDown();
  }

  // The built-in table of the thirteen pages in force.
  void UseBuiltInTable() { m_services->Provide<TSysOptionsPageTable>(nullptr); }
  static QLineEdit* EditOf(TSystemOptionsForm* form) {
    auto* page = qobject_cast<TTestPage*>(form->ActivePage());
    return page != nullptr ? page->edtValue : nullptr;
  }
  // The page's edit, after showing it.
  static QLineEdit* Show(TSystemOptionsForm* form, const TOptionsFrameClass* page) {
    form->SelectPage(page);
    return EditOf(form);
  }
  void Tick(int milliseconds) {
    m_clock.Advance(milliseconds);
    Settle();
  }

  TManualGuiClock m_clock;
  std::shared_ptr<TFormOpeners> m_openers = std::make_shared<TFormOpeners>();
  std::shared_ptr<TSysOptionsPageTable> m_table = std::make_shared<TSysOptionsPageTable>();
  QObject m_listenerOwner;
  int answer = QMessageBox::Yes;
  QStringList boxes;
  QStringList notices;
  int optionsMessages = 0;
};

// The built-in table follows the modules and my e-mail permission.
TEST_F(OptionsDialogTest, BuiltInTableFollowsModulesAndPermission) {
  UseBuiltInTable();
  struct Case {
    bool update, chat, fileTrans, audio, video, mail;
    QStringList pages;
  };
  const QStringList all = {
      "TSysOptionsBasicNormalFrame|0", "TSysOptionsBasicHotkeyFrame|1",  "TSysOptionsBasicSoundFrame|2",
      "TSysOptionsBasicUpdateFrame|4", "TSysOptionsOnlineStatusFrame|5", "TSysOptionsAutoReplyFrame|6",
      "TSysOptionsReminderFrame|7",    "TSysOptionsEmailDetectFrame|13", "TSysOptionsChatNormalFrame|8",
      "TSysOptionsFileTransFrame|9",   "TSysOptionsMediaFrame|10",       "TSysOptionsFriendsMgrFrame|11",
      "TSysOptionsSecureFrame|12"};
  const QStringList none = {"TSysOptionsBasicNormalFrame|0", "TSysOptionsBasicHotkeyFrame|1",
                            "TSysOptionsBasicSoundFrame|2",  "TSysOptionsOnlineStatusFrame|5",
                            "TSysOptionsReminderFrame|7",    "TSysOptionsChatNormalFrame|8",
                            "TSysOptionsFriendsMgrFrame|11", "TSysOptionsSecureFrame|12"};
  QStringList videoOnly = none;
  videoOnly.insert(6, QStringLiteral("TSysOptionsMediaFrame|10"));
  const Case cases[] = {
      {true, true, true, true, true, true, all},
      {false, false, false, false, false, false, none},
      {false, false, false, false, true, false, videoOnly},
  };
  for (const Case& c : cases) {
    TModules& modules = TPalvoAppTestAccess::Modules(*m_app);
    modules.HasUpdate = c.update;
    modules.HasChat = c.chat;
    modules.HasFileTrans = c.fileTrans;
    modules.HasAudio = c.audio;
    modules.HasVideo = c.video;
    m_app->Me()->PermissionInfo().CanEmailDetect = c.mail;
    std::unique_ptr<TSystemOptionsForm> form(CreateForm<TSystemOptionsForm>(nullptr));
    QStringList pages;
    QStringList captions;
    for (int i = 0; i < form->Categories.Count(); ++i) {
      const TOptionsFrameClassCategory* category = form->Categories.Items(i);
      captions << category->Caption;
      for (int j = 0; j < category->FrameClasses.Count(); ++j)
        pages << QStringLiteral("%1|%2")
                     .arg(QString::fromLatin1(category->FrameClasses.Items(j)->metaObject->className())
                              .section(QStringLiteral("::"), -1))
                     .arg(category->ImageIndexes.value(j));
    }
    EXPECT_EQ(pages, c.pages);
    EXPECT_EQ(captions, (QStringList{form->ResBaseSet.Text(), form->ResStatusAndRemind.Text(),
                                     form->ResFriendAndChat.Text(), form->ResSecureSet.Text()}));
    // The first page of the first category is shown, and only it was made.
    EXPECT_EQ(ClassOf(form->ActivePage()), QStringLiteral("TSysOptionsBasicNormalFrame"));
    EXPECT_EQ(form->Navigators[0]->GetPage(1), nullptr);
  }
}

// The openers registry's pages reach the dialog at the matching page.
TEST_F(OptionsDialogTest, OpenersShowTheNamedPage) {
  UseBuiltInTable();
  TPalvoAppTestAccess::Modules(*m_app).HasChat = true;
  m_app->Me()->PermissionInfo().CanEmailDetect = true;
  RegisterOptionsDialog(*m_services);
  const std::pair<TSysOptionsPage, const char*> cases[] = {
      {TSysOptionsPage::Hotkey, "TSysOptionsBasicHotkeyFrame"},
      {TSysOptionsPage::Status, "TSysOptionsOnlineStatusFrame"},
      {TSysOptionsPage::AutoReply, "TSysOptionsAutoReplyFrame"},
      {TSysOptionsPage::Reminder, "TSysOptionsReminderFrame"},
      {TSysOptionsPage::EmailDetect, "TSysOptionsEmailDetectFrame"},
      {TSysOptionsPage::Chat, "TSysOptionsChatNormalFrame"},
      {TSysOptionsPage::Secure, "TSysOptionsSecureFrame"},
      {TSysOptionsPage::Basic, "TSysOptionsBasicNormalFrame"},
  };
  for (const auto& [page, className] : cases) {
    m_openers->ShowSystemOptions(nullptr, page);
    ASSERT_EQ(OpenForms<TSystemOptionsForm>().size(), 1);
    EXPECT_EQ(ClassOf(OpenForms<TSystemOptionsForm>().first()->ActivePage()), QLatin1String(className));
  }
  TSystemOptionsForm* form = OpenForms<TSystemOptionsForm>().first();
  EXPECT_TRUE(form->isVisible());
  EXPECT_FALSE(form->btnApply->isHidden());
}

// A page that is not registered (no permission) selects nothing: the first
// page of the first category; opening again reuses the dialog and keeps edits.
TEST_F(OptionsDialogTest, UnregisteredPageAndReopeningKeepEdits) {
  m_app->Me()->PermissionInfo().CanEmailDetect = false;
  TSystemOptionsForm* form = TSystemOptionsForm::ShowOptions(Mail());
  EXPECT_EQ(form->ActiveCategory(), 0);
  EXPECT_EQ(ClassOf(form->ActivePage()), QStringLiteral("TAlphaPage"));
  EditOf(form)->setText(QStringLiteral("edited"));
  EXPECT_EQ(TSystemOptionsForm::ShowOptions(Gamma()), form);
  EXPECT_EQ(OpenForms<TSystemOptionsForm>().size(), 1);
  EXPECT_EQ(form->ActiveCategory(), 1);
  EXPECT_EQ(form->ActivePage(), form->Navigators[1]->GetPage(0));
  EXPECT_EQ(qobject_cast<TTestPage*>(form->Navigators[0]->GetPage(0))->edtValue->text(),
            QStringLiteral("edited"));
}

TEST_F(OptionsDialogTest, ApplyFollowsChangesOnTheClock) {
  g_store[QStringLiteral("alpha")] = QStringLiteral("one");
  TSystemOptionsForm* form = TSystemOptionsForm::ShowOptions();
  Tick(TSystemOptionsForm::kCheckIntervalMs);
  EXPECT_FALSE(form->btnApply->isEnabled());
  EditOf(form)->setText(QStringLiteral("two"));
  Tick(TSystemOptionsForm::kCheckIntervalMs);
  EXPECT_TRUE(form->btnApply->isEnabled());
  QTest::mouseClick(form->btnApply, Qt::LeftButton);
  EXPECT_EQ(g_store.value(QStringLiteral("alpha")), QStringLiteral("two"));
  EXPECT_EQ(optionsMessages, 1);
  EXPECT_FALSE(form->btnApply->isEnabled());
  // Typing the stored value back is no change.
  EditOf(form)->setText(QStringLiteral("three"));
  EditOf(form)->setText(QStringLiteral("two"));
  Tick(TSystemOptionsForm::kCheckIntervalMs);
  EXPECT_FALSE(form->btnApply->isEnabled());
}

// Only pages that were shown are checked and saved: a value changed
// elsewhere survives Apply when its page was never opened, and is
// overwritten by the loaded value when it was.
TEST_F(OptionsDialogTest, OnlyShownPagesAreSaved) {
  g_store[QStringLiteral("beta")] = QStringLiteral("b1");
  g_store[QStringLiteral("gamma")] = QStringLiteral("g1");
  TSystemOptionsForm* form = TSystemOptionsForm::ShowOptions(Gamma());
  g_store[QStringLiteral("beta")] = QStringLiteral("b2 from elsewhere");
  g_store[QStringLiteral("gamma")] = QStringLiteral("g2 from elsewhere");
  Show(form, Alpha())->setText(QStringLiteral("a"));
  ASSERT_TRUE(form->CanApply());
  form->DoApply();
  EXPECT_EQ(g_loads.value(QStringLiteral("beta")), 0);
  EXPECT_EQ(g_store.value(QStringLiteral("beta")), QStringLiteral("b2 from elsewhere"));
  EXPECT_EQ(g_store.value(QStringLiteral("gamma")), QStringLiteral("g1"));
  EXPECT_EQ(g_store.value(QStringLiteral("alpha")), QStringLiteral("a"));
  // A page that was never shown is not checked either.
  g_store[QStringLiteral("beta")] = QStringLiteral("bad");
  EXPECT_TRUE(form->CanApply());
}

TEST_F(OptionsDialogTest, ClosingAsksAndNoDropsEveryEdit) {
  g_store[QStringLiteral("alpha")] = QStringLiteral("kept");
  QPointer<TSystemOptionsForm> form = TSystemOptionsForm::ShowOptions();
  EditOf(form)->setText(QStringLiteral("dropped"));
  Show(form, Gamma())->setText(QStringLiteral("dropped too"));
  answer = QMessageBox::No;
  QTest::keyClick(form.data(), Qt::Key_Escape);
  Settle();
  EXPECT_TRUE(form.isNull());
  EXPECT_EQ(boxes, QStringList{AppStr().MsgConfirmSaveSettings});
  EXPECT_EQ(g_store.value(QStringLiteral("alpha")), QStringLiteral("kept"));
  EXPECT_FALSE(g_store.contains(QStringLiteral("gamma")));
  EXPECT_EQ(optionsMessages, 0);
}

// Yes with invalid input stays on the failing page with its control
// focused and saves nothing; once fixed, Yes saves and closes.
TEST_F(OptionsDialogTest, YesWithInvalidInputStaysOnTheFailingPage) {
  QPointer<TSystemOptionsForm> form = TSystemOptionsForm::ShowOptions(Gamma());
  QLineEdit* gamma = EditOf(form);
  gamma->setText(QStringLiteral("bad"));
  Show(form, Alpha())->setText(QStringLiteral("fine"));
  answer = QMessageBox::Yes;
  form->close();
  Settle();
  ASSERT_FALSE(form.isNull()) << boxes.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(boxes, (QStringList{AppStr().MsgConfirmSaveSettings, QStringLiteral("The value is bad.")}));
  EXPECT_EQ(form->ActiveCategory(), 1);
  EXPECT_EQ(EditOf(form), gamma);
  EXPECT_EQ(form->focusWidget(), gamma);
  EXPECT_TRUE(g_store.isEmpty());
  EXPECT_EQ(optionsMessages, 0);
  gamma->setText(QStringLiteral("good"));
  form->close();
  Settle();
  EXPECT_TRUE(form.isNull());
  EXPECT_EQ(g_store.value(QStringLiteral("alpha")), QStringLiteral("fine"));
  EXPECT_EQ(g_store.value(QStringLiteral("gamma")), QStringLiteral("good"));
  EXPECT_EQ(optionsMessages, 1);
}

// OK applies and closes without a question; Enter in a page is OK.
TEST_F(OptionsDialogTest, EnterIsOkAndClosesWithoutAQuestion) {
  QPointer<TSystemOptionsForm> form = TSystemOptionsForm::ShowOptions();
  QLineEdit* alpha = EditOf(form);
  alpha->setText(QStringLiteral("entered"));
  alpha->setFocus();
  QTest::keyClick(alpha, Qt::Key_Return);
  Settle();
  EXPECT_TRUE(form.isNull());
  EXPECT_TRUE(boxes.isEmpty());
  EXPECT_EQ(g_store.value(QStringLiteral("alpha")), QStringLiteral("entered"));
  EXPECT_EQ(optionsMessages, 1);
}

TEST_F(OptionsDialogTest, PermissionWithdrawal) {
  struct Case {
    bool registered;
    int64_t userId;
    bool closes;
  };
  const Case cases[] = {{true, kMyId, true}, {false, kMyId, false}, {true, 2001, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.registered);
    notices.clear();
    boxes.clear();
    m_app->Me()->PermissionInfo().CanEmailDetect = c.registered;
    QPointer<TSystemOptionsForm> form = TSystemOptionsForm::ShowOptions();
    EditOf(form)->setText(QStringLiteral("unsaved"));
    int destroying = 0;
    QObject owner;
    m_app->Bus().AddListener<TUIOwnerComponentDestroyingMsg>(
        &owner, [&](TUIOwnerComponentDestroyingMsg&) { ++destroying; });
    m_app->Me()->PermissionInfo().CanEmailDetect = false;
    TUIIMUserBaseInfoChangedMsg changed;
    changed.UserID = c.userId;
    m_app->Bus().Send(changed);
    Settle();
    EXPECT_EQ(form.isNull(), c.closes);
    EXPECT_EQ(notices.size(), c.closes ? 1 : 0);
    EXPECT_EQ(destroying, c.closes ? 1 : 0);
    if (c.closes) {
      EXPECT_EQ(notices.first(), ImStr().CanEmailDetectDisabledByAdmin);
    }
    // Silently: no question, nothing saved.
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_FALSE(g_store.contains(QStringLiteral("alpha")));
    delete form.data();
  }
}

// Categories and pages with the keyboard and the mouse.
TEST_F(OptionsDialogTest, KeyboardAndMouseReachCategoriesAndPages) {
  TSystemOptionsForm* form = TSystemOptionsForm::ShowOptions();
  QPushButton* first = form->CategoryButtons[0];
  first->setFocus();
  QTest::keyClick(first, Qt::Key_Down);
  EXPECT_EQ(form->ActiveCategory(), 1);
  EXPECT_EQ(form->ActivePage(), form->Navigators[1]->GetPage(0));
  EXPECT_TRUE(form->CategoryButtons[1]->hasFocus() || !form->isActiveWindow());
  QTest::keyClick(form->CategoryButtons[1], Qt::Key_Up);
  EXPECT_EQ(form->ActiveCategory(), 0);
  TConfigNavigatorFrame* navigator = form->Navigators[0];
  // Tab goes from the open category's button to its page buttons, then on
  // to the next category.
  form->CategoryButtons[0]->setFocus();
  QTest::keyClick(form->CategoryButtons[0], Qt::Key_Tab);
  EXPECT_EQ(form->focusWidget(), navigator->Buttons.Items(0));
  QTest::keyClick(navigator->Buttons.Items(0), Qt::Key_Tab);
  QTest::keyClick(navigator->Buttons.Items(1), Qt::Key_Tab);
  EXPECT_EQ(form->focusWidget(), form->CategoryButtons[1]);
  QTest::keyClick(navigator->Buttons.Items(0), Qt::Key_Down);
  EXPECT_EQ(navigator->Buttons.ActiveIndex(), 1);
  EXPECT_EQ(ClassOf(form->ActivePage()), ClassOf(navigator->GetPage(1)));
  QTest::keyClick(navigator->Buttons.Items(1), Qt::Key_Up);
  EXPECT_EQ(form->ActivePage(), navigator->GetPage(0));
  // The last category with Enter on its button.
  QTest::keyClick(form->CategoryButtons[2], Qt::Key_Return);
  EXPECT_EQ(form->ActiveCategory(), 2);
  EXPECT_EQ(ClassOf(form->ActivePage()), QStringLiteral("TConfigPage"));
  // The mouse: a category click, a left press on a page button; the right one does nothing.
  QTest::mouseClick(form->CategoryButtons[0], Qt::LeftButton);
  EXPECT_EQ(form->ActiveCategory(), 0);
  QTest::mousePress(navigator->Buttons.Items(1), Qt::RightButton);
  EXPECT_EQ(navigator->Buttons.ActiveIndex(), 0);
  QTest::mouseClick(navigator->Buttons.Items(1), Qt::LeftButton);
  EXPECT_EQ(navigator->Buttons.ActiveIndex(), 1);
  EXPECT_EQ(form->ActivePage(), navigator->GetPage(1));
}

// Applied through the dialog, saved by a listener as the main window's
// does, and read back by a fresh settings object from the file.
TEST_F(OptionsDialogTest, AppliedSettingIsReadBackFromTheFile) {
  QObject saver;
  m_app->Bus().AddListener<TUIIMSysOptionsChangedMsg>(
      &saver, [](TUIIMSysOptionsChangedMsg&) { CurrentMyConfig()->Save(); });
  ASSERT_TRUE(CurrentMyConfig()->SysHotkeyInfo().ReminderWhenHotkeyError);
  TSystemOptionsForm* form = TSystemOptionsForm::ShowOptions(OptionsFrameClassOf<TConfigPage>());
  auto* page = qobject_cast<TConfigPage*>(form->ActivePage());
  ASSERT_NE(page, nullptr);
  page->cbWarn->setChecked(false);
  QTest::mouseClick(form->btnOk, Qt::LeftButton);
  Settle();
  TMyConfig fresh;
  fresh.Load();
  EXPECT_FALSE(fresh.SysHotkeyInfo().ReminderWhenHotkeyError);
}

// Over the real pages: a setting changed on each, applied once with OK,
// saved by a listener as the main window's, is read back by a fresh
// settings object from the file.
TEST_F(OptionsDialogTest, RealPagesAppliedSettingsAreReadBack) {
  UseBuiltInTable();
  TPalvoAppTestAccess::Modules(*m_app).HasFileTrans = true;
  // The general page writes the user's autostart entry: a folder of the test's own.
  QTemporaryDir configHome;
  ASSERT_TRUE(configHome.isValid());
  struct TConfigHomeScope {
    const bool wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    ~TConfigHomeScope() { wasSet ? qputenv("XDG_CONFIG_HOME", old) : qunsetenv("XDG_CONFIG_HOME"); }
  } configHomeScope;
  qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
  QObject saver;
  m_app->Bus().AddListener<TUIIMSysOptionsChangedMsg>(
      &saver, [](TUIIMSysOptionsChangedMsg&) { CurrentMyConfig()->Save(); });
  const QString received = m_home.path() + QStringLiteral("/Received");
  struct Case {
    const TOptionsFrameClass* page;
    // Changes the page; answers the value that should be stored.
    std::function<QVariant(QWidget* page)> change;
    std::function<QVariant(const TMyConfig& config)> stored;
  };
  const auto flip = [](QAbstractButton* box) {
    box->setChecked(!box->isChecked());
    return QVariant(box->isChecked());
  };
  const Case cases[] = {
      {OptionsFrameClassOf<TSysOptionsBasicNormalFrame>(),
       [&](QWidget* page) { return flip(static_cast<TSysOptionsBasicNormalFrame*>(page)->cbAutoHide); },
       [](const TMyConfig& config) { return QVariant(config.IMMainFormInfo().AutoHide); }},
      {OptionsFrameClassOf<TSysOptionsBasicHotkeyFrame>(),
       [&](QWidget* page) {
         return flip(static_cast<TSysOptionsBasicHotkeyFrame*>(page)->cbReminderWhenHotkeyError);
       },
       [](const TMyConfig& config) { return QVariant(config.SysHotkeyInfo().ReminderWhenHotkeyError); }},
      {OptionsFrameClassOf<TSysOptionsBasicSoundFrame>(),
       [&](QWidget* page) { return flip(static_cast<TSysOptionsBasicSoundFrame*>(page)->cbDisableAllSound); },
       [](const TMyConfig& config) { return QVariant(config.SysSoundInfo().DisableAllSounds); }},
      {OptionsFrameClassOf<TSysOptionsChatNormalFrame>(),
       [&](QWidget* page) { return flip(static_cast<TSysOptionsChatNormalFrame*>(page)->cbAcceptDither); },
       [](const TMyConfig& config) { return QVariant(config.IMChatFormInfo().AcceptDither); }},
      {OptionsFrameClassOf<TSysOptionsFileTransFrame>(),
       [&](QWidget* page) {
         static_cast<TSysOptionsFileTransFrame*>(page)->edtSavePath->setText(received);
         return QVariant(received);
       },
       [](const TMyConfig& config) { return QVariant(config.FileTransInfo().DefSavePath); }},
      {OptionsFrameClassOf<TSysOptionsReminderFrame>(),
       [&](QWidget* page) {
         static_cast<TSysOptionsReminderFrame*>(page)->rbOnlineReminderAll->setChecked(true);
         return QVariant(static_cast<int>(ortReminderAll));
       },
       [](const TMyConfig& config) {
         return QVariant(static_cast<int>(config.UserReminderInfo().OnlineReminderType));
       }},
  };
  TSystemOptionsForm* form = TSystemOptionsForm::ShowOptions();
  std::vector<QVariant> expected;
  for (const Case& c : cases) {
    form->SelectPage(c.page);
    ASSERT_EQ(form->ActivePage()->metaObject(), c.page->metaObject);
    expected.push_back(c.change(form->ActivePage()));
  }
  QTest::mouseClick(form->btnOk, Qt::LeftButton);
  Settle();
  EXPECT_TRUE(OpenForms<TSystemOptionsForm>().isEmpty()) << boxes.join(QLatin1Char('|')).toStdString();
  TMyConfig fresh;
  fresh.Load();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].page->metaObject->className());
    EXPECT_EQ(cases[i].stored(fresh), expected[i]);
  }
}

// The conflict dialog: "do not warn again" applies when it closes, not
// when the user leaves through the link (which opens the hot-key page).
TEST_F(OptionsDialogTest, ConflictDialogDoNotWarnAgain) {
  UseBuiltInTable();
  struct Case {
    bool checked;
    bool throughLink;
    bool warnsAfter;
  };
  const Case cases[] = {{true, false, false}, {true, true, true}, {false, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.throughLink);
    CurrentMyConfig()->SysHotkeyInfo().ReminderWhenHotkeyError = true;
    CurrentMyConfig()->Save();
    THotkeyReminderForm* form = THotkeyReminderForm::ShowConflict(QStringLiteral("Ctrl+Alt+Z"));
    EXPECT_EQ(THotkeyReminderForm::ShowConflict(QStringLiteral("Ctrl+Alt+X")), form);
    EXPECT_TRUE(form->lblPrompt->text().contains(QStringLiteral("Ann Lee")));
    EXPECT_TRUE(form->lblPrompt->text().contains(QStringLiteral("Ctrl+Alt+X")));
    EXPECT_FALSE(form->lblPrompt->text().contains(QStringLiteral("Ctrl+Alt+Z")));
    EXPECT_EQ(form->btnOk->text(), form->ResCloseBtnCaption.Text());
    EXPECT_TRUE(form->btnCancel->isHidden());
    form->cbNotReminder->setChecked(c.checked);
    if (c.throughLink) {
      QTest::mouseClick(form->lblEditSysHotkey, Qt::LeftButton);
    } else {
      QTest::mouseClick(form->btnOk, Qt::LeftButton);
    }
    Settle();
    EXPECT_TRUE(OpenForms<THotkeyReminderForm>().isEmpty());
    TMyConfig fresh;
    fresh.Load();
    EXPECT_EQ(fresh.SysHotkeyInfo().ReminderWhenHotkeyError, c.warnsAfter);
    const QList<TSystemOptionsForm*> options = OpenForms<TSystemOptionsForm>();
    ASSERT_EQ(options.size(), c.throughLink ? 1 : 0);
    if (c.throughLink) {
      EXPECT_EQ(ClassOf(options.first()->ActivePage()), QStringLiteral("TSysOptionsBasicHotkeyFrame"));
      delete options.first();
    }
  }
}

// Twelve skin folders: one "login" in another case and one without a
// preview are not offered; the rest are, reachable by scrolling and with
// the keyboard; choosing one switches, stores and saves it, and the open
// options dialog repaints in it.
TEST_F(OptionsDialogTest, SkinManagerOverTwelveFolders) {
  const QString shipped = paths::ShippedDataDir();
  const QString defaultSkin = TSkinObject::GetSkinDir(QStringLiteral("Default"));
  QTemporaryDir data;
  ASSERT_TRUE(data.isValid());
  const QString skins = data.path() + QStringLiteral("/Skins/");
  const auto copyFile = [&](const QString& from, const QString& to) {
    ASSERT_TRUE(QFile::copy(from, to)) << qPrintable(to);
  };
  QStringList names = {"Default", "Ocean", "Plain"};
  for (int i = 1; i <= 7; ++i) names << QStringLiteral("Extra%1").arg(i);
  for (const QString& name : names) {
    ASSERT_TRUE(QDir().mkpath(skins + name));
    copyFile(defaultSkin + QStringLiteral("Skin.png"), skins + name + QStringLiteral("/Skin.png"));
  }
  for (const QString& name : {QStringLiteral("login"), QStringLiteral("NoPreview")}) {
    ASSERT_TRUE(QDir().mkpath(skins + name));
    copyFile(defaultSkin + QStringLiteral("Skin.qss"), skins + name + QStringLiteral("/Skin.qss"));
  }
  copyFile(defaultSkin + QStringLiteral("Skin.png"), skins + QStringLiteral("login/Skin.png"));
  // "Plain" has no skin file: choosing it falls back to the default skin.
  QFile qss(defaultSkin + QStringLiteral("Skin.qss"));
  ASSERT_TRUE(qss.open(QIODevice::ReadOnly));
  const QByteArray style = qss.readAll();
  for (const QString& name : names) {
    if (name == QLatin1String("Plain")) continue;
    QFile out(skins + name + QStringLiteral("/Skin.qss"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // Ocean paints the options bar red, so that its repaint shows.
    out.write(name == QLatin1String("Ocean") ? QByteArray(style).replace("#F4F8FD", "#FF0000") : style);
  }
  paths::SetShippedDataDir(data.path());
  SkinObject().SetSkinName(QStringLiteral("Default"));

  TSystemOptionsForm* options = TSystemOptionsForm::ShowOptions();
  const auto barHasRed = [&] {
    const QImage bar = options->fbSysOptions->grab().toImage();
    return bar.pixelColor(bar.width() / 2, bar.height() - 3) == QColor(Qt::red);
  };
  EXPECT_FALSE(barHasRed());

  TSkinMgrForm* form = TSkinMgrForm::ShowSkinManager(nullptr);
  EXPECT_EQ(TSkinMgrForm::ShowSkinManager(nullptr), form);
  TSkinDrawGrid* grid = form->grdSkins;
  ASSERT_EQ(grid->Skins().Count(), 10);
  EXPECT_EQ(grid->Skins().IndexOfPathName(QStringLiteral("LOGIN")), -1);
  EXPECT_EQ(grid->Skins().IndexOfPathName(QStringLiteral("NoPreview")), -1);
  EXPECT_EQ(grid->Skins().IndexOfPathName(QStringLiteral("ocean")),
            grid->Skins().IndexOfPathName(QStringLiteral("Ocean")));
  EXPECT_EQ(grid->CurrentName, QStringLiteral("Default"));
  EXPECT_EQ(grid->SelectedSkin()->PathName, QStringLiteral("Default"));
  EXPECT_EQ(grid->RowCount(), 3);
  // The last row lies below the visible area until the keyboard reaches it.
  QScrollBar* scroll = form->scbSkins->verticalScrollBar();
  EXPECT_GT(scroll->maximum(), 0);
  EXPECT_EQ(scroll->value(), 0);
  grid->SelectIndex(0);
  QTest::keyClick(grid, Qt::Key_Down);
  QTest::keyClick(grid, Qt::Key_Down);
  QTest::keyClick(grid, Qt::Key_Right);
  EXPECT_EQ(grid->SelectedIndex(), 9);
  EXPECT_EQ(scroll->value(), scroll->maximum());
  // No cell holds a skin past the tenth: the selection stays.
  QTest::keyClick(grid, Qt::Key_Right);
  EXPECT_EQ(grid->SelectedIndex(), 9);

  // Enter on Ocean.
  grid->SelectIndex(grid->Skins().IndexOfPathName(QStringLiteral("Ocean")));
  QTest::keyClick(grid, Qt::Key_Return);
  EXPECT_EQ(SkinObject().SkinName(), QStringLiteral("Ocean"));
  EXPECT_EQ(grid->CurrentName, QStringLiteral("Ocean"));
  EXPECT_TRUE(grid->isEnabled());
  EXPECT_TRUE(barHasRed());
  {
    TMyConfig fresh;
    fresh.Load();
    EXPECT_EQ(fresh.UserSkinInfo().SkinPathName, QStringLiteral("Ocean"));
  }
  // A click on Plain falls back to the default skin, and that is stored.
  scroll->setValue(0);
  const QRect plain = grid->GetCellRect(grid->Skins().IndexOfPathName(QStringLiteral("Plain")));
  QTest::mouseClick(grid, Qt::LeftButton, {}, plain.center());
  EXPECT_EQ(SkinObject().SkinName(), QStringLiteral("Default"));
  EXPECT_EQ(CurrentMyConfig()->UserSkinInfo().SkinPathName, QStringLiteral("Default"));
  EXPECT_FALSE(barHasRed());

  delete form;
  delete options;
  // The shipped skin again (a switch away and back: the same name changes nothing).
  paths::SetShippedDataDir(shipped);
  SkinObject().SetSkinName(TSkinObject::LoginSkinName());
  SkinObject().SetSkinName(QStringLiteral("Default"));
  EXPECT_TRUE(SkinObject().GetSkinDirectory().startsWith(shipped))
      << qPrintable(SkinObject().GetSkinDirectory());
}

// Every window's language entries, English captions and screenshot; with
// the built-in table, every page of the dialog.
TEST_F(OptionsDialogTest, LanguageEntriesAndScreenshots) {
  UseBuiltInTable();
  TModules& modules = TPalvoAppTestAccess::Modules(*m_app);
  modules.HasUpdate = modules.HasChat = modules.HasFileTrans = modules.HasAudio = modules.HasVideo = true;
  m_app->Me()->PermissionInfo().CanEmailDetect = true;
  auto english = std::make_unique<palvotest::TShippedLanguageScope>(QStringLiteral("en_us"));
  // The string tables (the skin grid's "current" mark) in English too.
  ResetStringTables();
  TSystemOptionsForm* options = TSystemOptionsForm::ShowOptions();
  THotkeyReminderForm* conflict = THotkeyReminderForm::ShowConflict(QStringLiteral("Ctrl+Alt+Z"));
  TSkinMgrForm* skins = TSkinMgrForm::ShowSkinManager(nullptr);
  const std::pair<QWidget*, QString> windows[] = {
      {options, QStringLiteral("SystemOptionsForm")},
      {conflict, QStringLiteral("HotkeyReminderForm")},
      {skins, QStringLiteral("SkinMgrForm")},
  };
  for (const auto& [window, name] : windows) {
    SCOPED_TRACE(name.toStdString());
    EXPECT_EQ(palvotest::MissingLanguageKeys(window).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(palvotest::HanTexts(window).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_TRUE(palvotest::SaveWindowScreenshot(window, name));
  }
  for (int n = 0; n < options->Navigators.size(); ++n) {
    TConfigNavigatorFrame* navigator = options->Navigators[n];
    for (int i = 0; i < navigator->GetPageCount(); ++i) {
      options->SelectPage(navigator->Category->FrameClasses.Items(i));
      // The page's controls are shown by its layouts on the next pass.
      Settle();
      const QString name = ClassOf(options->ActivePage());
      SCOPED_TRACE(name.toStdString());
      EXPECT_EQ(palvotest::MissingLanguageKeys(options).join(QLatin1Char('\n')).toStdString(), "");
      EXPECT_EQ(EmptyCaptions(options->ActivePage()).join(QLatin1Char('\n')).toStdString(), "");
      EXPECT_EQ(palvotest::HanTexts(options->ActivePage()).join(QLatin1Char('\n')).toStdString(), "");
      EXPECT_TRUE(palvotest::SaveWindowScreenshot(options, QStringLiteral("SystemOptionsForm_") + name));
    }
  }
  delete skins;
  delete conflict;
  delete options;
  // The language in force before, and its string tables.
  english.reset();
  ResetStringTables();
}

}  // namespace optionsdialogtest
}  // namespace quarv::appcoretest

#include "OptionsDialog_test.moc"
