/*
 * Runs the quarv form, frame, dialog and popup classes through real windows and simulated input,
 * and checks what they report. Small sample subclasses add known controls and counters, and the
 * tests read those counters after clicks, closes and posted messages. The BaseForms fixture keeps
 * one shown main form on the second test screen; tests add their own windows to it and delete them
 * again. Modal tests must queue their actions with a zero timer before calling ShowModal, because
 * that call does not return until its loop ends. Forms are made with CreateForm and frames mostly
 * with CreateFrame, so that fonts, names and translations are applied after construction.
 */
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <vector>

#include "FormsTestSupport.h"
#include "quarv/AddressNotOpenedFrm.h"
#include "quarv/BaseDialogFrm.h"
#include "quarv/BaseFram.h"
#include "quarv/BaseFrm.h"
#include "quarv/BaseNoBorderFrm.h"
#include "quarv/BasePopupFrm.h"
#include "quarv/GuiServices.h"
#include "quarv/GuiTimer.h"
#include "quarv/QuarvTranslator.h"
#include "quarv/SkinHooks.h"

namespace quarv::test {

// A main form with a panel holding a button and an edit.
class TSampleForm : public TBaseForm {
  Q_OBJECT

 public:
  // The fixed geometry matters to the tests: centring is worked out from 400 by 300, and the popup
  // tests rely on the button and the edit lying near the top left corner. The panel covers the
  // whole form, so it can stand in as the owner or parent of further windows and frames.
  explicit TSampleForm(QWidget* owner = nullptr) : TBaseForm(owner) {
    resize(400, 300);
    panel = new TMvsPanel(this);
    panel->setObjectName(QStringLiteral("panel"));
    panel->setGeometry(0, 0, 400, 300);
    button = new QPushButton(QStringLiteral("按钮"), panel);
    button->setObjectName(QStringLiteral("button"));
    button->setGeometry(10, 10, 100, 30);
    edit = new QLineEdit(panel);
    edit->setObjectName(QStringLiteral("edit"));
    edit->setGeometry(10, 50, 200, 24);
    connect(button, &QPushButton::clicked, this, [this] { ++clicks; });
  }

  // Numbers of the messages received, in order of arrival, with kWmAfterShow entered by
  // WMAfterShow and the others by WndMessage.
  std::vector<int> messages;
  int afterShows = 0;
  int clicks = 0;
  // The three controls belong to their Qt parents and are deleted with the form, so these pointers
  // must not be used after it.
  TMvsPanel* panel;
  QPushButton* button;
  QLineEdit* edit;

 protected:
  // Records the message itself, which WndMessage leaves out, so that one show gives one entry in
  // messages and not two.
  void WMAfterShow() override {
    TBaseForm::WMAfterShow();
    ++afterShows;
    messages.push_back(kWmAfterShow);
  }
  void WndMessage(TWindowMessageEvent& message) override {
    // Recorded before the base class handles it, so the entry exists even if the handling closes
    // the form or posts further messages.
    if (message.Message() != kWmAfterShow) messages.push_back(message.Message());
    TBaseForm::WndMessage(message);
  }
};

// A subclass: FindForm of the base class must not take it.
class TSampleFormChild : public TSampleForm {
  Q_OBJECT

 public:
  using TSampleForm::TSampleForm;
};

// A form that never agrees to close.
class TRefusingForm : public TBaseForm {
 public:
  using TBaseForm::TBaseForm;

 protected:
  bool CloseQuery() override { return false; }
};

// The label's object name is what a language file uses as its key, here lblInFrame.Caption in the
// section TSampleFrame.
class TSampleFrame : public TBaseFrame {
  Q_OBJECT

 public:
  explicit TSampleFrame(QWidget* owner = nullptr) : TBaseFrame(owner) {
    label = new QLabel(QStringLiteral("框架"), pnlFrameClient);
    label->setObjectName(QStringLiteral("lblInFrame"));
  }
  QLabel* label;
};

// A frame base that shows itself from its constructor, and a frame on it
// whose texts are set by its own Translate.
class TSelfShowingFrame : public TBaseFrame {
 public:
  // While this constructor runs the object is still a TSelfShowingFrame, so a virtual call made
  // during the show cannot reach the Translate of a class derived from it.
  explicit TSelfShowingFrame(QWidget* owner) : TBaseFrame(owner) { ShowWhileBuilding(); }
};

// Its Translate uses label without a check, so it may run only after this constructor has created
// the label. That is what makes the early show in the base constructor a useful case.
class TLateTextFrame : public TSelfShowingFrame {
  Q_OBJECT

 public:
  explicit TLateTextFrame(QWidget* owner) : TSelfShowingFrame(owner) {
    label = new QLabel(pnlFrameClient);
    label->setObjectName(QStringLiteral("lblLate"));
  }
  void Translate() override {
    label->setText(QStringLiteral("晚"));
    TSelfShowingFrame::Translate();
  }
  QLabel* label;
};

// A dialog with input that CanApply checks, a frame and a few controls.
class TSampleDialog : public TBaseDialogForm {
  Q_OBJECT

 public:
  // Controls that a test translates or looks up get object names. The label before the edit has
  // none, as no test refers to it. The window title and button texts set while building are the
  // designed texts, which stay when the language file has no key for them.
  explicit TSampleDialog(QWidget* owner = nullptr) : TBaseDialogForm(owner) {
    setWindowTitle(QStringLiteral("选项"));
    auto* layout = new QVBoxLayout(pnlBkClient);
    auto* group = new QGroupBox(QStringLiteral("常规"), pnlBkClient);
    group->setObjectName(QStringLiteral("grpGeneral"));
    auto* inner = new QVBoxLayout(group);
    name = new QLineEdit(group);
    name->setObjectName(QStringLiteral("edtName"));
    name->setText(QStringLiteral("Palvo"));
    inner->addWidget(new QLabel(QStringLiteral("名称:"), group));
    inner->addWidget(name);
    auto* check = new QCheckBox(QStringLiteral("开机时自动启动"), group);
    check->setObjectName(QStringLiteral("chkAutoRun"));
    check->setChecked(true);
    inner->addWidget(check);
    layout->addWidget(group);
    // CreateFrame and not plain new, so that the frame is named and translated from its own
    // section once it is fully built.
    frame = CreateFrame<TSampleFrame>(pnlBkClient);
    layout->addWidget(frame);
  }

