// The application picker offscreen on a desktop of the test's making: the
// desktop first even alone, only shareable windows listed with their own
// icon or the generic one, the answers of OK, Escape, the keyboard and a
// double click, closing by CloseAll and by the conference window's end,
// its texts in both languages, a skin change, screenshots.

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QTimer>

#include "ChatTest.h"
#include "desktop/FakeDesktopWindows.h"
#include "quarv/AppShareSelectAppFrm.h"
#include "quarv/IconsForm.h"
#include "quarv/PalvoConsts.h"
#include "quarv/SystemImageList.h"
#include "quarv/UIQMsgs.h"

namespace quarv::chattest {
namespace {

using palvo::desktop::FakeDesktopWindows;
using palvo::desktop::TopLevelWindow;
using palvo::desktop::WindowType;

// No process has this id: its program file cannot be read.
constexpr uint32_t kNoProcess = 0x7ffffff0;

TopLevelWindow Window(uint64_t id, const QString& title, uint32_t pid) {
  TopLevelWindow w;
  w.window = id;
  w.title = title;
  w.processId = pid;
  w.mapped = true;
  return w;
}

QImage Square(QRgb colour) {
  QImage image(32, 32, QImage::Format_ARGB32);
  image.fill(colour);
  return image;
}

class AppShareSelectAppFormTest : public ChatTest {
 protected:
  void SetUp() override {
    ChatTest::SetUp();
    TAppShareSelectAppForm::SetDesktopForTest(&m_desktop);
    m_owner = Keep(new QWidget());
    m_owner->show();
  }
  void TearDown() override {
    TAppShareSelectAppForm::SetDesktopForTest(nullptr);
    ChatTest::TearDown();
  }

  // A few programs, an owned window, a dock, an untitled and a hidden one.
  void FillDesktop() {
    m_desktop.windows.push_back(Window(11, QStringLiteral("Notes - Text Editor"), kNoProcess));
    m_desktop.windows.back().icon = Square(qRgb(200, 40, 40));
    m_desktop.windows.push_back(Window(12, QStringLiteral("Quarterly report.ods"), kNoProcess + 1));
    m_desktop.windows.push_back(Window(13, QStringLiteral("Find"), kNoProcess));
    m_desktop.windows.back().transientFor = 11;
    m_desktop.windows.push_back(Window(14, QStringLiteral("Panel"), kNoProcess));
    m_desktop.windows.back().type = WindowType::Dock;
    m_desktop.windows.push_back(Window(15, QString(), kNoProcess));
    m_desktop.windows.push_back(Window(16, QStringLiteral("Hidden"), kNoProcess));
    m_desktop.windows.back().mapped = false;
    m_desktop.windows.push_back(
        Window(17, QStringLiteral("Palvo"), static_cast<uint32_t>(QCoreApplication::applicationPid())));
    m_desktop.windows.push_back(Window(18, QStringLiteral("Terminal"), kNoProcess + 2));
    m_desktop.windows.back().mapped = false;
    m_desktop.windows.back().iconified = true;
  }

  struct Answer {
    bool ok = false;
    QIcon icon;
    int capType = -1;
    QString caption = QStringLiteral("unchanged");
    uint32_t processId = 99;
    int imageIndex = -5;
  };
  // Runs Execute while act works the open picker.
  Answer Run(const std::function<void(TAppShareSelectAppForm*)>& act) {
    Answer a;
    QTimer::singleShot(0, [&] {
      auto* form = TQuarvVclfn::FindForm<TAppShareSelectAppForm>();
      ASSERT_NE(form, nullptr);
      act(form);
    });
    a.ok = TAppShareSelectAppForm::Execute(m_owner, a.icon, a.capType, a.caption, a.processId, a.imageIndex);
    return a;
  }

