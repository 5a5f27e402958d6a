/*
 * Checks how skins are chosen, read, recoloured and painted, and how menus, message boxes, icons
 * and the paint box follow them. Most tests use SkinTest, which copies two shipped skins into the
 * test's data folder, where a test can write small skins of its own. They then switch skins and
 * compare signals, style sheet text, ini values or single pixels. Message boxes go through the
 * RunDialog hook, so nobody has to answer them. The style sheet and the icon colours belong to the
 * whole process and are put back after use; the last test reads the source data directly.
 */
#include "quarv/SkinObject.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEnterEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QRegularExpression>

#include "DrawingTestSupport.h"
#include "quarv/EditPaintBox.h"
#include "quarv/GuiServices.h"
#include "quarv/IconSet.h"
#include "quarv/IconStyle.h"
#include "quarv/IconsForm.h"
#include "quarv/QuarvWinfn.h"
#include "quarv/SkinPopupMenu.h"
#include "quarv/UserStatusSource.h"

namespace quarv {
namespace {

// Colours of the shipped Default skin (Skin.ini and Sections/Edit.png).
constexpr QRgb kDefaultLine = 0xFFB8C2CCu;
// The main colour: expected on the left edge of a hot edit frame, and as the frame of a section
// the skin does not know.
constexpr QRgb kDefaultMain = 0xFF2F80EDu;

// Gives each test the Default and Login skins, a services scope for the hooks, and helpers to
// answer boxes and write skins.
class SkinTest : public test::ShippedDataTest {
 protected:
  void SetUp() override {
    // The base class has to go first, as the skins are copied into the data folder it prepares.
    test::ShippedDataTest::SetUp();
    CopyShippedSkin(QStringLiteral("Default"));
    CopyShippedSkin(QStringLiteral("Login"));
  }
  void TearDown() override {
    // The application's style sheet outlives the skin object that set it, so without this it would
    // still style the widgets of later tests.
    qApp->setStyleSheet(QString());
    test::ShippedDataTest::TearDown();
  }
  // Answers every message box with the button and records what it saw.
  void AnswerBoxes(QMessageBox::StandardButton answer, std::function<void(QMessageBox&)> seen = {}) {
    // The observer runs before the click, while the box is still undecided. If the box lacks the
    // wanted button, nothing is clicked and the caller gets whatever result the box then has.
    services->RunDialog = [answer, seen](QDialog& dialog) {
      auto& box = dynamic_cast<QMessageBox&>(dialog);
      if (seen) seen(box);
      if (QAbstractButton* button = box.button(answer)) button->click();
      return 0;
    };
  }