  // Answers with allowApply, which lets a test refuse OK first and accept it later on the same
  // dialog.
  bool CanApply() override {
    ++canApplyCalls;
    return allowApply;
  }
  // Counts the call and still does the base class's work, so the timing test sees how often the
  // repaint ran without changing it.
  void RepaintButtons() override {
    ++repaints;
    TBaseDialogForm::RepaintButtons();
  }

  bool allowApply = true;
  int canApplyCalls = 0;
  int repaints = 0;
  QLineEdit* name;
  TSampleFrame* frame;
};

// The size of 200 by 150 is the one the clamping test subtracts from the monitor's edges.
class TSamplePopup : public TBasePopupForm {
  Q_OBJECT

 public:
  explicit TSamplePopup(QWidget* owner = nullptr) : TBasePopupForm(owner) {
    resize(200, 150);
    item = new QPushButton(QStringLiteral("选项"), this);
    item->setGeometry(10, 10, 100, 30);
  }
  QPushButton* item;
};

// The layout has no margins, so the panel covers the form up to its edges and mouse input there
// reaches the panel first. Panel coordinates therefore equal form coordinates in the resize test.
// The minimum of 100 by 80 leaves room to shrink from 300 by 200.
class TSampleNoBorder : public TBaseNoBorderForm {
  Q_OBJECT

 public:
  explicit TSampleNoBorder(QWidget* owner = nullptr) : TBaseNoBorderForm(owner) {
    setMinimumSize(100, 80);
    resize(300, 200);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    client = new TMvsPanel(this);
    layout->addWidget(client);
  }
  TMvsPanel* client;
};

namespace {

// Runs the function inside the next modal loop, then ends the loop with the result.
void InModalLoop(TBaseForm* form, std::function<void()> check, int result = mrOk) {
  // Call this before ShowModal: the zero timer waits until the modal loop handles events. The form
  // is the timer's context, so the call is dropped if the form dies first. The check may capture
  // the test's locals by reference because ShowModal keeps the test function waiting meanwhile.
  QTimer::singleShot(0, form, [form, check = std::move(check), result] {
    check();
    form->SetModalResult(result);
  });
}

// Shared starting point: an active main form on kScreenTwo, away from the primary screen, so that
// a window placed by its owner's monitor can be told from one placed on the primary.
class BaseForms : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    // A skip in the base SetUp returns only from that function, so it has to be asked for here.
    // m_main then stays null, which the delete in TearDown accepts.
    if (IsSkipped()) return;
    m_main = CreateForm<TSampleForm>();
    m_main->move(kScreenTwo.left() + 50, 100);
    m_main->show();
    m_main->activateWindow();
    // Lets the events queued by show and activateWindow arrive now and not in the middle of a
    // test.
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    // The main form goes before the base fixture is taken down, and with it the windows and frames
    // it still owns.
    delete m_main;
    FormsTest::TearDown();
  }

  TSampleForm* m_main = nullptr;
};

// Clicks three buttons from inside the loop. The owner given is a panel, so the dialog has to find
// the window around that panel and block it, while a second top-level window still takes its
// click.
TEST_F(BaseForms, ModalFormBlocksOnlyItsOwnersWindow) {
  auto* other = CreateForm<TSampleForm>();
  other->move(kScreenOne.left() + 50, 100);
  other->show();
  // Owned by a panel inside the main form.
  auto* dialog = CreateForm<TSampleForm>(m_main->panel);
  int levelInside = 0;
  InModalLoop(dialog, [&] {
    EXPECT_TRUE(dialog->InModalLoop());
    // Kept in a variable because the level is back at 0 by the time ShowModal returns.
    levelInside = TQuarvVclfn::ModalLevel();
    Click(m_main->button);
    Click(other->button);
    Click(dialog->button);
    EXPECT_EQ(dialog->ShowModal(), 0) << "a second call returns at once";
  });
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  EXPECT_EQ(m_main->clicks, 0) << "the owner's window is blocked";
  EXPECT_EQ(other->clicks, 1) << "another window stays usable";
  EXPECT_EQ(dialog->clicks, 1);
  EXPECT_EQ(levelInside, 1);
  EXPECT_EQ(TQuarvVclfn::ModalLevel(), 0);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_FALSE(dialog->InModalLoop());

  Click(m_main->button);
  EXPECT_EQ(m_main->clicks, 1) << "unblocked after the loop";
  delete dialog;
  delete other;
}

TEST_F(BaseForms, ModalFormIsCentredOnItsOwnersMonitor) {
  auto* dialog = CreateForm<TSampleForm>(m_main->panel);
  QRect shown;
  InModalLoop(dialog, [&] { shown = dialog->frameGeometry(); });
  dialog->ShowModal();
  // For a screen 1000 pixels wide the left edge would be (1000 - 400) / 2 = 300 pixels from that
  // screen's left. The sum uses the form's own size, so it counts on a platform that adds no
  // window frame.
  EXPECT_EQ(shown.topLeft(), QPoint(kScreenTwo.left() + (kScreenTwo.width() - 400) / 2,
                                    kScreenTwo.top() + (kScreenTwo.height() - 300) / 2));
  delete dialog;

  // Without an owner: the primary screen, and the whole application blocked.
  auto* lone = CreateForm<TSampleForm>();
  // The expected corner leaves out kScreenOne's left and top, so it takes that screen to begin at
  // 0, 0. The click on the main form must have no effect, although the main form is not this
  // form's owner.
  InModalLoop(lone, [&] {
    shown = lone->frameGeometry();
    Click(m_main->button);
  });
  lone->ShowModal();
  EXPECT_EQ(shown.topLeft(), QPoint((kScreenOne.width() - 400) / 2, (kScreenOne.height() - 300) / 2));
  EXPECT_EQ(m_main->clicks, 0);
  delete lone;
}

