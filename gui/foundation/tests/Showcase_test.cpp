// Screenshots of the foundation in both shipped skins and both shipped
// languages, under <build>/screenshots/<skin>-<language>/: a dialog with
// every common control, the contact picker, a main window with its menu of
// icons, and the Confirm box. And the skins' promise that panels paint no
// background of their own.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "DrawingTestSupport.h"
#include "SelUsersTestSupport.h"
#include "quarv/AddUsersFrm.h"
#include "quarv/BaseDialogFrm.h"
#include "quarv/BaseMainFrm.h"
#include "quarv/IconsForm.h"
#include "quarv/PlaceholderEdit.h"
#include "quarv/QuarvPaths.h"
#include "quarv/QuarvTranslator.h"
#include "quarv/SelUsersFram.h"
#include "quarv/SkinObject.h"
#include "quarv/SkinPopupMenu.h"

namespace quarv::test {

// A dialog with every common control the client uses, each in a few states.
class TControlGalleryForm : public TBaseDialogForm {
  Q_OBJECT

 public:
  // Two equally wide columns: group boxes on the left, a tab control above a row of buttons on the
  // right. The controls get object names, by which style sheet selectors such as #btnMore can
  // reach them.
  explicit TControlGalleryForm(QWidget* owner = nullptr) : TBaseDialogForm(owner) {
    setObjectName(QStringLiteral("ControlGalleryForm"));
    setWindowTitle(QStringLiteral("控件一览"));
    resize(700, 470);
    SetButtons(kButtonsOkCancelApply);
    // Enabled explicitly, so that the picture shows an active Apply button whatever state
    // SetButtons leaves it in.
    btnApply->setEnabled(true);
    auto* columns = new QHBoxLayout(pnlBkClient);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(12);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);

    grpAccount = Named(new QGroupBox(QStringLiteral("帐号"), pnlBkClient), "grpAccount");
    auto* account = new QVBoxLayout(grpAccount);
    account->addWidget(Named(new QLabel(QStringLiteral("用户名:"), grpAccount), "lblUser"));
    edtSearch = Named(new TPlaceholderEdit(grpAccount), "edtSearch");
    // This edit stays without text so that its hint is drawn; the name edit below it shows the
    // filled state.
    edtSearch->SetPlaceholder(QStringLiteral("搜索联系人"));
    account->addWidget(edtSearch);
    auto* name = Named(new QLineEdit(grpAccount), "edtName");
    name->setText(QStringLiteral("zhang.wei@example.com"));
    account->addWidget(name);
    auto* row = new QHBoxLayout;
    // Languages are named in their own language, whatever the one chosen.
    auto* language = Named(new QComboBox(grpAccount), "cbLanguage");
    language->addItems({QStringLiteral("简体中文"), QStringLiteral("English")});
    row->addWidget(language, 1);
    auto* port = Named(new QSpinBox(grpAccount), "sePort");
    // The range has to come before the value: a spin box starts with a maximum of 99 and would cut
    // 5555 down to that.
    port->setRange(1, 65535);
    port->setValue(5555);
    row->addWidget(port);
    account->addLayout(row);
    chkRemember = Named(new QCheckBox(QStringLiteral("记住密码"), grpAccount), "chkRemember");
    chkRemember->setChecked(true);
    account->addWidget(chkRemember);
    account->addWidget(Named(new QCheckBox(QStringLiteral("自动登录"), grpAccount), "chkAutoLogin"));
    auto* locked = Named(new QCheckBox(QStringLiteral("已锁定"), grpAccount), "chkLocked");
    locked->setChecked(true);
    // Together with the two boxes above, this gives the states checked, unchecked, and checked but
    // disabled.
    locked->setEnabled(false);
    account->addWidget(locked);
    left->addWidget(grpAccount);

    auto* mode = Named(new QGroupBox(QStringLiteral("连接方式"), pnlBkClient), "grpMode");
    auto* modes = new QVBoxLayout(mode);
    // Both radio buttons have the group box as parent, which is what makes them exclude each
    // other.
    auto* direct = Named(new QRadioButton(QStringLiteral("直接连接"), mode), "rbDirect");
    direct->setChecked(true);
    modes->addWidget(direct);
    modes->addWidget(Named(new QRadioButton(QStringLiteral("通过代理"), mode), "rbProxy"));
    auto* volume = Named(new QSlider(Qt::Horizontal, mode), "tbVolume");
    volume->setValue(60);
    modes->addWidget(volume);
    auto* progress = Named(new QProgressBar(mode), "pbUpload");
    progress->setValue(45);
    modes->addWidget(progress);
    left->addWidget(mode);
    // The stretch takes the spare height, so the group boxes are not pulled apart.
    left->addStretch();