  TGuiServicesScope services;
  // A null array leaves the file out, while an empty but non-null one would write an empty file.
  // Tests use this to make skins without a style sheet or without an ini file.
  void WriteSkin(const QString& name, const QByteArray& qss, const QByteArray& ini) {
    if (!qss.isNull()) test::WriteFile(Path(QStringLiteral("Skins/%1/Skin.qss").arg(name)), qss);
    if (!ini.isNull()) test::WriteFile(Path(QStringLiteral("Skins/%1/Skin.ini").arg(name)), ini);
  }
};

TEST_F(SkinTest, SwitchingAnnouncesEachRealChangeOnce) {
  QDir().mkpath(Path(QStringLiteral("Skins/Broken")));
  // Only the ini file is written, so the folder exists but has no style sheet.
  WriteSkin(QStringLiteral("Broken"), QByteArray(), QByteArrayLiteral("[Skin]\r\nMainColor=#FF0000\r\n"));
  TSkinObject skin;
  QStringList announced;
  QObject::connect(&skin, &TSkinObject::SkinChanged, [&](const QString& name) { announced.append(name); });
  // A new skin object starts with the Default skin loaded, before any call of SetSkinName.
  EXPECT_EQ(skin.SkinName(), QStringLiteral("Default"));
  EXPECT_TRUE(skin.GetSkinDirectory().endsWith(QStringLiteral("/Skins/Default/")));
  EXPECT_TRUE(skin.Manager()->IsLoaded());

  // The steps build on each other, since an announcement depends on the skin in force before.
  // NoSuchSkin, asked for while Login is active, falls back to Default and announces once; from
  // Default the same request would change nothing. That is why Login is chosen again before each
  // of the failing names.
  const struct {
    const char* request;
    const char* result;
    int announcements;
  } steps[] = {
      {"Default", "Default", 0},                            // the current name: nothing
      {"Login", "Login", 1},        {"login", "Login", 0},  // names match without regard to case
      {"NoSuchSkin", "Default", 1}, {"Login", "Login", 1},
      {"Broken", "Default", 1},                                  // no style sheet: no skin
      {"Login", "Login", 1},        {"../Login", "Default", 1},  // not a plain folder name
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.request);
    // Emptied for each step, so that the count covers this one request.
    announced.clear();
    skin.SetSkinName(QLatin1String(step.request));
    EXPECT_EQ(skin.SkinName(), QLatin1String(step.result));
    EXPECT_EQ(announced.size(), step.announcements);
    EXPECT_TRUE(
        skin.GetSkinDirectory().endsWith(QStringLiteral("/Skins/%1/").arg(QLatin1String(step.result))));
  }
  // The manager's sheet must also be the one set on the application, here after the last fallback
  // to Default.
  EXPECT_EQ(qApp->styleSheet(), skin.Manager()->StyleSheet());
}

TEST_F(SkinTest, TheChooserOffersSkinsWithAPreviewButNotLogin) {
  WriteSkin(QStringLiteral("NoPreview"), QByteArrayLiteral("QWidget {}"), QByteArray());
  // Login has been copied too and is a valid skin, yet it is not offered; NoPreview is missing
  // because it has no preview picture.
  EXPECT_EQ(TSkinObject::GetChoosableSkinNames(), QStringList{QStringLiteral("Default")});
  EXPECT_TRUE(TSkinObject::IsSkinFolder(QStringLiteral("NoPreview")));
  EXPECT_FALSE(TSkinObject::IsSkinFolder(QStringLiteral("..")));
  // A name with a slash gives an empty path, so a request cannot lead out of the skins folder.
  EXPECT_TRUE(TSkinObject::GetSkinDir(QStringLiteral("a/b")).isEmpty());
}

TEST_F(SkinTest, IniValuesAreReadStrictly) {
  WriteSkin(QStringLiteral("Values"), QByteArrayLiteral("QWidget {}"),
            QByteArrayLiteral("[V]\r\nDec=12\r\nNeg=-5\r\nHex=$FF\r\nC=0x10\r\nAll=$FFFFFFFF\r\n"
                              "Mixed=12a\r\nEmpty=\r\nHuge=99999999999\r\nText=hello\r\n"));
  TSkinObject skin;
  int value = 0;
  // Reads the shipped ini file of Default, as no other skin has been chosen yet.
  ASSERT_TRUE(skin.ReadIniInt(QStringLiteral("ConfDataOpFrame"), QStringLiteral("Tab.BgColor"), value));
  EXPECT_EQ(value, 0x00F9F6F4);

  skin.SetSkinName(QStringLiteral("Values"));
  // Decimal numbers and hexadecimal ones with $ or 0x are accepted. $FFFFFFFF fills all 32 bits
  // and comes back as -1, whereas 99999999999 does not fit and is refused. 12a is refused as a
  // whole, not read as 12.
  const struct {
    const char* key;
    bool ok;
    int value;
  } cases[] = {{"Dec", true, 12},   {"Neg", true, -5},  {"Hex", true, 255},
               {"C", true, 16},     {"All", true, -1},  {"Mixed", false, 0},
               {"Empty", false, 0}, {"Huge", false, 0}, {"Missing", false, 0}};
  for (const auto& c : cases) {
    // The 777 shows that a failed read leaves the caller's variable alone, so a default put there
    // beforehand survives. The section is asked for as v but written as V, so its case does not
    // matter.
    int read = 777;
    EXPECT_EQ(skin.ReadIniInt(QStringLiteral("v"), QLatin1String(c.key), read), c.ok) << c.key;
    EXPECT_EQ(read, c.ok ? c.value : 777) << c.key;
  }
  QString text;
  EXPECT_TRUE(skin.ReadIniString(QStringLiteral("V"), QStringLiteral("Text"), text));
  EXPECT_EQ(text, QStringLiteral("hello"));

  WriteSkin(QStringLiteral("NoIni"), QByteArrayLiteral("QWidget {}"), QByteArray());
  skin.SetSkinName(QStringLiteral("NoIni"));
  // A skin without an ini file can still be chosen; its reads just report false.
  EXPECT_FALSE(skin.ReadIniString(QStringLiteral("V"), QStringLiteral("Text"), text));
}

TEST_F(SkinTest, HueAndSaturationShiftTheSkin) {
  // The selectors #add and #bad would also pass as three-digit colours. They are here to prove
  // that only colours inside the braces are shifted, while object names stay as they are.
  WriteSkin(
      QStringLiteral("Shift"),
      QByteArrayLiteral("QPushButton#add { color: #ff0000; border-image: url(%SkinDir%Pic.png) 1 1 1 1; }\n"
                        "#bad, QLabel { background: #f00; }\n"),
      QByteArrayLiteral("[Skin]\r\nMainColor=#FF0000\r\n[Section.Box]\r\nPicture=Pic.png\r\nStates=1\r\n"));
  // One red picture serves both the url in the sheet and the section named Box, so both ways of
  // loading a picture are covered.
  test::SavePicture(Path(QStringLiteral("Skins/Shift/Pic.png")), test::Filled(4, 4, 0xFFFF0000u));
  TSkinObject skin;
  skin.SetSkinName(QStringLiteral("Shift"));
  const QString plain = skin.Manager()->StyleSheet();
  EXPECT_TRUE(plain.contains(Path(QStringLiteral("Skins/Shift/Pic.png")))) << plain.toStdString();

  int applied = 0;
  QObject::connect(skin.Manager(), &TSkinManager::SkinApplied, [&] { ++applied; });
  // Between BeginUpdate and EndUpdate the two changes are only collected; the skin is applied once
  // at the end, not once for each setter.
  skin.BeginUpdate();
  skin.SetHueOffset(120);
  skin.SetSaturation(-50);
  EXPECT_EQ(applied, 0);
  skin.EndUpdate();
  EXPECT_EQ(applied, 1);
  EXPECT_EQ(skin.HueOffset(), 120);
  EXPECT_EQ(skin.Saturation(), -50);

  // Red turned by 120 degrees is green; half the saturation.
  const QColor main = skin.Manager()->MainColor();
  EXPECT_EQ(main.hsvHue(), 120);
  // The tolerance is needed because colour channels of 8 bits cannot hold one half exactly:
  // 128/255 is about 0.502.
  EXPECT_NEAR(main.hsvSaturationF(), 0.5, 0.01);
  const QString shifted = skin.Manager()->StyleSheet();
  EXPECT_TRUE(shifted.contains(QStringLiteral("QPushButton#add"))) << shifted.toStdString();
  EXPECT_TRUE(shifted.contains(QStringLiteral("#bad, QLabel")));
  EXPECT_FALSE(shifted.contains(QStringLiteral("#ff0000")));
  // The button's colour and MainColor were the same red, so after the shift the sheet must contain
  // the new main colour.
  EXPECT_TRUE(shifted.contains(main.name()));
  // The picture the sheet names is a shifted copy outside the skin folder.
  const QRegularExpressionMatch url =
      QRegularExpression(QStringLiteral("url\\(\"([^\"]+)\"\\)")).match(shifted);
  ASSERT_TRUE(url.hasMatch());
  // The skin's own files must stay unchanged, so the recoloured picture has to be stored
  // elsewhere.
  EXPECT_FALSE(url.captured(1).startsWith(m_dir.path()));
  QImage copy(url.captured(1));
  ASSERT_FALSE(copy.isNull());
  EXPECT_EQ(QColor(copy.pixel(1, 1)).hsvHue(), 120);
  // Section pictures shift too.
  QImage section(6, 6, QImage::Format_ARGB32);
  // White is passed as the background, so a green hue at the centre can come only from the
  // section's picture.
  skin.PaintSection(section, QStringLiteral("Box"), 0xFFFFFFFFu, false);
  EXPECT_EQ(QColor(section.pixel(3, 3)).hsvHue(), 120);
}

TEST_F(SkinTest, SectionsPaintTheirNormalAndHotFrames) {
  // The section is asked for in upper and in lower case, and both calls must find the same one.
  // Pixel (0, 10) lies on the left edge at half height, where only the frame's colour shows, and
  // (20, 10) lies in the middle of the field.
  TSkinObject skin;
  QImage normal(40, 20, QImage::Format_ARGB32);
  skin.PaintSection(normal, QStringLiteral("ALPHAEDIT"), 0xFF00FF00u, false);
  QImage hot(40, 20, QImage::Format_ARGB32);
  skin.PaintSection(hot, QStringLiteral("alphaedit"), 0xFF00FF00u, true);
  EXPECT_EQ(normal.pixel(0, 10), kDefaultLine);
  EXPECT_EQ(hot.pixel(0, 10), kDefaultMain);
  EXPECT_EQ(normal.pixel(20, 10), 0xFFFFFFFFu);
  EXPECT_EQ(normal.pixel(0, 0), 0xFF00FF00u);  // the rounded corner shows the background

  for (const char* name : {"ALPHAEDIT", "ConfDataOpTabButton", "ConfDataOpTabButtonClose"}) {
    EXPECT_TRUE(skin.Manager()->HasSection(QLatin1String(name))) << name;
  }
  QImage unknown(10, 10, QImage::Format_ARGB32);
  // An unknown section is still painted, with a frame in the main colour and the given background
  // inside, so a control stays visible under a skin that lacks its section.
  skin.PaintSection(unknown, QStringLiteral("NoSuchSection"), 0xFF00FF00u, false);
  EXPECT_EQ(unknown.pixel(0, 5), kDefaultMain);
  EXPECT_EQ(unknown.pixel(5, 5), 0xFF00FF00u);
}

// ---- status menu ----

class FakeStatusSource : public IUserStatusSource {
 public:
  bool HasCurrentUser() const override { return loggedIn; }
  std::vector<TStatusMenuEntry> StatusEntries() const override { return entries; }
  TUserStatusEnum CurrentStatus() const override { return status; }
  QString CurrentStatusDesc() const override { return desc; }
  bool IsOnline() const override { return online; }
  // The %s takes the caption of the entry in force: Away: lunch becomes Away: lunch (current).
  QString CurrentFmt() const override { return QStringLiteral("%s (current)"); }
  // Both kinds of call go into one list, so the test can check their order as well.
  void RememberQuietNotice() override { calls.append(QStringLiteral("quiet")); }
  void ChangeMyStatus(TUserStatusEnum s, const QString& d) override {
    calls.append(QStringLiteral("change %1 %2").arg(static_cast<int>(s)).arg(d));
  }