TEST_F(BaseForms, ShowModalRefusesAVisibleForm) {
  auto* form = CreateForm<TSampleForm>(m_main);
  form->show();
  // A try block is used so that the message can be compared as well as the type. The level checked
  // afterwards shows that a refused call leaves no modal count behind.
  try {
    form->ShowModal();
    ADD_FAILURE() << "no error";
  } catch (const EInvalidOperation& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Cannot make a visible window modal"));
  }
  EXPECT_EQ(TQuarvVclfn::ModalLevel(), 0);
  delete form;
}

TEST_F(BaseForms, ClosingAModalFormCancelsAndTheCloseActionDecides) {
  auto* form = CreateForm<TSampleForm>(m_main);
  // Refused once, then hidden.
  // Each next request is queued from the close handler, so that it comes only
  // after the loop has taken the previous one (two timers due at once would
  // reach the loop as one request).
  int asked = 0;
  // The first request gets caNone and leaves the form up; the second gets caHide and ends the loop
  // with mrCancel. The counter is raised before the comparison, so the test of asked below sees
  // the number of the current request.
  form->OnClose.Set(form, [&](TCloseAction& action) {
    action = ++asked == 1 ? caNone : caHide;
    if (asked == 1) {
      QTimer::singleShot(0, form, [form] {
        EXPECT_TRUE(form->isVisible()) << "caNone keeps the loop going";
        form->Close();
      });
    }
  });
  QTimer::singleShot(0, form, [form] { form->Close(); });
  EXPECT_EQ(form->ShowModal(), mrCancel);
  EXPECT_EQ(asked, 2);

  // An exception in the close request is reported and the loop goes on.
  QString reported;
  // Declared after reported, so it is destroyed first and the handler never outlives the string it
  // writes to.
  TGuiServicesScope services;
  services->HandleException = [&](const std::exception& e) { reported = QString::fromUtf8(e.what()); };
  bool thrown = false;
  // The first request, with mrOk, runs into the exception. The second one, mrYes, must be queued
  // before the throw, since nothing after it runs, and thrown is set first so that the second
  // request passes. ShowModal then returns mrYes and not the failed mrOk.
  form->OnClose.Set(form, [&](TCloseAction&) {
    if (!thrown) {
      thrown = true;
      QTimer::singleShot(0, form, [form] { form->SetModalResult(mrYes); });
      throw EQuarvError(QStringLiteral("close failed"));
    }
  });
  QTimer::singleShot(0, form, [form] { form->SetModalResult(mrOk); });
  EXPECT_EQ(form->ShowModal(), mrYes);
  EXPECT_EQ(reported, QStringLiteral("close failed"));
  delete form;
}

// The form is deleted while its own ShowModal is still on the stack, so after the loop that method
// may not touch the form's members and has to answer mrCancel from elsewhere.
TEST_F(BaseForms, FormDestroyedInItsModalLoopEndsTheLoop) {
  QPointer<TSampleForm> form = CreateForm<TSampleForm>(m_main);
  // The context is m_main and not the form, because the form is destroyed inside this very call.
  QTimer::singleShot(0, m_main, [&] { delete form.data(); });
  EXPECT_EQ(form->ShowModal(), mrCancel);
  EXPECT_TRUE(form.isNull());
  EXPECT_EQ(TQuarvVclfn::ModalLevel(), 0);
}

// The quit ends every event loop of the process for good, so it runs in a child.
TEST_F(BaseForms, ModalLoopEndsWhenTheApplicationQuits) {
  // The test plays two parts. With the variable set it is the child and does the actual check;
  // without it, it starts the same program again and judges the outcome.
  if (qEnvironmentVariable("PALVO_FORMS_CHILD") == QLatin1String("quit")) {
    auto* form = CreateForm<TRefusingForm>(m_main);
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    EXPECT_EQ(form->ShowModal(), mrCancel) << "ends although the form refuses to close";
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(TQuarvVclfn::ModalLevel(), 0);
    delete form;
    return;
  }
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("PALVO_FORMS_CHILD"), QStringLiteral("quit"));
  child.setProcessEnvironment(env);
  // Error output is merged in, so a failed run shows it in the message below.
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=BaseForms.ModalLoopEndsWhenTheApplicationQuits")});
  ASSERT_TRUE(child.waitForFinished(120000));
  const QByteArray output = child.readAll();
  // The exit code alone would also be 0 for a run in which the test was skipped, so the output
  // must name one passed test as well.
  EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

TEST_F(BaseForms, ModalLoopRestoresActiveWindowAndFocus) {
  // The focus is set and confirmed first; without that the later comparison would say nothing
  // about restoring it.
  m_main->edit->setFocus();
  QCoreApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), m_main->edit);
  auto* form = CreateForm<TSampleForm>(m_main->panel);
  InModalLoop(form, [&] { EXPECT_EQ(QApplication::activeWindow(), form); });
  form->ShowModal();
  EXPECT_EQ(QApplication::activeWindow(), m_main);
  EXPECT_EQ(QApplication::focusWidget(), m_main->edit);
  delete form;
}