    auto* tabs = Named(new QTabWidget(pnlBkClient), "pcPages");
    // The tab control is only the first parent; adding the list to the page's layout further down
    // hands it over to the page.
    auto* members = Named(new QTreeWidget(tabs), "lvMembers");
    members->setRootIsDecorated(false);
    members->setAlternatingRowColors(true);
    members->setHeaderLabels({QStringLiteral("名称"), QStringLiteral("状态"), QStringLiteral("部门")});
    static const char16_t* const kPeople[][3] = {
        {u"张伟", u"在线", u"研发部研发一组"}, {u"王芳", u"离开", u"市场部"},
        {u"李娜", u"忙碌", u"研发部研发二组"}, {u"刘洋", u"在线", u"财务部"},
        {u"陈静", u"离线", u"人事部"},         {u"杨帆", u"在线", u"研发部测试组"},
        {u"赵磊", u"在线", u"客服中心"},       {u"黄敏", u"离开", u"研发部"},
        {u"周杰", u"忙碌", u"总经理办公室"},   {u"吴婷", u"在线", u"市场部"},
        {u"郑浩", u"离线", u"法务部"},         {u"孙丽", u"在线", u"研发部研发一组"},
        {u"马超", u"离开", u"行政部"},         {u"朱琳", u"在线", u"客服中心"},
        {u"胡军", u"在线", u"财务部"},         {u"林雪", u"离线", u"人事部"},
        {u"何强", u"忙碌", u"研发部测试组"},   {u"高洁", u"在线", u"市场部"}};
    for (const auto& person : kPeople) {
      members->addTopLevelItem(new QTreeWidgetItem(
          {QString::fromUtf16(person[0]), QString::fromUtf16(person[1]), QString::fromUtf16(person[2])}));
    }
    // Makes the third row current, so that the picture includes a highlighted row among the
    // alternating ones.
    members->setCurrentItem(members->topLevelItem(2));
    members->header()->resizeSection(2, 260);
    auto* membersPage = Named(new QWidget(tabs), "tsMembers");
    auto* membersLayout = new QVBoxLayout(membersPage);
    membersLayout->setContentsMargins(6, 6, 6, 6);
    membersLayout->addWidget(members);
    tabs->addTab(membersPage, QStringLiteral("成员"));
    auto* notesPage = Named(new QWidget(tabs), "tsNotes");
    auto* notesLayout = new QVBoxLayout(notesPage);
    notesLayout->addWidget(Named(new QPlainTextEdit(notesPage), "memNotes"));
    tabs->addTab(notesPage, QStringLiteral("备注"));
    right->addWidget(tabs, 1);

    auto* tools = new QHBoxLayout;
    const TImageList& menus = IconsForm().pilMenus18X18;
    // All three tuples deduce to the same type, two character pointers and an int, which the
    // braced list needs to be looped over. The number picks the picture from the menu image list.
    for (const auto& [objectName, hint, image] :
         {std::tuple{"tbFind", u"查找", 13}, std::tuple{"tbRefresh", u"刷新", 48},
          std::tuple{"tbSettings", u"系统设置", 12}}) {
      auto* tool = Named(new QToolButton(pnlBkClient), objectName);
      tool->setIcon(menus.GetIcon(image));
      tool->setToolTip(QString::fromUtf16(hint));
      tools->addWidget(tool);
    }
    auto* more = Named(new QPushButton(QStringLiteral("更多..."), pnlBkClient), "btnMore");
    // Pushes the two push buttons to the right edge, away from the tool buttons.
    tools->addStretch();
    tools->addWidget(more);
    auto* off = Named(new QPushButton(QStringLiteral("不可用"), pnlBkClient), "btnOff");
    off->setEnabled(false);
    tools->addWidget(off);
    right->addLayout(tools);
  }

  // Public because the background test below reads the geometry of the group box and of the check
  // box.
  QGroupBox* grpAccount;
  QCheckBox* chkRemember;
  TPlaceholderEdit* edtSearch;

 private:
  // Returns the widget it was given, with its concrete type, so that creating, naming and adding
  // to a layout fit into one expression.
  template <class T>
  static T* Named(T* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
  }
};

// A main window with a menu bar, a tool bar and a status bar.
class TShowcaseMainForm : public TBaseMainForm {
  Q_OBJECT