  // Starts logged out and offline; the tests switch these on one after the other.
  bool loggedIn = false;
  bool online = false;
  TUserStatusEnum status = usAway;
  QString desc = QStringLiteral("lunch");
  // Two entries share the status usAway and differ only in their description, so finding the
  // current one takes both values.
  std::vector<TStatusMenuEntry> entries = {{usOnline, QString(), QStringLiteral("Online")},
                                           {usAway, QString(), QStringLiteral("Away")},
                                           {usAway, QStringLiteral("lunch"), QStringLiteral("Away: lunch")},
                                           {usQuiet, QString(), QStringLiteral("Do not disturb")}};
  QStringList calls;
};

// A separator has an empty text, so comparing the captions would also reveal one that is not
// expected.
QStringList Captions(const QMenu& menu) {
  QStringList captions;
  for (QAction* action : menu.actions()) captions.append(action->text());
  return captions;
}

TEST_F(SkinTest, StatusMenuFollowsTheUserAndTheConnection) {
  TSkinObject skin;
  FakeStatusSource source;
  services->StatusSource = &source;
  QMenu menu;
  // Stands for an entry the menu already had; it must survive each refill and stay below the
  // status entries.
  menu.addAction(QStringLiteral("Exit"));

  // With nobody logged in, the menu is left as it was.
  skin.FillStatusMenu(&menu);
  EXPECT_EQ(Captions(menu), QStringList{QStringLiteral("Exit")});

  source.loggedIn = true;
  skin.FillStatusMenu(&menu);
  skin.FillStatusMenu(&menu);  // a refill replaces, never adds
  const QStringList expected = {QStringLiteral("Online"), QStringLiteral("Away"),
                                QStringLiteral("Away: lunch (current)"), QStringLiteral("Do not disturb"),
                                QStringLiteral("Exit")};
  EXPECT_EQ(Captions(menu), expected);
  // Offline, the four entries are listed with their icons but cannot be chosen.
  for (int i = 0; i < 4; ++i) {
    EXPECT_FALSE(menu.actions().at(i)->isEnabled());
    EXPECT_FALSE(menu.actions().at(i)->icon().isNull());
    // The check mark on the entry in force only.
    EXPECT_EQ(menu.actions().at(i)->isChecked(), i == 2) << i;
  }

  source.online = true;
  skin.FillStatusMenu(&menu);
  ASSERT_EQ(menu.actions().size(), 5);
  EXPECT_TRUE(menu.actions().at(3)->isEnabled());
  // Choosing do not disturb records the quiet notice first and changes the status after it; the
  // other entry changes the status only. Both pass an empty description, hence the space at the
  // end of the expected texts.
  menu.actions().at(3)->trigger();
  menu.actions().at(0)->trigger();
  EXPECT_EQ(source.calls,
            (QStringList{QStringLiteral("quiet"), QStringLiteral("change 4 "), QStringLiteral("change 1 ")}));
}

// ---- message boxes ----

TEST_F(SkinTest, MessageBoxesSkinStandardDialogsOnlyWhileOpen) {
  TSkinObject skin;
  int boxes = 0;
  bool skinnedInside = false;
  QString captionSeen;
  // The flag is read while the box is being run, the only time it should be on; the checks after
  // each call expect it to be off again.
  AnswerBoxes(QMessageBox::No, [&](QMessageBox& box) {
    ++boxes;
    skinnedInside = skin.Manager()->SkinStandardDialogs();
    captionSeen = box.windowTitle();
  });
  // This name is the caption of a box that is given no title of its own, as the next call shows;
  // Confirm then passes one that replaces it.
  QGuiApplication::setApplicationDisplayName(QStringLiteral("Palvo"));
  skin.ShowInfo(nullptr, QStringLiteral("text"));
  EXPECT_EQ(boxes, 1);
  EXPECT_TRUE(skinnedInside);
  EXPECT_EQ(captionSeen, QStringLiteral("Palvo"));
  EXPECT_FALSE(skin.Manager()->SkinStandardDialogs());
  EXPECT_FALSE(skin.Confirm(nullptr, QStringLiteral("sure?"), QStringLiteral("Question")));
  EXPECT_EQ(captionSeen, QStringLiteral("Question"));

  // A failing box still turns dialog skinning off.
  services->RunDialog = [](QDialog&) -> int { throw EQuarvError(QStringLiteral("box failed")); };
  EXPECT_THROW(skin.ShowError(nullptr, QStringLiteral("text")), EQuarvError);
  EXPECT_FALSE(skin.Manager()->SkinStandardDialogs());

  // The performance-test mode shows nothing and answers Yes.
  services->IsPerformanceTest = [] { return true; };
  // RunDialog still throws at this point, so getting through both calls also proves that no dialog
  // was run.
  EXPECT_TRUE(skin.Confirm(nullptr, QStringLiteral("sure?")));
  EXPECT_NO_THROW(skin.ShowInfo(nullptr, QStringLiteral("text")));
}

TEST_F(SkinTest, TheQuestionBoxHasNoCloseButton) {
  TSkinObject skin;
  Qt::WindowFlags questionFlags;
  Qt::WindowFlags infoFlags;
  // Tells the shared callback which variable to fill; it is moved on before the second box.
  Qt::WindowFlags* target = &questionFlags;
  AnswerBoxes(QMessageBox::Yes, [&](QMessageBox& box) {
    box.show();
    *target = box.windowFlags();
  });
  EXPECT_TRUE(skin.Confirm(nullptr, QStringLiteral("sure?")));
  target = &infoFlags;
  skin.ShowInfo(nullptr, QStringLiteral("note"));
  EXPECT_FALSE(questionFlags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_TRUE(questionFlags.testFlag(Qt::WindowTitleHint));
  // Without the customize hint the information box keeps the usual title bar with its buttons.
  EXPECT_FALSE(infoFlags.testFlag(Qt::CustomizeWindowHint));
}

// ---- icons ----

TEST_F(SkinTest, AnAppliedSkinColoursTheIconsAndTheMessageBoxIcons) {
  // A plain green picture takes the place of the question icon, so the pixel check below can tell
  // it from the one the style would draw.
  test::WriteFile(Path(QStringLiteral("Images/Icons/22/dialog-question.svg")),
                  QByteArrayLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 22 22\">"
                                    "<rect width=\"22\" height=\"22\" fill=\"#00ff00\"/></svg>"));
  WriteSkin(QStringLiteral("Icons"), QByteArrayLiteral("QWidget { color: #000000; }"),
            QByteArrayLiteral("[Skin]\r\nMainColor=#0000FF\r\nIconColor=#FF0000\r\n"));
  // The manager is used directly, without a TSkinObject. Making it active is what passes the
  // skin's colours on to the shared icon set.
  TSkinManager manager;
  manager.SetSkinDirectory(TSkinObject::GetSkinDir(QStringLiteral("Icons")));
  manager.SetActive(true);
  const TIconColors colors = TIconSet::Colors();
  EXPECT_EQ(colors.text, QColor(0xFF, 0, 0));
  // QColor::rgb always reports full opacity, so this compares only the colour taken from
  // MainColor; the transparency is compared in the next check.
  EXPECT_EQ(colors.hoverBack.rgb(), 0xFF0000FFu);
  EXPECT_LT(colors.hoverBack.alpha(), colors.downBack.alpha()) << "hover lighter than down";
  // A skin without an icon colour keeps the set's own.
  WriteSkin(QStringLiteral("Plain"), QByteArrayLiteral("QWidget { color: #000000; }"),
            QByteArrayLiteral("[Skin]\r\n"));
  // This manager is never made active, so its colours are asked for directly and the shared set
  // keeps those of the Icons skin.
  TSkinManager plain;
  plain.SetSkinDirectory(TSkinObject::GetSkinDir(QStringLiteral("Plain")));
  EXPECT_EQ(plain.IconColors(), TIconSet::DefaultColors());

  // Message boxes and file dialogs show the set's pictures; other standard
  // icons stay the style's.
  const QImage question =
      QApplication::style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32).toImage();
  // The centre of the 32 pixel icon is still pure green, so the picture's own fill is kept
  // although the icon colour is red.
  EXPECT_EQ(question.pixel(16, 16), 0xFF00FF00u);
  // An empty name means that the icon is not taken from the set and is left to the underlying
  // style.
  const struct {
    QStyle::StandardPixmap icon;
    const char* name;
  } cases[] = {{QStyle::SP_MessageBoxQuestion, "dialog-question"},
               {QStyle::SP_MessageBoxInformation, "dialog-information"},
               {QStyle::SP_MessageBoxWarning, "dialog-warning"},
               {QStyle::SP_MessageBoxCritical, "dialog-error"},
               {QStyle::SP_FileDialogToParent, "go-up"},
               {QStyle::SP_FileDialogNewFolder, "folder-new"},
               {QStyle::SP_FileDialogDetailedView, "view-list-details"},
               {QStyle::SP_DirIcon, "folder"},
               {QStyle::SP_FileIcon, "text-x-generic"},
               {QStyle::SP_TitleBarMenuButton, ""}};
  for (const auto& c : cases) EXPECT_EQ(TIconStyle::IconName(c.icon), QLatin1String(c.name)) << c.name;
  // The colours are shared by the whole process, so the defaults are put back for later tests.
  TIconSet::SetColors(TIconSet::DefaultColors());
}