TEST_F(BaseForms, PostedMessagesArriveInOrderAfterTheShow) {
  auto* form = CreateForm<TSampleForm>();
  form->show();
  // Both are posted after show has queued its own message, so kWmAfterShow has to come first and
  // the other two in the order of these calls.
  PostWindowMessage(form, kWmDeferred, 1);
  PostWindowMessage(form, 3000);
  EXPECT_TRUE(form->messages.empty()) << "nothing is delivered inside the call";
  QCoreApplication::processEvents();
  EXPECT_EQ(form->messages, (std::vector<int>{kWmAfterShow, kWmDeferred, 3000}));
  EXPECT_EQ(form->afterShows, 1);

  // Closing through a posted message, and a message to a destroyed form is dropped.
  CloseFormOfClass<TSampleFormChild>();
  // The call for TSampleFormChild above finds no form of that class and must not close a
  // TSampleForm instead. This one closes form, which was created after m_main.
  CloseFormOfClass<TSampleForm>();
  QCoreApplication::processEvents();
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(m_main->isVisible()) << "the last form of the class is closed";
  // The message is still waiting when the form is deleted; the processEvents after it would reach
  // a dead object if the message were not dropped.
  PostWindowMessage(form, kWmClose);
  delete form;
  QCoreApplication::processEvents();
}

// The lookup compares the exact class and prefers the newest match. With m_main, child and newer
// alive, TSampleForm gives newer, and m_main again once newer is deleted.
TEST_F(BaseForms, FindFormTakesExactlyTheClass) {
  EXPECT_EQ(TQuarvVclfn::FindForm<TSampleFormChild>(), nullptr);
  auto* child = CreateForm<TSampleFormChild>();
  EXPECT_EQ(TQuarvVclfn::FindForm<TSampleFormChild>(), child);
  EXPECT_EQ(TQuarvVclfn::FindForm<TSampleForm>(), m_main) << "a subclass does not count";
  auto* newer = CreateForm<TSampleForm>();
  EXPECT_EQ(TQuarvVclfn::FindForm<TSampleForm>(), newer) << "the last one first";
  int destroyed = 0;
  QObject::connect(newer, &TBaseForm::BeforeDestroy, [&] { ++destroyed; });
  delete newer;
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(TQuarvVclfn::FindForm<TSampleForm>(), m_main);
  delete child;
  EXPECT_EQ(TQuarvVclfn::FindForm<TSampleFormChild>(), nullptr);
}

TEST_F(BaseForms, FormsAreTranslatedAtCreationAndFramesFromTheirOwnSection) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("Palvo.lng"));
  {
    // The enclosing block closes the file, which writes its text to disk before the translator is
    // given the name.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // lblInFrame stands in both sections with different texts. If the dialog's translation reached
    // into the frame's controls, the label would read WRONG. btnApply is left out on purpose to
    // check the designed text.
    f.write(
        "[Language]\nName=English\n"
        "[TSampleDialog]\nCaption=Options\nbtnOk.Caption=OK\nbtnCancel.Caption=Cancel\n"
        "grpGeneral.Caption=General\nlblInFrame.Caption=WRONG\n"
        "[TSampleFrame]\nlblInFrame.Caption=In the frame\n");
  }
  // The file has to be set before CreateForm, which translates the dialog as it creates it. It is
  // taken away again before the checks, so later tests are not affected and the dialog shows the
  // texts it got at creation.
  Translator().SetFileName(file);
  auto* dialog = CreateForm<TSampleDialog>();
  Translator().SetFileName(QString());
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Options"));
  EXPECT_EQ(dialog->btnOk->text(), QStringLiteral("OK"));
  EXPECT_EQ(dialog->btnCancel->text(), QStringLiteral("Cancel"));
  EXPECT_EQ(dialog->btnApply->text(), QStringLiteral("应用")) << "absent keys keep the designed text";
  EXPECT_EQ(dialog->findChild<QGroupBox*>(QStringLiteral("grpGeneral"))->title(), QStringLiteral("General"));
  EXPECT_EQ(dialog->frame->label->text(), QStringLiteral("In the frame"));
  EXPECT_EQ(dialog->font(), formfn::DefaultFont());
  delete dialog;
}

// Inside a shown window the show event comes while only the base is built;
// the frame's own translation still runs, at once through CreateFrame and
// on the next pass of the event loop otherwise.
TEST_F(BaseForms, FrameShownByItsBaseConstructorIsTranslatedOnceBuilt) {
  auto* made = CreateFrame<TLateTextFrame>(m_main->panel);
  auto* plain = new TLateTextFrame(m_main->panel);
  EXPECT_TRUE(made->isVisible());
  EXPECT_EQ(made->label->text(), QStringLiteral("晚"));
  // Delivers the translation that was queued for the frame made with plain new. The one made
  // through CreateFrame needed no such step, as the check before this shows.
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(plain->label->text(), QStringLiteral("晚"));
  delete made;
  delete plain;
}

// Two frames of one class under one parent would be indistinguishable by object name if they
// shared it. The name starts with the class name, and the skin section disappears when skinning is
// turned off and not merely changes.
TEST_F(BaseForms, FramesOfOneClassGetDifferentNames) {
  auto* one = CreateFrame<TSampleFrame>(m_main->panel);
  auto* two = CreateFrame<TSampleFrame>(m_main->panel);
  EXPECT_TRUE(one->objectName().startsWith(QStringLiteral("TSampleFrame")));
  EXPECT_NE(one->objectName(), two->objectName());
  EXPECT_EQ(one->parentWidget(), m_main->panel);
  EXPECT_TRUE(one->IsSkinned());
  EXPECT_EQ(skinseam::Section(one), QStringLiteral("CHECKBOX"));
  one->SetSkinned(false);
  EXPECT_FALSE(one->IsSkinned());
  EXPECT_TRUE(skinseam::Section(one).isEmpty());
  delete one;
  delete two;
}

TEST(FormFont, PointSizeScalesToTheNearestEvenOnTies) {
  struct Case {
    double size, factor;
    int expected;
  };
  // Ties go to the even number: 9 * 0.5 = 4.5 gives 4, 11 * 0.5 = 5.5 gives 6 and 10 * 0.75 = 7.5
  // gives 8. 9 * 0.8 = 7.2 is plainly 7, and 1 * 0.2 = 0.2 would round to 0 but is held at 1.
  const Case cases[] = {{9, 1.0, 9},   {9, 0.5, 4},        {11, 0.5, 6},
                        {10, 0.75, 8}, {9, 96.0 / 120, 7}, {1, 0.2, 1}};
  for (const Case& c : cases) EXPECT_EQ(formfn::ScaledPointSize(c.size, c.factor), c.expected) << c.size;
}