 public:
  // Fills the system menu and the tool bar from one table, so both show the same action objects.
  explicit TShowcaseMainForm(QWidget* owner = nullptr) : TBaseMainForm(owner) {
    setObjectName(QStringLiteral("ShowcaseMainForm"));
    setWindowTitle(QStringLiteral("Palvo"));
    resize(520, 300);
    const TImageList& icons = IconsForm().pilMenus18X18;
    auto* file = menuBar()->addMenu(QStringLiteral("系统"));
    file->setObjectName(QStringLiteral("miSystem"));
    auto* tools = menuBar()->addMenu(QStringLiteral("工具"));
    tools->setObjectName(QStringLiteral("miTools"));
    menuBar()->addMenu(QStringLiteral("帮助"))->setObjectName(QStringLiteral("miHelp"));
    auto* bar = addToolBar(QStringLiteral("tbMain"));
    bar->setObjectName(QStringLiteral("tbMain"));
    bar->setIconSize(QSize(18, 18));
    // Menu and tool bar entries: name, caption, picture of the menu list.
    static const struct {
      const char* name;
      const char16_t* caption;
      int image;
      bool separatorAfter;
    } kItems[] = {{"acNewConf", u"创建会议", 10, false},  {"acFind", u"查找联系人", 51, false},
                  {"acSkin", u"更换外观", 11, false},     {"acSettings", u"系统设置", 12, true},
                  {"acPassword", u"修改密码", 16, false}, {"acMessages", u"消息管理器", 66, true},
                  {"acLogout", u"注销", 67, false},       {"acExit", u"退出", 17, false}};
    for (const auto& item : kItems) {
      // The window owns the action; the menu and the tool bar only refer to it.
      auto* action = new QAction(icons.GetIcon(item.image), QString::fromUtf16(item.caption), this);
      action->setObjectName(QLatin1String(item.name));
      file->addAction(action);
      // The flags split the menu into groups of four, two and two entries.
      if (item.separatorAfter) file->addSeparator();
      // Logging out and exiting, recognised by their picture numbers 67 and 17, stay off the tool
      // bar, which leaves six buttons. Giving one of these entries another picture would also put
      // it on the bar.
      if (item.image != 17 && item.image != 67) bar->addAction(action);
    }
    auto* online = new QAction(icons.GetIcon(1), QStringLiteral("在线"), this);
    online->setObjectName(QStringLiteral("acOnline"));
    online->setCheckable(true);
    online->setChecked(true);
    tools->addAction(online);
    // Kept so that the screenshot test can open this menu and highlight an entry.
    menu = file;
    auto* central = new QLabel(QStringLiteral("欢迎使用"), this);
    central->setObjectName(QStringLiteral("lblWelcome"));
    central->setAlignment(Qt::AlignCenter);
    setCentralWidget(central);
    statusBar()->setObjectName(QStringLiteral("sbMain"));
    auto* connected = new QLabel(QStringLiteral("已连接"), statusBar());
    connected->setObjectName(QStringLiteral("lblConnected"));
    statusBar()->addWidget(connected);
  }
  QMenu* menu;
};