// ---- controls ----

TEST_F(SkinTest, PaintBoxIsHotWhileTheMouseIsOverIt) {
  // Setting the name already in force does nothing, and the shared skin object may already be on
  // Default. The detour through Login makes sure that Default is really applied again.
  SkinObject().SetSkinName(QStringLiteral("Login"));
  SkinObject().SetSkinName(QStringLiteral("Default"));
  TEditPaintBox box;
  box.resize(60, 24);
  box.show();
  EXPECT_EQ(box.SkinSection(), QStringLiteral("ALPHAEDIT"));
  EXPECT_EQ(box.grab().toImage().pixel(0, 12), kDefaultLine);

  // The events are sent straight to the box and handled before sendEvent returns, so the test does
  // not depend on where the real pointer is.
  QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), box.mapToGlobal(QPointF(10, 10)));
  QCoreApplication::sendEvent(&box, &enter);
  EXPECT_TRUE(box.IsHot());
  EXPECT_EQ(box.grab().toImage().pixel(0, 12), kDefaultMain);

  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&box, &leave);
  EXPECT_FALSE(box.IsHot());
  EXPECT_EQ(box.grab().toImage().pixel(0, 12), kDefaultLine);
}

TEST_F(SkinTest, PopupMenusUseTheMenuPictures) {
  TSkinPopupMenu menu;
  // The addresses are compared, so the menu has to use the shared list itself and not a copy.
  EXPECT_EQ(menu.Images(), &IconsForm().pilMenus18X18);
  menu.addAction(QStringLiteral("One"));
  menu.Popup(10, 10);
  EXPECT_TRUE(menu.isVisible());
  menu.hide();
}