// A form whose constructor makes its title bold and its note larger.
class TTitledForm : public TBaseForm {
  Q_OBJECT

 public:
  // Three cases of a font set before the form has its final one: the title changes only the
  // weight, the note only the point size, and the plain label nothing. Qt remembers which
  // attributes a widget set itself and takes the others from its parent.
  explicit TTitledForm(QWidget* owner = nullptr) : TBaseForm(owner) {
    title = new QLabel(QStringLiteral("标题"), this);
    title->setObjectName(QStringLiteral("lblTitle"));
    formfn::SetBold(title);
    note = new QLabel(QStringLiteral("说明"), this);
    note->setObjectName(QStringLiteral("lblNote"));
    QFont big;
    big.setPointSize(20);
    note->setFont(big);
    plain = new QLabel(QStringLiteral("正文"), this);
    plain->setObjectName(QStringLiteral("lblPlain"));
  }
  QLabel* title;
  QLabel* note;
  QLabel* plain;
};

TEST_F(BaseForms, FontsSetInAConstructorSurviveCreateForm) {
  auto* form = CreateForm<TTitledForm>();
  form->show();
  const QFont formFont = formfn::DefaultFont();
  EXPECT_EQ(form->font(), formFont);
  EXPECT_TRUE(form->title->font().bold());
  EXPECT_EQ(form->title->font().family(), formFont.family());
  EXPECT_EQ(form->title->font().pointSize(), formFont.pointSize());
  EXPECT_EQ(form->note->font().pointSize(), 20);
  EXPECT_EQ(form->plain->font(), formFont);
  // A later form font reaches them; what each set itself stays.
  QFont larger = formFont;
  // Three points more than before, so a title that had stored a fixed size would be noticed. It
  // must follow the form while staying bold, and the note must stay at 20.
  larger.setPointSize(formFont.pointSize() + 3);
  form->setFont(larger);
  EXPECT_TRUE(form->title->font().bold());
  EXPECT_EQ(form->title->font().pointSize(), larger.pointSize());
  EXPECT_EQ(form->note->font().pointSize(), 20);
  delete form;
}

// The button bar: rightmost button 12 pixels from the right, 8 between buttons.
TEST_F(BaseForms, ButtonBarLayouts) {
  // Goes through the three layouts on one dialog, so a button hidden by one layout must come back
  // in a later one.
  struct Case {
    int layout;
    bool cancelShown;
    bool applyShown;
  };
  const Case cases[] = {{TBaseDialogForm::kButtonsOk, false, false},
                        {TBaseDialogForm::kButtonsOkCancel, true, false},
                        {TBaseDialogForm::kButtonsOkCancelApply, true, true}};
  auto* dialog = CreateForm<TSampleDialog>();
  dialog->show();
  EXPECT_EQ(dialog->Buttons(), TBaseDialogForm::kButtonsOkCancel) << "a new dialog";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    dialog->SetButtons(c.layout);
    const int width = dialog->pnlBkButtons->width();
    // Asserted and not just expected, because the positions below are worked out from this width.
    ASSERT_EQ(width, dialog->width());
    EXPECT_EQ(dialog->pnlBkButtons->height(), 35);
    EXPECT_EQ(dialog->btnCancel->isVisible(), c.cancelShown);
    EXPECT_EQ(dialog->btnApply->isVisible(), c.applyShown);
    // Right to left.
    std::vector<QPushButton*> order;
    if (c.applyShown) order.push_back(dialog->btnApply);
    if (c.cancelShown) order.push_back(dialog->btnCancel);
    order.push_back(dialog->btnOk);
    // The edge just past the next button. With a bar 400 wide it starts at 388, so Apply begins at
    // 313; it then drops by 83 to 305, Cancel begins at 230, and OK at 147. A hidden button takes
    // no space, so the next one moves right.
    int right = width - 12;
    for (QPushButton* button : order) {
      EXPECT_EQ(button->geometry(), QRect(right - 75, 5, 75, 26)) << button->objectName().toStdString();
      right -= 75 + 8;
    }
  }
  // A text that does not fit widens its button, which pushes the next one;
  // a skin's minimum width does too.
  dialog->btnCancel->setText(QStringLiteral("Cancel every change made here"));
  dialog->btnOk->setStyleSheet(QStringLiteral("min-width: 100px"));
  // The new text and style only queue a new layout. It is delivered here so that the geometries
  // read next are the current ones.
  QCoreApplication::sendPostedEvents(dialog->pnlBkButtons, QEvent::LayoutRequest);
  const QRect apply = dialog->btnApply->geometry();
  const QRect cancel = dialog->btnCancel->geometry();
  const QRect ok = dialog->btnOk->geometry();
  EXPECT_EQ(apply, QRect(dialog->width() - 12 - 75, 5, 75, 26));
  EXPECT_GT(cancel.width(), dialog->btnCancel->fontMetrics().horizontalAdvance(dialog->btnCancel->text()));
  // QRect::right is the last pixel inside, hence the extra 1. With Apply starting at 313, Cancel
  // ends at 304 and the pixels 305 to 312 make the gap of 8.
  EXPECT_EQ(cancel.right(), apply.left() - 8 - 1);
  EXPECT_GE(ok.width(), 100);
  EXPECT_EQ(ok.right(), cancel.left() - 8 - 1);
  delete dialog;
}