namespace {

const QString kSkins[] = {QStringLiteral("Default"), QStringLiteral("Login")};
const QString kLanguages[] = {QStringLiteral("zh_cn"), QStringLiteral("en_us")};

// The contacts come in as a second base class, built before SetUp makes sure that there is an
// application object. TPickerWorld's constructor must therefore create no widgets; its tree waits
// for the hook.
class ShowcaseTest : public ::testing::Test, public TPickerWorld {
 protected:
  void SetUp() override {
    EnsureApp();
    paths::SetShippedDataDir(SourceDataDir());
    // A static flag shared by all test users, which is why TearDown has to switch it off again.
    TTestUser::drawWithPalette = true;
  }
  // The translator and the shipped data folder belong to the whole process; left as they are, they
  // would carry over into the tests that run next.
  void TearDown() override {
    TTestUser::drawWithPalette = false;
    Translator().SetReadOnly(true);
    Translator().SetFileName(QString());
    paths::SetShippedDataDir(QString());
  }
  // Chooses the skin and the language; the showcase's own texts come from its fixture.
  void Use(const QString& skin, const QString& language) {
    SkinObject().SetSkinName(skin);
    // The language has to be loaded first, as the showcase's own file is merged on top of it. The
    // folder made below is, for instance, screenshots/Default-zh_cn; mkpath also succeeds if it is
    // already there.
    LoadLanguage(language, QStringLiteral("Palvo"), QStringLiteral("zh_cn"));
    Translator().MergeFile(FixturesDir() + QStringLiteral("/Languages/showcase/%1.lng").arg(language));
    m_folder = BuildDir() + QStringLiteral("/screenshots/%1-%2").arg(skin, language);
    QDir().mkpath(m_folder);
  }
  void Save(const QImage& image, const QString& name) {
    // A failed assertion leaves only this function: nothing is written for that picture, and the
    // test goes on with the next one.
    ASSERT_FALSE(image.isNull()) << name.toStdString();
    EXPECT_TRUE(image.save(m_folder + QLatin1Char('/') + name, "PNG")) << name.toStdString();
  }
  // Shows the widget and lets pending events run before the grab, so that layout and style have
  // taken effect. The widget stays visible afterwards.
  static QImage Grab(QWidget* widget) {
    widget->show();
    QCoreApplication::processEvents();
    return widget->grab().toImage();
  }
  QString m_folder;
};

TEST_F(ShowcaseTest, ScreenshotsOfEachSkinInEachLanguage) {
  // Two skins in two languages with five pictures each make twenty files. Each window lives in a
  // block of its own and is gone before the next skin or language is chosen.
  for (const QString& skin : kSkins) {
    for (const QString& language : kLanguages) {
      SCOPED_TRACE((skin + QLatin1Char(' ') + language).toStdString());
      Use(skin, language);
      {
        std::unique_ptr<TControlGalleryForm> dialog(CreateForm<TControlGalleryForm>());
        Save(Grab(dialog.get()), QStringLiteral("Dialog.png"));
      }
      {
        // Creating the picker runs the CreateSelUsersTree hook, which sets the tree used in the
        // lines below.
        std::unique_ptr<TAddUsersForm> picker(CreateForm<TAddUsersForm>(nullptr, false, 0u, 1u << 1));
        picker->resize(600, 400);
        TSelUsersFrame* frame = picker->SelUsersFrame();
        tree->view->ExpandAll();
        // The first root is the public group, since it was added first; its second child is
        // users[7], with id 207.
        TDrawNode* chosen = tree->view->Roots().Item(0)->Children.Item(1);
        tree->view->SetFocusedNode(chosen);
        tree->selected = {chosen->Data};
        Q_EMIT tree->SelectionChanged();
        frame->ListBox()->AddUsers({users[1].get(), users[2].get(), users[4].get()});
        // Selects the middle one of the three users just added, so the list shows a selected row
        // between two plain ones.
        frame->ListBox()->DrawOptions().SetSelected(users[2].get());
        Save(Grab(picker.get()), QStringLiteral("Picker.png"));
      }
      {
        std::unique_ptr<TShowcaseMainForm> main(CreateForm<TShowcaseMainForm>());
        Save(Grab(main.get()), QStringLiteral("MainWindow.png"));
        // Unlike exec, popup returns at once; the events processed next let the menu appear before
        // it is grabbed.
        main->menu->popup(main->mapToGlobal(QPoint(10, 30)));
        QCoreApplication::processEvents();
        // Index 2 is the entry for changing the skin, as no separator comes before it.
        main->menu->setActiveAction(main->menu->actions().value(2));
        Save(main->menu->grab().toImage(), QStringLiteral("Menu.png"));
        main->menu->hide();
      }
      // Replaces the hook installed by TPickerWorld for the rest of the test, later rounds
      // included. The cast to a reference throws if something other than a message box arrives.
      // Save reads m_folder at the time of the call, so each round writes to its own folder.
      services->RunDialog = [this](QDialog& dialog) {
        Save(Grab(&dialog), QStringLiteral("Confirm.png"));
        auto& box = dynamic_cast<QMessageBox&>(dialog);
        box.button(QMessageBox::No)->click();
        return 0;
      };
      // Clicking No must come back as false. The question is passed in ready-made, so its language
      // is chosen here and not by the translator.
      EXPECT_FALSE(SkinObject().Confirm(nullptr, language == QLatin1String("en_us")
                                                     ? QStringLiteral("Delete the contact Zhang Wei?")
                                                     : QStringLiteral("确定要删除联系人“张伟”吗？")));
    }
  }
}

// The check box rows inside a group box show the group box through: no
// blanket background paints the controls as bands.
TEST_F(ShowcaseTest, RowsInsideAGroupBoxPaintNoBackgroundOfTheirOwn) {
  for (const QString& skin : kSkins) {
    SCOPED_TRACE(skin.toStdString());
    Use(skin, QStringLiteral("zh_cn"));
    std::unique_ptr<TControlGalleryForm> dialog(CreateForm<TControlGalleryForm>());
    const QImage picture = Grab(dialog.get());
    QCheckBox* check = dialog->chkRemember;
    QGroupBox* group = dialog->grpAccount;
    // Right of the check box's caption, and in the group box's free margin
    // just left of it.
    const QPoint inRow = check->mapTo(dialog.get(), QPoint(check->width() - 3, check->height() / 2));
    // Half the width across and 4 pixels above the bottom edge: in a group box of 300 by 200 this
    // is (150, 196). Both points are mapped to the dialog because the picture shows the whole
    // dialog.
    const QPoint inGroup = group->mapTo(dialog.get(), QPoint(group->width() / 2, group->height() - 4));
    EXPECT_EQ(picture.pixel(inRow), picture.pixel(inGroup));
    // Equal pixels could also come from a fill that happens to have the same colour, so the flag
    // is checked as well.
    EXPECT_FALSE(check->autoFillBackground());
  }
}

}  // namespace
}  // namespace quarv::test

#include "Showcase_test.moc"