// Works on the source data without the fixture's copies, so it sets the data folder itself and
// resets it at the end.
TEST(ShippedSkins, DefaultLoginAndDarkAreCompleteSkins) {
  test::EnsureApp();
  paths::SetShippedDataDir(test::SourceDataDir());
  for (const QString& name : {QStringLiteral("Default"), QStringLiteral("Login"), QStringLiteral("Dark")}) {
    SCOPED_TRACE(name.toStdString());
    ASSERT_TRUE(TSkinObject::IsSkinFolder(name));
    const QString dir = TSkinObject::GetSkinDir(name);
    EXPECT_TRUE(QFileInfo(dir + QStringLiteral("Skin.png")).isFile());
    TSkinManager manager;
    manager.SetSkinDirectory(dir);
    ASSERT_TRUE(manager.IsLoaded());
    for (const char* section : {"ALPHAEDIT", "ConfDataOpTabButton", "ConfDataOpTabButtonClose"}) {
      EXPECT_TRUE(manager.HasSection(QLatin1String(section))) << section;
    }
    EXPECT_TRUE(manager.Ini().ValueExists(QStringLiteral("ConfDataOpFrame"), QStringLiteral("Tab.BgColor")));
    // A shipped skin has to bring its own icon colour; one that lacks it would fall back to the
    // set's defaults and fail here.
    EXPECT_NE(manager.IconColors().text, TIconSet::DefaultColors().text) << "icons in the skin's colour";
    for (const char* picture : {"FrozenGroupBg.png", "GroupBk.png", "ConfUserListBg.png"}) {
      EXPECT_FALSE(QImage(dir + QLatin1String(picture)).isNull()) << picture;
    }
    // Every picture the style sheet names exists.
    QRegularExpressionMatchIterator it =
        QRegularExpression(QStringLiteral("url\\(\"([^\"]+)\"\\)")).globalMatch(manager.StyleSheet());
    int urls = 0;
    while (it.hasNext()) {
      EXPECT_TRUE(QFileInfo(it.next().captured(1)).isFile());
      ++urls;
    }
    // Guards the loop above, which would pass without checking a single file if the pattern
    // matched nothing.
    EXPECT_GT(urls, 0);
    // Qt drops a whole style sheet it cannot parse, with only a warning.
    static QStringList warnings;
    warnings.clear();
    // A Qt message handler is a plain function pointer, so the lambda cannot capture anything and
    // the list has to be static.
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { warnings << text; });
    {
      // Polishing makes Qt parse the sheet now. The probe lives in its own block, so it is gone
      // before the previous handler comes back.
      QWidget probe;
      probe.setStyleSheet(manager.StyleSheet());
      probe.ensurePolished();
    }
    qInstallMessageHandler(previous);
    // Only messages about parsing count; other warnings caught meanwhile do not fail the test.
    EXPECT_TRUE(warnings.filter(QStringLiteral("Could not parse")).isEmpty())
        << warnings.join(u'\n').toStdString();
  }
  // The expected order is alphabetical, and Login is missing although it is complete.
  EXPECT_EQ(TSkinObject::GetChoosableSkinNames(),
            (QStringList{QStringLiteral("Dark"), QStringLiteral("Default")}));
  // Every standard icon the application style takes from the set is shipped.
  for (int icon = 0; icon <= static_cast<int>(QStyle::SP_LineEditClearButton); ++icon) {
    // Walks through the enumeration by number; an empty name marks an icon the set does not
    // provide, so no file is asked for.
    const QString name = TIconStyle::IconName(static_cast<QStyle::StandardPixmap>(icon));
    if (!name.isEmpty()) EXPECT_FALSE(TIconSet::IconFile(name, 22).isEmpty()) << name.toStdString();
  }
  paths::SetShippedDataDir(QString());
}

}  // namespace
}  // namespace quarv