// Follows one dialog through a refused OK, an Apply that leaves it open and an OK that applies
// once more and closes it. Handing over an apply callback is also what brings up the three-button
// layout.
TEST_F(BaseForms, ModelessDialogWithApplyEventAppliesThenClosesAndFrees) {
  int applied = 0;
  int closed = 0;
  QObject context;
  QPointer<TSampleDialog> dialog =
      TBaseDialogForm::ShowModeless<TSampleDialog>(false, true, &context, [&] { ++applied; });
  ASSERT_TRUE(dialog);
  // The handler only counts and leaves the action as it is, so what happens on closing is still
  // the dialog's own choice.
  dialog->OnClose.Set(&context, [&](TCloseAction&) { ++closed; });
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_TRUE(dialog->Modeless());
  EXPECT_EQ(dialog->Buttons(), TBaseDialogForm::kButtonsOkCancelApply);
  EXPECT_EQ(dialog->parentWidget(), nullptr) << "owned by the application";
  EXPECT_FALSE(dialog->HasMaximizeButton());
  EXPECT_EQ(dialog->BorderStyle(), bsSingle);
  EXPECT_EQ(dialog->btnApply->geometry().right(), dialog->width() - 12 - 1);
  EXPECT_EQ(TBaseDialogForm::ShowModeless<TSampleDialog>(true, false), dialog.data()) << "reused";

  dialog->allowApply = false;
  Click(dialog->btnOk);
  EXPECT_TRUE(dialog->isVisible()) << "CanApply said no";
  EXPECT_EQ(applied, 0);
  dialog->allowApply = true;
  // A disabled button sends no click, so Apply is enabled by hand before it is used.
  dialog->btnApply->setEnabled(true);
  Click(dialog->btnApply);
  EXPECT_EQ(applied, 1);
  Click(dialog->btnOk);
  EXPECT_EQ(applied, 2);
  EXPECT_EQ(closed, 1);
  // The dialog is deleted later and not inside the click, so pending deletions have to run before
  // the pointer can be null.
  FlushDeletes();
  EXPECT_TRUE(dialog.isNull()) << "closing frees the dialog";
}

TEST_F(BaseForms, ModalDialogAnswersOkOrCancelAndFreesItself) {
  // Each case is a way to end the dialog and the result it must give. The key cases use
  // windowHandle, which exists once the window has been shown, so they can run only inside the
  // modal loop.
  struct Case {
    const char* name;
    std::function<void(TSampleDialog*)> act;
    int result;
  };
  const Case cases[] = {
      {"OK", [](TSampleDialog* d) { Click(d->btnOk); }, mrOk},
      {"Cancel", [](TSampleDialog* d) { Click(d->btnCancel); }, mrCancel},
      {"Escape", [](TSampleDialog* d) { QTest::keyClick(d->windowHandle(), Qt::Key_Escape); }, mrCancel},
      {"Enter", [](TSampleDialog* d) { QTest::keyClick(d->windowHandle(), Qt::Key_Return); }, mrOk},
      {"window closed", [](TSampleDialog* d) { d->Close(); }, mrCancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QPointer<TSampleDialog> dialog = CreateForm<TSampleDialog>(m_main);
    // Capturing c by reference is sound because the timer fires within ShowModal, in the same pass
    // of the loop.
    QTimer::singleShot(0, dialog, [d = dialog.data(), &c] { c.act(d); });
    EXPECT_EQ(dialog->ShowModal(), c.result);
    FlushDeletes();
    EXPECT_TRUE(dialog.isNull());
  }

  // OK refused by CanApply keeps the dialog open; Apply is not applied when hidden.
  QPointer<TSampleDialog> dialog = CreateForm<TSampleDialog>(m_main);
  int applied = 0;
  QObject::connect(dialog, &TBaseDialogForm::Apply, [&] { ++applied; });
  dialog->allowApply = false;
  // Both clicks happen in one call within the modal loop: the first must leave the dialog visible,
  // the second must end it with mrOk. This dialog keeps the default OK and Cancel layout, so
  // applied stays 0.
  QTimer::singleShot(0, dialog, [d = dialog.data()] {
    Click(d->btnOk);
    EXPECT_TRUE(d->isVisible());
    d->allowApply = true;
    Click(d->btnOk);
  });
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  EXPECT_EQ(applied, 0);
  FlushDeletes();
}

TEST_F(BaseForms, DialogRepaintsItsButtonsOnceAfterTheFirstShow) {
  // The clock is declared before the scope that points to it and so outlives it. Time stands still
  // unless Advance is called, which lets the test stop one millisecond short of the delay.
  TManualGuiClock clock;
  TGuiServicesScope services;
  services->ManualClock = &clock;
  auto* dialog = CreateForm<TSampleDialog>();
  dialog->show();
  clock.Advance(TBaseDialogForm::kRepaintDelayMs - 1);
  EXPECT_EQ(dialog->repaints, 0);
  clock.Advance(1);
  EXPECT_EQ(dialog->repaints, 1);
  // Showing the dialog a second time must not start the delay again, so even two full delays add
  // no repaint.
  dialog->hide();
  dialog->show();
  clock.Advance(TBaseDialogForm::kRepaintDelayMs * 2);
  EXPECT_EQ(dialog->repaints, 1);
  delete dialog;
}

TEST_F(BaseForms, FrameWithoutClickHandlerDragsItsForm) {
  auto* frame = CreateFrame<TSampleFrame>(m_main->panel);
  frame->setGeometry(150, 100, 200, 150);
  frame->show();
  const QPoint start = m_main->pos();
  // The press lands on the frame's panel, yet the top-level form has to move by the same 30 and 15
  // pixels.
  Drag(frame->pnlFrameClient, QPoint(20, 20), QPoint(30, 15));
  EXPECT_EQ(m_main->pos(), start + QPoint(30, 15));
  EXPECT_FALSE(IsFormDragging());

  // With a click handler it is clicked, not dragged.
  int clicks = 0;
  QObject::connect(&frame->pnlFrameClient->Events, &TControlSignals::Click, [&] { ++clicks; });
  // The same movement as the drag before, from 20, 20 to 50, 35. The form must stay where that
  // drag left it, and the release still lies on the panel, so it counts as one click.
  Press(frame->pnlFrameClient, QPoint(20, 20));
  MoveTo(frame->pnlFrameClient, QPoint(50, 35));
  Release(frame->pnlFrameClient, QPoint(50, 35));
  EXPECT_EQ(m_main->pos(), start + QPoint(30, 15));
  EXPECT_EQ(clicks, 1);
  delete frame;
}

// Told that no browser showed an address: the address to copy, and Copy
// puts it on the clipboard.
TEST_F(BaseForms, AddressNotOpenedGivesTheAddressToCopy) {
  auto* form = CreateForm<TAddressNotOpenedForm>(m_main);
  const QString address = QStringLiteral("https://palvo.example.com/password?account=alice");
  form->SetAddress(address);
  EXPECT_EQ(form->edtAddress->text(), address);
  EXPECT_TRUE(form->edtAddress->isReadOnly());
  // The form is never shown here, so isVisible would be false for every control. isHidden tells
  // whether the button itself was hidden.
  EXPECT_TRUE(form->btnCancel->isHidden()) << "OK alone";
  // Emptied first, so that a text left from earlier cannot pass for the copied address.
  QGuiApplication::clipboard()->clear();
  form->btnCopy->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), address);
  EXPECT_EQ(form->btnCopy->text(), form->ResCopied.Text());
  delete form;
}