  FakeDesktopWindows m_desktop;
  QWidget* m_owner = nullptr;
};

QStringList Captions(const TAppShareSelectAppForm& form) {
  QStringList captions;
  for (int i = 0; i < form.lvApps->count(); ++i) captions << form.lvApps->item(i)->text();
  return captions;
}

TEST_F(AppShareSelectAppFormTest, TheDesktopIsFirstAndOnlyShareableWindowsFollow) {
  {
    std::unique_ptr<TAppShareSelectAppForm> alone(CreateForm<TAppShareSelectAppForm>(m_owner));
    EXPECT_EQ(Captions(*alone), QStringList{ConfStr().DesktopAppName});
    EXPECT_EQ(alone->lvApps->currentRow(), 0);
  }
  FillDesktop();
  std::unique_ptr<TAppShareSelectAppForm> form(CreateForm<TAppShareSelectAppForm>(m_owner));
  EXPECT_EQ(Captions(*form),
            (QStringList{ConfStr().DesktopAppName, QStringLiteral("Notes - Text Editor"),
                         QStringLiteral("Quarterly report.ods"), QStringLiteral("Terminal")}));
  const TAppItemList& items = form->Items();
  EXPECT_EQ(items.GetItem(0)->ProcessID, 0u);
  EXPECT_EQ(items.GetItem(0)->Window, 0u);
  // No program file to read: the window's own icon, else the generic file icon.
  const TAppItem* editor = items.GetItem(1);
  ASSERT_FALSE(editor->Icon.isNull());
  EXPECT_EQ(editor->Icon.pixmap(32).toImage().pixel(16, 16), qRgb(200, 40, 40));
  const TAppItem* report = items.GetItem(2);
  EXPECT_TRUE(report->Icon.isNull());
  EXPECT_EQ(report->ImageIndex, IconsForm().sil32.GetFileIconIndex(QString()));
  EXPECT_EQ(report->Window, 12u);
  EXPECT_EQ(report->ProcessID, kNoProcess + 1);

  // A title with tags is shown as the text it is, in the row and its tip.
  m_desktop.windows.push_back(Window(19, QStringLiteral("<img src=\"/etc/x\"><b>bold</b>"), kNoProcess));
  form.reset(CreateForm<TAppShareSelectAppForm>(m_owner));
  QListWidgetItem* tagged = form->lvApps->item(form->lvApps->count() - 1);
  EXPECT_EQ(tagged->text(), QStringLiteral("<img src=\"/etc/x\"><b>bold</b>"));
  EXPECT_EQ(tagged->toolTip(),
            QStringLiteral("<qt>&lt;img src=&quot;/etc/x&quot;&gt;&lt;b&gt;bold&lt;/b&gt;</qt>"));
}

TEST_F(AppShareSelectAppFormTest, AnswersOfTheDialog) {
  FillDesktop();
  // OK on the first row: the desktop, process 0, no window touched.
  Answer desktop = Run([](TAppShareSelectAppForm* form) { QTest::keyClick(form->lvApps, Qt::Key_Return); });
  EXPECT_TRUE(desktop.ok);
  EXPECT_EQ(desktop.processId, 0u);
  EXPECT_EQ(desktop.caption, ConfStr().DesktopAppName);
  EXPECT_EQ(desktop.capType, TAppShareSelectAppForm::kCapMirrorDriver);
  EXPECT_EQ(desktop.imageIndex, 0);
  EXPECT_FALSE(desktop.icon.isNull());
  EXPECT_TRUE(m_desktop.raised.empty());

  // Arrow keys, the capture mode, Enter: the program with the generic icon,
  // its window raised.
  Answer report = Run([](TAppShareSelectAppForm* form) {
    form->cbxCapType->setCurrentIndex(TAppShareSelectAppForm::kCapHookDll);
    form->lvApps->setFocus();
    QTest::keyClick(form->lvApps, Qt::Key_Down);
    QTest::keyClick(form->lvApps, Qt::Key_Down);
    QTest::keyClick(form->lvApps, Qt::Key_Return);
  });
  EXPECT_TRUE(report.ok);
  EXPECT_EQ(report.processId, kNoProcess + 1);
  EXPECT_EQ(report.caption, QStringLiteral("Quarterly report.ods"));
  EXPECT_EQ(report.capType, TAppShareSelectAppForm::kCapHookDll);
  EXPECT_EQ(report.imageIndex, IconsForm().sil32.GetFileIconIndex(QString()));
  EXPECT_EQ(m_desktop.raised, std::vector<uint64_t>{12});

  // A double click answers the row under it; the icon outlives the dialog.
  Answer editor = Run([](TAppShareSelectAppForm* form) {
    QListWidget* list = form->lvApps;
    const QRect row = list->visualItemRect(list->item(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
  });
  EXPECT_TRUE(editor.ok);
  EXPECT_EQ(editor.processId, kNoProcess);
  EXPECT_EQ(editor.imageIndex, 0);
  EXPECT_EQ(editor.icon.pixmap(32).toImage().pixel(16, 16), qRgb(200, 40, 40));

  // Escape, CloseAll and the conference window's end answer false and
  // leave the outputs alone.
  const std::vector<std::pair<const char*, std::function<void(TAppShareSelectAppForm*)>>> cancels = {
      {"escape", [](TAppShareSelectAppForm* form) { QTest::keyClick(form->lvApps, Qt::Key_Escape); }},
      {"close all", [](TAppShareSelectAppForm*) { TAppShareSelectAppForm::CloseAll(); }},
      {"conference window gone",
       [this](TAppShareSelectAppForm*) {
         TUIConfMainFormDestroyedMsg gone;
         m_app->Bus().Send(gone);
       }},
  };
  for (const auto& [name, act] : cancels) {
    const Answer none = Run(act);
    EXPECT_FALSE(none.ok) << name;
    EXPECT_EQ(none.processId, 99u) << name;
    EXPECT_EQ(none.caption, QStringLiteral("unchanged")) << name;
    EXPECT_EQ(none.imageIndex, -5) << name;
    EXPECT_EQ(none.capType, -1) << name;
    EXPECT_EQ(TQuarvVclfn::FindForm<TAppShareSelectAppForm>(), nullptr) << name;
  }
  EXPECT_EQ(m_desktop.raised, (std::vector<uint64_t>{12, 11}));
}

TEST_F(AppShareSelectAppFormTest, EnglishHasEveryTextAndASkinChangeRepaints) {
  FillDesktop();
  {
    palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
    ResetStringTables();
    std::unique_ptr<TAppShareSelectAppForm> form(CreateForm<TAppShareSelectAppForm>(m_owner));
    EXPECT_EQ(palvotest::MissingLanguageKeys(form.get()), QStringList());
    EXPECT_EQ(palvotest::HanTexts(form.get()), QStringList());
    EXPECT_EQ(form->lvApps->item(0)->text(), QStringLiteral("Desktop"));
  }
  ResetStringTables();
  std::unique_ptr<TAppShareSelectAppForm> form(CreateForm<TAppShareSelectAppForm>(m_owner));
  form->show();
  auto background = [&] {
    const QImage picture = Picture(form->lvApps);
    return picture.pixel(picture.width() / 2, picture.height() - 4);
  };
  const QRgb light = background();
  SetSkin(QStringLiteral("Dark"));
  EXPECT_NE(background(), light);
  SetSkin(TSkinObject::DefaultSkinName());
  EXPECT_EQ(background(), light);
}

TEST_F(AppShareSelectAppFormTest, Screenshots) {
  FillDesktop();
  m_desktop.windows[1].icon = Square(qRgb(40, 120, 200));
  SaveScreenshots(QStringLiteral("app-picker"),
                  [this] { return CreateForm<TAppShareSelectAppForm>(m_owner); });
}

}  // namespace
}  // namespace quarv::chattest