TEST_F(BaseForms, PopupNearTheMonitorsRightEdgeTouchesIt) {
  struct Case {
    QPoint at;
    QPoint expected;
  };
  // The popup is 200 by 150. Too far right, it moves left until its last column is the monitor's
  // last; left of and above the monitor, it moves to the corner; at the bottom, it moves up by its
  // own height.
  const Case cases[] = {
      {{kScreenTwo.right() - 50, 300}, {kScreenTwo.left() + kScreenTwo.width() - 200, 300}},
      {{kScreenTwo.left() - 30, -20}, {kScreenTwo.left(), 0}},
      {{kScreenTwo.left() + 100, kScreenTwo.bottom()}, {kScreenTwo.left() + 100, kScreenTwo.height() - 150}},
  };
  auto* popup = CreateForm<TSamplePopup>(m_main);
  for (const Case& c : cases) {
    popup->Popup(c.at.x(), c.at.y(), nullptr, ScreenAt(kScreenTwo));
    EXPECT_EQ(popup->frameGeometry().topLeft(), c.expected);
    // Needed between the cases, because Popup does nothing while the form is already shown.
    popup->ClosePopup();
  }
  // Wider than the monitor: the right edge still stays on it.
  EXPECT_EQ(TBasePopupForm::ClampToMonitor(QPoint(10, 10), QSize(300, 50), QRect(0, 0, 200, 100)),
            QPoint(-100, 10));
  // Without a monitor nothing is clamped.
  popup->Popup(5000, 10, nullptr, nullptr);
  EXPECT_EQ(popup->pos(), QPoint(5000, 10));
  popup->ClosePopup();
  delete popup;
}

TEST_F(BaseForms, PopupTakesNoFocusAndClosesOnAPressOutside) {
  auto* popup = CreateForm<TSamplePopup>(m_main);
  std::vector<std::pair<bool, bool>> closes;  // selected, shown flag at the time
  QObject::connect(popup, &TBasePopupForm::ClosedPopup,
                   [&](bool selected) { closes.emplace_back(selected, popup->Shown()); });
  int itemClicks = 0;
  QObject::connect(popup->item, &QPushButton::clicked, [&] { ++itemClicks; });

  // The main form starts 50 pixels into the screen and 100 down, so its button spans x 60 to 159
  // and its edit 60 to 259, both above y 174. The popup at 300, 300 covers neither, so the later
  // clicks are truly outside it.
  popup->Popup(kScreenTwo.left() + 300, 300, m_main->button, ScreenAt(kScreenTwo));
  EXPECT_TRUE(popup->Shown());
  EXPECT_EQ(TBasePopupForm::GetCurrentPopupForm(), popup);
  popup->Popup(kScreenTwo.left() + 400, 400, nullptr, nullptr);
  EXPECT_EQ(popup->pos(), QPoint(kScreenTwo.left() + 300, 300)) << "already shown: nothing happens";
  Click(popup->item);
  EXPECT_EQ(itemClicks, 1);
  EXPECT_TRUE(popup->Shown());
  // The window system keeps the focus where it was; the offscreen platform
  // activates every window it shows, so only the request can be checked.
  EXPECT_TRUE(popup->windowFlags() & Qt::WindowDoesNotAcceptFocus);
  EXPECT_TRUE(popup->testAttribute(Qt::WA_ShowWithoutActivating));

  // A press on the opener only closes it.
  Click(m_main->button);
  EXPECT_FALSE(popup->Shown());
  EXPECT_EQ(m_main->clicks, 0);
  EXPECT_EQ(TBasePopupForm::GetCurrentPopupForm(), nullptr);

  // A press elsewhere closes it and goes on.
  popup->Popup(kScreenTwo.left() + 300, 300, m_main->button, nullptr);
  Click(m_main->edit);
  EXPECT_FALSE(popup->Shown());

  popup->Popup(kScreenTwo.left() + 300, 300, nullptr, nullptr);
  QTest::keyClick(m_main->windowHandle(), Qt::Key_Escape);
  EXPECT_FALSE(popup->Shown());

  popup->Popup(kScreenTwo.left() + 300, 300, nullptr, nullptr);
  TBasePopupForm::CloseCurrentPopupForm();
  // In order: the press on the opener, the press on the edit, Escape, and CloseCurrentPopupForm,
  // which alone reports true. The second value is false in all four, so Shown is already cleared
  // when the signal is sent.
  EXPECT_EQ(closes, (std::vector<std::pair<bool, bool>>{
                        {false, false}, {false, false}, {false, false}, {true, false}}));
  delete popup;
}

TEST_F(BaseForms, OnlyOnePopupIsShownAtATime) {
  auto* one = CreateForm<TSamplePopup>(m_main);
  auto* two = CreateForm<TSamplePopup>(m_main);
  // Starts as true, so finding false later proves that the signal came and that being replaced
  // counts as nothing selected.
  bool oneSelected = true;
  QObject::connect(one, &TBasePopupForm::ClosedPopup, [&](bool selected) { oneSelected = selected; });
  one->Popup(100, 100, nullptr, nullptr);
  two->Popup(200, 200, nullptr, nullptr);
  EXPECT_FALSE(one->Shown());
  EXPECT_FALSE(oneSelected);
  EXPECT_TRUE(two->Shown());
  EXPECT_EQ(TBasePopupForm::GetCurrentPopupForm(), two);
  // Deleted while still shown: the record of the current popup must be cleared with it and not
  // keep pointing to a dead form.
  delete two;
  EXPECT_EQ(TBasePopupForm::GetCurrentPopupForm(), nullptr);
  delete one;
}

TEST_F(BaseForms, BorderlessFormEdgesHitTest) {
  struct Case {
    QPoint pos;
    Qt::Edges edges;
  };
  const QSize size(300, 200);
  // The band is 4 pixels wide on the inside: at a width of 300, x from 0 to 3 is the left edge and
  // 296 to 299 the right one. The pairs 3 and 4, and 295 and 296, test both sides of the limit,
  // and points outside the form give no edge.
  const Case cases[] = {
      {{0, 0}, Qt::LeftEdge | Qt::TopEdge},
      {{3, 100}, Qt::LeftEdge},
      {{4, 100}, {}},
      {{150, 100}, {}},
      {{299, 199}, Qt::RightEdge | Qt::BottomEdge},
      {{296, 10}, Qt::RightEdge},
      {{295, 10}, {}},
      {{150, 197}, Qt::BottomEdge},
      {{299, 0}, Qt::RightEdge | Qt::TopEdge},
      {{300, 100}, {}},
      {{-1, 100}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TBaseNoBorderForm::EdgesAt(size, c.pos), c.edges) << c.pos.x() << "," << c.pos.y();
  }
  // Dragging left or top moves that side and keeps the opposite one. Left by -20 gives x 80 and
  // width 320. Left by 250 would leave a width of 50, so it is held at 100 and x stops at 300,
  // with the right side still at 400.
  const QRect start(100, 100, 300, 200);
  EXPECT_EQ(TBaseNoBorderForm::ResizedGeometry(start, Qt::RightEdge | Qt::BottomEdge, {20, 10}, {100, 80}),
            QRect(100, 100, 320, 210));
  EXPECT_EQ(TBaseNoBorderForm::ResizedGeometry(start, Qt::LeftEdge | Qt::TopEdge, {-20, 30}, {100, 80}),
            QRect(80, 130, 320, 170));
  EXPECT_EQ(TBaseNoBorderForm::ResizedGeometry(start, Qt::LeftEdge, {250, 0}, {100, 80}),
            QRect(300, 100, 100, 200))
      << "never below the minimum width";
}

TEST_F(BaseForms, BorderlessFormResizesFromItsEdgesAndMovesFromItsPanels) {
  auto* form = CreateForm<TSampleNoBorder>();
  form->move(kScreenOne.left() + 100, 100);
  form->show();
  EXPECT_TRUE(form->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(form->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_EQ(form->BorderStyle(), bsNone);

  // The point lies within 4 pixels of both the right and the bottom side of a 300 by 200 form, so
  // both sizes grow, to 320 by 230.
  Drag(form->client, QPoint(298, 198), QPoint(20, 30));
  EXPECT_EQ(form->geometry(), QRect(100, 100, 320, 230));
  Drag(form->client, QPoint(1, 100), QPoint(-10, 0));
  EXPECT_EQ(form->geometry(), QRect(90, 100, 330, 230)) << "the left edge";

  // Far from every edge, so the same gesture moves the form and its size stays 330 by 230.
  Drag(form->client, QPoint(100, 100), QPoint(10, -10));
  EXPECT_EQ(form->geometry(), QRect(100, 90, 330, 230)) << "moved";

  // The system menu's items follow the window's state.
  form->SystemMenu()->popup(QPoint(200, 200));
  // popup returns at once, unlike exec, so the menu can be shown and hidden without a loop of its
  // own before the items are read.
  form->SystemMenu()->hide();
  EXPECT_FALSE(form->SystemMenu()->Item(scRestore)->isEnabled());
  EXPECT_TRUE(form->SystemMenu()->Item(scMaximize)->isEnabled());
  EXPECT_EQ(form->SystemMenu()->Item(scClose)->text(), QStringLiteral("关闭"));
  form->SystemMenu()->Item(scClose)->trigger();
  EXPECT_FALSE(form->isVisible());
  delete form;
}

// A representative form for people to look at.
TEST_F(BaseForms, SaveScreenshotOfADialog) {
  // Without an explicit folder the picture goes below the parent of PALVO_BIN_DIR.
  // canonicalFilePath resolves the two dots and gives an empty string for a path that does not
  // exist, so the variable has to name a real folder.
  QString folder = qEnvironmentVariable("PALVO_SCREENSHOT_DIR");
  if (folder.isEmpty()) {
    folder = QFileInfo(qEnvironmentVariable("PALVO_BIN_DIR") + QStringLiteral("/..")).canonicalFilePath() +
             QStringLiteral("/screenshots/GuiForms");
  }
  QObject context;
  auto* dialog = TBaseDialogForm::ShowModeless<TSampleDialog>(false, true, &context, [] {});
  // Enabled so that the picture shows Apply as a usable button; the callback given above does
  // nothing.
  dialog->btnApply->setEnabled(true);
  QCoreApplication::processEvents();
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString file = QDir(folder).filePath(QStringLiteral("BaseDialogForm.png"));
  EXPECT_TRUE(dialog->grab().save(file));
  EXPECT_GT(QFileInfo(file).size(), 0);
  delete dialog;
}

}  // namespace
}  // namespace quarv::test

#include "BaseForms_test.moc"
