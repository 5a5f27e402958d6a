// The avatar dialog offscreen against the real application object and
// facade of the application core's test folder (Babbro records every
// request): the crop control's arithmetic as tables and with the mouse, the
// system and custom pages, what OK sends, the camera photo on the
// test-pattern view, translation and screenshots.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "AppCoreTest.h"
#include "GuiWindowCheck.h"
#include "hubrix/MessageIds.h"
#include "quarv/AvatarCutter.h"
#include "quarv/FormOpeners.h"
#include "quarv/IMWindows.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoUtils.h"
#include "quarv/SelCustomAvatarFram.h"
#include "quarv/SelSystemAvatarFram.h"
#include "quarv/SkinObject.h"
#include "quarv/TestPatternView.h"
#include "quarv/User.h"
#include "quarv/UserChangeAvatarFrm.h"
#include "quarv/UserVideoAvatarFrm.h"
#include "quarv/VideoMsgs.h"

namespace quarv::appcoretest {
namespace avatartest {

constexpr int64_t kMyId = 7001;

// Recorded requests carry numeric ids, so tests look them up by catalogue name and compare against
// line.id instead of repeating numbers.
int Id(const char* name) { return hubrix::catalogue::IdOf(name); }

// A picture whose pixel (x, y) is (x, y, 0): a cut tells where it came from.
QImage Gradient(int width, int height) {
  // The image starts with undefined pixels, which is fine because the loops below write each one.
  // The modulo keeps both channels within 0 to 255, so positions are unique only up to 256 pixels
  // a side; the 200 x 100 picture used for the cuts stays below that.
  QImage image(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(x % 256, y % 256, 0));
  return image;
}

// ---- the crop control ----

// The Part's example: a 200 x 100 picture in a 400 x 300 control.
class AvatarCutterTest : public ::testing::Test {
 protected:
  // Runs before the first fixture object is built. The cutter is a widget and a member, so the
  // application object has to exist by then.
  static void SetUpTestSuite() { guicore::EnsureApp(); }
  void SetUp() override {
    // The control gets its size first, because the picture rectangle and the frame are computed
    // from it.
    cutter.resize(400, 300);
    cutter.Picture().LoadFromGPImage(Gradient(200, 100));
    // Connected before ResetCrop(), so the cut made by the reset is counted too. A test that
    // counts only its own cuts has to set the counter back to 0.
    QObject::connect(&cutter, &TAvatarCutter::Change, [this] { ++cuts; });
    cutter.ResetCrop();
  }
  TAvatarCutter cutter;
  int cuts = 0;
};

TEST_F(AvatarCutterTest, ResetCentresNineTenthsAndCutsAtThePicturesResolution) {
  // The scale is the smaller of 400/200 and 300/100, so 2: the picture fills the width at 400 x
  // 200 and leaves (300 - 200) / 2 = 50 above and below.
  EXPECT_EQ(cutter.PictureRect(), QRect(0, 50, 400, 200));
  // Nine tenths of the shorter side, 200, gives 180. Centred, that is x = (400 - 180) / 2 = 110
  // and y = 50 + (200 - 180) / 2 = 60.
  EXPECT_EQ(cutter.CropRect(), QRect(110, 60, 180, 180));
  EXPECT_EQ(cuts, 1);
  const QImage& cut = cutter.Cut().GetGPImage();
  // The cut is taken from the unscaled picture: 180 / 2 = 90 pixels a side. Its first pixel comes
  // from x = 110 / 2 = 55 and y = (60 - 50) / 2 = 5, its last from 55 + 89 = 144 and 5 + 89 = 94,
  // which the gradient's colours then prove.
  ASSERT_EQ(cut.size(), QSize(90, 90));
  EXPECT_EQ(cut.pixel(0, 0), qRgb(55, 5, 0));
  EXPECT_EQ(cut.pixel(89, 89), qRgb(144, 94, 0));
}

TEST_F(AvatarCutterTest, HitTestTakesLeftAndTopEdgesInAndRightAndBottomOut) {
  struct Case {
    QPoint point;
    int part;
  };
  // The frame covers x 110 to 289 and y 60 to 239. Handles are 6 pixel squares around the corners
  // and edge centres and win over the inside: the top left one covers 107 to 112, so (112, 62)
  // still hits it and (113, 63) does not. Away from a handle, x = 289 is the last column inside
  // and 290 is already outside.
  const Case cases[] = {
      {{107, 57}, TAvatarCutter::kHandleTopLeft},
      {{112, 62}, TAvatarCutter::kHandleTopLeft},
      {{113, 63}, TAvatarCutter::kInside},
      {{200, 60}, TAvatarCutter::kHandleTop},
      {{288, 58}, TAvatarCutter::kHandleTopRight},
      {{290, 150}, TAvatarCutter::kHandleRight},
      {{292, 242}, TAvatarCutter::kHandleBottomRight},
      {{200, 240}, TAvatarCutter::kHandleBottom},
      {{108, 241}, TAvatarCutter::kHandleBottomLeft},
      {{108, 150}, TAvatarCutter::kHandleLeft},
      {{289, 100}, TAvatarCutter::kInside},
      {{290, 100}, TAvatarCutter::kOutside},
      {{50, 100}, TAvatarCutter::kOutside},
  };
  for (const Case& c : cases) EXPECT_EQ(cutter.HitTest(c.point), c.part) << c.point.x() << "," << c.point.y();
}

// Every part dragged past the picture's edge and below the smallest side,
// from the frame (110, 60, 180, 180) in the picture rectangle (0, 50, 400, 200).
TEST(AvatarCutterDrag, EveryPartStaysInsideThePictureAndAtLeastEightPixels) {
  // The picture ends at x = 400 and y = 250, the frame at x = 290 and y = 240. The expected values
  // below follow from the room between these edges.
  const QRect picture(0, 50, 400, 200);
  const QRect frame(110, 60, 180, 180);
  struct Case {
    int part;
    int dx, dy;
    QRect expected;
  };
  // Top left by -500: the fixed corner (290, 240) has 290 pixels to its left but 190 above, so the
  // side becomes 190 and the origin (100, 50). By +500 the side stops at 8, giving (282, 232).
  // Right edge by +500: 290 pixels are free to the right, but the centre line y = 150 has 100
  // above and below, so the side stops at 200. Inside by +500: x ends at 400 - 180 = 220 and y at
  // 250 - 180 = 70.
  const Case cases[] = {
      // Corners keep the opposite corner.
      {TAvatarCutter::kHandleTopLeft, -500, -500, {100, 50, 190, 190}},
      {TAvatarCutter::kHandleTopLeft, 500, 500, {282, 232, 8, 8}},
      {TAvatarCutter::kHandleTopRight, 500, -500, {110, 50, 190, 190}},
      {TAvatarCutter::kHandleTopRight, -500, 500, {110, 232, 8, 8}},
      {TAvatarCutter::kHandleBottomRight, 500, 500, {110, 60, 190, 190}},
      {TAvatarCutter::kHandleBottomRight, -500, -500, {110, 60, 8, 8}},
      {TAvatarCutter::kHandleBottomLeft, -500, 500, {100, 60, 190, 190}},
      {TAvatarCutter::kHandleBottomLeft, 500, -500, {282, 60, 8, 8}},
      // Edges keep the opposite edge and the centre line (x 200, y 150).
      {TAvatarCutter::kHandleTop, 0, -500, {105, 50, 190, 190}},
      {TAvatarCutter::kHandleTop, 0, 500, {196, 232, 8, 8}},
      {TAvatarCutter::kHandleBottom, 0, 500, {105, 60, 190, 190}},
      {TAvatarCutter::kHandleBottom, 0, -500, {196, 60, 8, 8}},
      {TAvatarCutter::kHandleRight, 500, 0, {110, 50, 200, 200}},
      {TAvatarCutter::kHandleRight, -500, 0, {110, 146, 8, 8}},
      {TAvatarCutter::kHandleLeft, -500, 0, {90, 50, 200, 200}},
      {TAvatarCutter::kHandleLeft, 500, 0, {282, 146, 8, 8}},
      // The inside moves, clamped.
      {TAvatarCutter::kInside, 500, 500, {220, 70, 180, 180}},
      {TAvatarCutter::kInside, -500, -500, {0, 50, 180, 180}},
      {TAvatarCutter::kInside, 10, -4, {120, 56, 180, 180}},
      // A press outside moves nothing.
      {TAvatarCutter::kOutside, 30, 30, frame},
  };
  for (const Case& c : cases) {
    const QRect dragged = TAvatarCutter::DraggedFrame(c.part, frame, picture, c.dx, c.dy);
    EXPECT_EQ(dragged, c.expected) << "part " << c.part << " by " << c.dx << "," << c.dy;
    // The rules are checked apart from the table, so a row edited together with the arithmetic
    // still has to give a square, inside the picture and no smaller than kMinSide.
    EXPECT_TRUE(picture.contains(dragged)) << "part " << c.part;
    EXPECT_EQ(dragged.width(), dragged.height());
    EXPECT_GE(dragged.width(), TAvatarCutter::kMinSide);
  }
  // An edge handle near the picture's side: the square shrinks to keep its
  // centre line (x 30) rather than leave the picture.
  EXPECT_EQ(TAvatarCutter::DraggedFrame(TAvatarCutter::kHandleTop, QRect(10, 100, 40, 40), picture, 0, -50),
            QRect(0, 80, 60, 60));
  // Here two limits meet: the centre line y = 220 has 30 pixels down to the picture's end at 250,
  // and the left edge 340 has 60 up to 400. Both allow a side of 60, and y becomes 220 - 30 = 190.
  EXPECT_EQ(
      TAvatarCutter::DraggedFrame(TAvatarCutter::kHandleRight, QRect(340, 200, 40, 40), picture, 500, 0),
      QRect(340, 190, 60, 60));
}

TEST_F(AvatarCutterTest, TheLeftButtonDragsAndCutsOnReleaseOthersAndOutsideDoNothing) {
  cutter.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&cutter));
  // Drops the cut that ResetCrop() made in SetUp(), so the counts below belong to the mouse alone.
  cuts = 0;
  // The right button never drags.
  QTest::mousePress(&cutter, Qt::RightButton, {}, QPoint(290, 240));
  QTest::mouseMove(&cutter, QPoint(250, 200));
  QTest::mouseRelease(&cutter, Qt::RightButton, {}, QPoint(250, 200));
  EXPECT_EQ(cutter.CropRect(), QRect(110, 60, 180, 180));
  // A press outside the frame drags nothing and cuts nothing.
  QTest::mousePress(&cutter, Qt::LeftButton, {}, QPoint(20, 60));
  // The pointer ends at (120, 160), inside the frame, and still nothing moves: the part is settled
  // at the press, not by where the pointer goes later.
  QTest::mouseMove(&cutter, QPoint(120, 160));
  QTest::mouseRelease(&cutter, Qt::LeftButton, {}, QPoint(120, 160));
  EXPECT_EQ(cutter.CropRect(), QRect(110, 60, 180, 180));
  EXPECT_EQ(cuts, 0);
  // The bottom-right handle: the frame follows while dragging, the cut comes on release.
  QTest::mousePress(&cutter, Qt::LeftButton, {}, QPoint(290, 240));
  QTest::mouseMove(&cutter, QPoint(310, 210));
  // The pointer moved by (20, -30), which would make the frame 200 wide and 150 high. The smaller
  // side wins to keep it square, and the top left corner stays.
  EXPECT_EQ(cutter.CropRect(), QRect(110, 60, 150, 150));
  EXPECT_EQ(cuts, 0);
  QTest::mouseRelease(&cutter, Qt::LeftButton, {}, QPoint(310, 210));
  EXPECT_EQ(cuts, 1);
  // At the scale of 2, the 150 pixel frame covers 75 pixels of the picture.
  EXPECT_EQ(cutter.Cut().GetGPImage().size(), QSize(75, 75));
  // The cursor tells the part under the pointer.
  QTest::mouseMove(&cutter, QPoint(200, 150));
  EXPECT_EQ(cutter.cursor().shape(), Qt::SizeAllCursor);
  // The frame is now 150 high, so the left handle has moved up from y = 150 to 60 + 75 = 135. The
  // pointer has to aim at the new centre.
  QTest::mouseMove(&cutter, QPoint(108, 135));
  EXPECT_EQ(cutter.cursor().shape(), Qt::SizeHorCursor);
}

// ---- the dialog ----

class AvatarDialogTest : public AppCoreTest {
 protected:
  // SetUpTestSuite() calls this ahead of the first test, so the recorder is in place before
  // AppCoreTest::SetUp() runs. AvatarRequests() reads from the same log.
  static testrec::RecorderLog& Recorder() { return guicore::RecorderOnce("Babbro", guicore::RequestIds()); }
  static void SetUpTestSuite() { Recorder(); }

  // The order matters: the base class provides m_services and m_app, the hooks go in before a
  // window can open, and the login comes last, on top of the finished setup.
  void SetUp() override {
    AppCoreTest::SetUp();
    m_services->ManualClock = &m_clock;
    // Takes the place of running a dialog, so no test blocks on a message box. The result is
    // Accepted even when No was clicked; code that asks a question gets its answer from the button
    // clicked in the box.
    m_services->RunDialog = [this](QDialog& dialog) {
      // A test's own handler takes over completely: while it is set, no box text is recorded and
      // no button is clicked here.
      if (answerDialog) return answerDialog(dialog);
      if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
        boxes << box->text();
        // A question gets the answer; a plain box its only button.
        QAbstractButton* button = box->button(QMessageBox::StandardButton(confirmAnswer));
        // button() returns null when the box lacks the wanted standard button. A box with just OK,
        // asked for Yes, thus falls back to its first button.
        if (button == nullptr && !box->buttons().isEmpty()) button = box->buttons().first();
        if (button != nullptr) button->click();
      }
      return static_cast<int>(QDialog::Accepted);
    };
    // Provided before RegisterAvatarWindows(), because Open() later calls ShowAvatarDialog on this
    // same shared object.
    m_services->Provide<TFormOpeners>(m_openers);
    RegisterAvatarWindows(*m_services);
    // The skin is state that outlasts a test, so each one starts from the default skin whatever
    // the previous one selected.
    SkinObject().SetSkinName(TSkinObject::DefaultSkinName());
    LogIn(kMyId, 1700000000, 1, QStringLiteral("db1"));
  }
  void TearDown() override {
    // Removes dialogs that a test left open, for instance after a failed assertion or the offline
    // case, before the base class takes down what they work with. topLevelWidgets() returns a list
    // of its own, so deleting while looping over it is fine.
    for (QWidget* window : QApplication::topLevelWidgets())
      if (qobject_cast<TUserChangeAvatarForm*>(window) != nullptr) delete window;
    // Dialogs closed through OK may still be waiting for their deferred deletion. Outside an event
    // loop processEvents() leaves such events queued, so they are sent here by type.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AppCoreTest::TearDown();
  }

  TUser* Me() { return m_app->Me(); }

  // The opener hands back no window, so the form is looked up by its type. The result is null when
  // none opened, which callers have to check before using it.
  TUserChangeAvatarForm* Open() {
    m_openers->ShowAvatarDialog(nullptr);
    auto* form = TQuarvVclfn::FindForm<TUserChangeAvatarForm>();
    if (form != nullptr) {
      EXPECT_TRUE(QTest::qWaitForWindowExposed(form));
    }
    return form;
  }

  // The avatar requests made during the action, as "<request> <name or PNG size>".
  std::vector<testrec::Line> AvatarRequests(const std::function<void()>& action) {
    // Other requests recorded during the action are left out, so an empty result means that no
    // avatar went out, not that nothing was sent. The order of sending is kept.
    std::vector<testrec::Line> made;
    for (testrec::Line& line : RequestsDuring(Recorder(), action))
      if (line.id == Id("ImChangeSystemAvatar") || line.id == Id("ImChangeCustomAvatar"))
        made.push_back(line);
    return made;
  }

  // "<format> <width> <height>" of the bytes as ImageMagick reads them.
  static std::string Identify(const std::string& bytes) {
    QTemporaryDir folder;
    // The neutral extension makes ImageMagick judge the format by the content, so bytes in another
    // format could not pass as PNG because of the file's name.
    const QString file = folder.filePath(QStringLiteral("avatar.bin"));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly)) return "<cannot write>";
    out.write(bytes.data(), static_cast<qint64>(bytes.size()));
    // Closing writes out the buffered bytes; the other process would otherwise read a short or
    // empty file.
    out.close();
    QProcess identify;
    identify.start(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m %w %h"), file});
    // Also false when the program could not be started. The texts returned on failure never equal
    // an expected format line, so the comparison in the test fails and shows the reason.
    if (!identify.waitForFinished(60000)) return "<identify did not finish>";
    return QString::fromUtf8(identify.readAllStandardOutput()).trimmed().toStdString();
  }

  // The window's screenshot in English with the Default skin, its texts
  // back in the language in force afterwards.
  static void Screenshot(TBaseForm* window, const QString& name) {
    // The string tables are reset first, so the texts are fetched again in the language now in
    // force. The frames inside the window are translated separately from the window.
    const auto translate = [window] {
      ResetStringTables();
      window->Translate();
      for (TBaseFrame* frame : window->findChildren<TBaseFrame*>()) frame->Translate();
    };
    {
      // The inner block ends the English scope before the last translate(), which therefore puts
      // the former language back into the window. Tests can go on comparing captions after a
      // screenshot.
      palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
      translate();
      // Lets pending layout and paint events run, so the picture shows the new texts.
      QCoreApplication::processEvents();
      EXPECT_TRUE(palvotest::SaveWindowScreenshot(window, name));
    }
    translate();
  }

  // Plays the report of the camera list with the given XML and waits for it to be handled, so a
  // test needs no real device and can click the camera button right after.
  void InjectCameras(const std::string& xml) {
    InjectAndWait<TVideoEnumDeviceMsg>(hubrix::msg::kOnVideoEnumDevices,
                                       ParamXml().AddString(xml).AddInt(0).ToString());
  }

  TManualGuiClock m_clock;
  // Shared with the services, so a test can replace a single opener here and the windows under
  // test will call the replacement.
  std::shared_ptr<TFormOpeners> m_openers = std::make_shared<TFormOpeners>();
  QStringList boxes;
  int confirmAnswer = QMessageBox::Yes;
  // Empty by default, which leaves the answers to the standard handling in SetUp(). A test that
  // sets it should clear it again before it expects entries in boxes.
  std::function<int(QDialog&)> answerDialog;
};

TEST_F(AvatarDialogTest, OneDialogAndOkRightAfterOpeningSendsNothing) {
  TUserChangeAvatarForm* form = Open();
  ASSERT_NE(form, nullptr);
  // A second call while the dialog is open must not make another. The count below takes visible
  // windows only, since topLevelWidgets() also lists hidden ones.
  m_openers->ShowAvatarDialog(nullptr);
  int open = 0;
  for (QWidget* window : QApplication::topLevelWidgets())
    open += qobject_cast<TUserChangeAvatarForm*>(window) != nullptr && window->isVisible() ? 1 : 0;
  EXPECT_EQ(open, 1);
  EXPECT_EQ(form->Page(), TUserChangeAvatarForm::kPageCustom);
  EXPECT_FALSE(form->Changed());
  // The guarded pointer turns null when the form is destroyed. The form may go through a posted
  // event, so the check comes after SettlePosted().
  QPointer<TUserChangeAvatarForm> alive(form);
  EXPECT_TRUE(AvatarRequests([&] { form->btnOk->click(); }).empty());
  palvotest::SettlePosted();
  EXPECT_TRUE(alive.isNull());
}

// The page button and the grid with Tab and Space, then the grid with the
// mouse; Enter presses OK, which sends the file name.
TEST_F(AvatarDialogTest, SystemAvatarChosenWithKeysAndMouseSendsItsFileName) {
  TUserChangeAvatarForm* form = Open();
  ASSERT_NE(form, nullptr);
  form->btnCustomAvatar->setFocus();
  QTest::keyClick(form->btnCustomAvatar, Qt::Key_Tab);
  ASSERT_EQ(form->focusWidget(), form->btnSysAvatar);
  QTest::keyClick(form->btnSysAvatar, Qt::Key_Space);
  ASSERT_EQ(form->Page(), TUserChangeAvatarForm::kPageSystem);
  TSelSystemAvatarFrame* page = form->SystemFrame();
  QStringList names;
  for (int i = 0; i < page->Avatars().GetCount(); ++i)
    names << QFileInfo(page->Avatars().Avatar(i)->FileName).fileName();
  EXPECT_EQ(names, (QStringList{QStringLiteral("Blue.png"), QStringLiteral("Green.png"),
                                QStringLiteral("Orange.png"), QStringLiteral("Purple.png")}));
  const QList<QToolButton*>& buttons = page->AvatarButtons();
  ASSERT_EQ(buttons.size(), 4);
  EXPECT_TRUE(buttons[3]->isVisible());
  // The second button sits one step of 68 to the right of the first, which starts at the margin of
  // 8.
  EXPECT_EQ(buttons[1]->pos(), QPoint(8 + 68, 8));

  form->activateWindow();
  buttons[0]->setFocus();
  QTest::keyClick(buttons[0], Qt::Key_Tab);
  ASSERT_EQ(form->focusWidget(), buttons[1])
      << (form->focusWidget() ? form->focusWidget()->objectName().toStdString() : "none");
  QTest::keyClick(buttons[1], Qt::Key_Space);
  EXPECT_EQ(page->SelectedIndex(), 1);
  EXPECT_TRUE(form->Changed());
  QTest::mouseClick(buttons[2], Qt::LeftButton);
  EXPECT_EQ(page->SelectedIndex(), 2);
  EXPECT_TRUE(buttons[2]->isChecked());
  EXPECT_FALSE(buttons[1]->isChecked());
  EXPECT_EQ(form->Preview().GetGPImage().size(), QSize(116, 116));
  Screenshot(form, QStringLiteral("AvatarDialog-System"));

  // Without the avatars module the dialog says that the choice stays here
  // for now, and the choice is mine at once: every window hears of it.
  ASSERT_FALSE(m_app->Modules().HasAvatars);
  EXPECT_TRUE(form->lblAvatarService->isVisible());
  std::vector<TUserBaseInfoTypeSet> notes;
  QObject listener;
  m_app->Bus().AddListener<TUIIMUserBaseInfoChangedMsg>(&listener, [&](TUIIMUserBaseInfoChangedMsg& msg) {
    // Notes about other users are skipped. The final comparison then demands exactly one note
    // about me, naming the avatar and nothing else.
    if (msg.UserID == kMyId) notes.push_back(msg.InfoTypes);
  });
  const std::vector<testrec::Line> sent =
      AvatarRequests([&] { QTest::keyClick(buttons[2], Qt::Key_Return); });
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, Id("ImChangeSystemAvatar"));
  // Only the bare file name travels, while the local user keeps a full path, hence the fileName()
  // call two lines below.
  EXPECT_EQ(sent[0].Str(0), "Orange.png");
  EXPECT_EQ(Me()->AvatarType(), ateSystem);
  EXPECT_EQ(QFileInfo(Me()->AvatarFile()).fileName(), QStringLiteral("Orange.png"));
  EXPECT_EQ(notes, std::vector<TUserBaseInfoTypeSet>{TUserBaseInfoTypeSet{ubiAvatar}});
}

// With the avatars module the service's report brings the change: nothing
// is taken beforehand, nothing said.
TEST_F(AvatarDialogTest, WithTheAvatarsModuleOnlyTheRequestGoesOut) {
  // Set before Open(), because the notice label's visibility is checked as soon as the dialog is
  // there.
  TPalvoAppTestAccess::Modules(*m_app).HasAvatars = true;
  TUserChangeAvatarForm* form = Open();
  ASSERT_NE(form, nullptr);
  EXPECT_FALSE(form->lblAvatarService->isVisible());
  const QString before = Me()->AvatarFile();
  form->btnSysAvatar->click();
  QTest::mouseClick(form->SystemFrame()->AvatarButtons()[1], Qt::LeftButton);
  const std::vector<testrec::Line> sent = AvatarRequests([&] { form->btnOk->click(); });
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Str(0), "Green.png");
  EXPECT_EQ(Me()->AvatarFile(), before);
}

// The preview is what the custom page sends: a system avatar, then the
// custom page without a cut, goes out as a custom PNG of 116 x 116.
TEST_F(AvatarDialogTest, SystemAvatarThenCustomPageSendsThatPictureAsCustomPng) {
  TUserChangeAvatarForm* form = Open();
  ASSERT_NE(form, nullptr);
  form->btnSysAvatar->click();
  QTest::mouseClick(form->SystemFrame()->AvatarButtons()[0], Qt::LeftButton);
  form->btnCustomAvatar->click();
  ASSERT_EQ(form->Page(), TUserChangeAvatarForm::kPageCustom);
  const std::vector<testrec::Line> sent = AvatarRequests([&] { form->btnOk->click(); });
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, Id("ImChangeCustomAvatar"));
  EXPECT_EQ(sent[0].Str(1), ".png");
  const std::string png = sent[0].Str(0);
  EXPECT_EQ(Identify(png), "PNG 116 116");
  const QImage sentImage = QImage::fromData(QByteArray::fromStdString(png), "PNG");
  const QImage blue(QDir(qEnvironmentVariable("PALVO_BIN_DIR")).filePath(QStringLiteral("Avatars/Blue.png")));
  ASSERT_FALSE(blue.isNull());
  // PNG keeps colours exactly, so the middle pixel, 116 / 2 = 58, can be compared for equality.
  // The assertion above rules out that both sides are merely empty images.
  EXPECT_EQ(sentImage.pixelColor(58, 58), blue.pixelColor(58, 58));
}

TEST_F(AvatarDialogTest, CustomPictureIsCutAndSentAndAnUnreadableFileKeepsTheFormerOne) {
  QTemporaryDir folder;
  const QString good = folder.filePath(QStringLiteral("photo.jpg"));
  // JPEG changes pixel values even at quality 100, so this test compares sizes and frames, not
  // colours.
  ASSERT_TRUE(Gradient(200, 100).save(good, "JPG", 100));
  const QString bad = folder.filePath(QStringLiteral("broken.png"));
  {
    // The block closes the file, so its text is on disk before the page tries to read it. The name
    // says PNG, the content does not.
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
  }
  TUserChangeAvatarForm* form = Open();
  ASSERT_NE(form, nullptr);
  TSelCustomAvatarFrame* page = form->CustomFrame();
  EXPECT_FALSE(page->pnlTools->isVisible());
  // The picture dialog's first file is loaded.
  answerDialog = [&](QDialog& dialog) {
    auto* files = qobject_cast<QFileDialog*>(&dialog);
    if (files == nullptr) return static_cast<int>(QDialog::Rejected);
    files->selectFile(good);
    return static_cast<int>(QDialog::Accepted);
  };
  page->btnOpenPicFile->click();
  // Back to the standard answers: the message box about the unreadable file below has to be
  // recorded in boxes.
  answerDialog = nullptr;
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(page->pnlTools->isVisible());
  EXPECT_TRUE(page->lblCutterHint->text().isEmpty());
  // Fitted into the 400 x 300 control: 400 x 200, a 180 x 180 frame.
  EXPECT_EQ(page->Cutter()->Picture().GetGPImage().size(), QSize(400, 200));
  EXPECT_EQ(page->Cutter()->CropRect(), QRect(110, 60, 180, 180));
  // The 180 x 180 frame is scaled to the fixed avatar size, so the result does not depend on how
  // large the frame is.
  EXPECT_EQ(page->ResultPicture().GetGPImage().size(), QSize(116, 116));
  EXPECT_TRUE(form->Changed());

  EXPECT_FALSE(page->LoadPictureFile(bad));
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0], page->ResCannotViewPicCheckSourceFile.Text());
  EXPECT_EQ(page->Cutter()->Picture().GetGPImage().size(), QSize(400, 200));

  // Turning the picture makes a new frame and a new cut; the grid follows the action.
  page->acRotateRight->trigger();
  EXPECT_EQ(page->Cutter()->Picture().GetGPImage().size(), QSize(200, 400));
  // The turned picture, 200 x 400, is shown at 300 / 400 = 0.75, so 150 x 300 starting at x = 125.
  // Nine tenths of 150 is 135; the halves are cut off, giving x = 125 + 7 = 132 and y = 82.
  EXPECT_EQ(page->Cutter()->CropRect(), QRect(132, 82, 135, 135));
  page->btnShowGrid->click();
  EXPECT_FALSE(page->Cutter()->ShowGrid());
  page->btnShowGrid->click();
  EXPECT_TRUE(page->Cutter()->ShowGrid());
  Screenshot(form, QStringLiteral("AvatarDialog-Custom"));

  const std::vector<testrec::Line> sent = AvatarRequests([&] { form->btnOk->click(); });
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, Id("ImChangeCustomAvatar"));
  EXPECT_EQ(Identify(sent[0].Str(0)), "PNG 116 116");
  // Kept in my folder as sent, and mine at once.
  EXPECT_EQ(Me()->AvatarType(), ateCustom);
  // Both folders are compared in canonical form, so a symbolic link or a differently written path
  // does not count as a difference.
  const QFileInfo kept(Me()->AvatarFile());
  EXPECT_EQ(QFileInfo(kept.absolutePath()).canonicalFilePath(),
            QFileInfo(TPalvofn::GetUserAvatarsFolder()).canonicalFilePath());
  QFile file(kept.filePath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll().toStdString(), sent[0].Str(0));
}

TEST_F(AvatarDialogTest, OfflineOkShowsTheMessageSendsNothingAndStaysOpen) {
  TUserChangeAvatarForm* form = Open();
  ASSERT_NE(form, nullptr);
  form->btnSysAvatar->click();
  QTest::mouseClick(form->SystemFrame()->AvatarButtons()[0], Qt::LeftButton);
  // The connection goes after an avatar has been chosen, so OK really has something to send and is
  // stopped by the offline state alone.
  TImServerDisconnectedMsg lost;
  m_app->Bus().Send(lost);
  ASSERT_FALSE(m_app->IsOnline());
  QPointer<TUserChangeAvatarForm> alive(form);
  EXPECT_TRUE(AvatarRequests([&] { form->btnOk->click(); }).empty());
  EXPECT_EQ(boxes, QStringList{AppStr().CannotSendCmdWhenOffline});
  // Runs posted events first; a deletion already on its way would otherwise go unnoticed and the
  // dialog would seem to have stayed.
  palvotest::SettlePosted();
  EXPECT_FALSE(alive.isNull());
}

TEST_F(AvatarDialogTest, SystemPageListsOnlyThePngFilesOfTheFolderInNameOrder) {
  struct Case {
    QStringList files;
    QStringList listed;
  };
  // The second row lists nothing: wrong extensions, the reserved Default.png and a file in a
  // subfolder. The third shows that case is ignored for the extension, for the reserved name and
  // in sorting; a case-sensitive order would put C.png first.
  const Case cases[] = {
      {{}, {}},
      {{QStringLiteral("a.txt"), QStringLiteral("Default.png"), QStringLiteral("sub/d.png"),
        QStringLiteral("c.jpg")},
       {}},
      {{QStringLiteral("b.PNG"), QStringLiteral("a.png"), QStringLiteral("DEFAULT.PNG"),
        QStringLiteral("C.png")},
       {QStringLiteral("a.png"), QStringLiteral("b.PNG"), QStringLiteral("C.png")}},
  };
  for (const Case& c : cases) {
    QTemporaryDir folder;
    for (const QString& name : c.files) {
      QDir().mkpath(QFileInfo(folder.filePath(name)).path());
      // Each file gets PNG content whatever its name, so a.txt and c.jpg are left out for their
      // extension, not because they cannot be read.
      Gradient(60, 60).save(folder.filePath(name), "PNG");
    }
    // Without a parent the page belongs to the pointer. It is declared after the folder and so is
    // destroyed before the folder is removed.
    std::unique_ptr<TSelSystemAvatarFrame> page(CreateFrame<TSelSystemAvatarFrame>(nullptr, folder.path()));
    QStringList listed;
    for (int i = 0; i < page->Avatars().GetCount(); ++i)
      listed << QFileInfo(page->Avatars().Avatar(i)->FileName).fileName();
    EXPECT_EQ(listed, c.listed) << c.files.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(page->AvatarButtons().size(), c.listed.size());
    EXPECT_EQ(page->SelectedIndex(), -1);
  }
  // Rows: a new one when the next button would pass the client width less 8.
  EXPECT_EQ(TSelSystemAvatarFrame::ButtonPos(0, 300), QPoint(8, 8));
  EXPECT_EQ(TSelSystemAvatarFrame::ButtonPos(3, 300), QPoint(212, 8));
  EXPECT_EQ(TSelSystemAvatarFrame::ButtonPos(4, 300), QPoint(8, 76));
  EXPECT_EQ(TSelSystemAvatarFrame::ButtonPos(4, 347), QPoint(8, 76));
  // Button 4 starts at 8 + 4 * 68 = 280 and is 60 wide, ending at 340. A width of 348 less 8 just
  // allows that; at 347 the limit is 339 and it moves to the next row at y = 8 + 68 = 76.
  EXPECT_EQ(TSelSystemAvatarFrame::ButtonPos(4, 348), QPoint(280, 8));
}

// ---- the camera photo ----

TEST_F(AvatarDialogTest, CameraMissingOrSwitchedOffOpensNoPhotoDialog) {
  TUserChangeAvatarForm* form = Open();
  ASSERT_NE(form, nullptr);
  QStringList opened;
  // Stands in for the media settings window and notes the page asked for, so the test sees the
  // request without that window opening.
  m_openers->ShowMediaSettings = [&](QWidget*, bool videoPage) {
    opened << QStringLiteral("media %1").arg(videoPage ? QStringLiteral("video") : QStringLiteral("audio"));
  };
  InjectCameras("<videolist defaultid=''/>");
  form->CustomFrame()->btnVideoAvatar->click();
  // A camera is present but none is the default, which counts as switched off. This brings up a
  // question, answered first with No and then with Yes.
  InjectCameras("<videolist defaultid=''><video id='cam1' desc='Camera' videotype='1'/></videolist>");
  confirmAnswer = QMessageBox::No;
  form->CustomFrame()->btnVideoAvatar->click();
  confirmAnswer = QMessageBox::Yes;
  form->CustomFrame()->btnVideoAvatar->click();
  // Opening the settings chooses no camera by itself: the default stays empty and the second click
  // gets the same question.
  EXPECT_TRUE(Me()->VideoDeviceIn().defaultid.isEmpty());
  EXPECT_EQ(Me()->VideoDeviceIn().DeviceList().GetCount(), 1);
  EXPECT_EQ(boxes, (QStringList{form->CustomFrame()->ResNoInstallCamCannotSnapshot.Text(),
                                form->CustomFrame()->ResAlreadyOffCamCannotSnapshot.Text(),
                                form->CustomFrame()->ResAlreadyOffCamCannotSnapshot.Text()}));
  // One entry for two questions: only the Yes led to the settings, on the video page.
  EXPECT_EQ(opened, QStringList{QStringLiteral("media video")});
  EXPECT_EQ(TQuarvVclfn::FindForm<TUserVideoAvatarForm>(), nullptr);
}

// Take, take again, take and save: the photo goes into the crop control.
TEST_F(AvatarDialogTest, CameraPhotoTakeAgainThenSaveGoesIntoTheCropControl) {
  TUserChangeAvatarForm* form = Open();
  ASSERT_NE(form, nullptr);
  InjectCameras("<videolist defaultid='cam1'><video id='cam1' desc='Camera' videotype='1'/></videolist>");
  std::vector<std::string> steps;
  // Queued before the click on the camera button, because that click does not return until the
  // photo dialog closes. The steps run inside the dialog's own event loop, so the locals captured
  // by reference are still alive.
  QTimer::singleShot(0, qApp, [&] {
    auto* photo = TQuarvVclfn::FindForm<TUserVideoAvatarForm>();
    if (photo == nullptr || !photo->InModalLoop()) {
      ADD_FAILURE() << "no modal camera photo";
      return;
    }
    if (!palvotest::ProcessUntil([&] { return photo->btnOk->isEnabled(); })) {
      ADD_FAILURE() << "the video never showed";
      // Ends the modal loop when no picture arrives; without it the click that opened the dialog
      // would never return and the test would hang.
      photo->btnCancel->click();
      return;
    }
    EXPECT_NE(qobject_cast<TTestPatternView*>(photo->VideoView()), nullptr);
    EXPECT_EQ(photo->VideoView()->DeviceID(), QStringLiteral("cam1"));
    EXPECT_EQ(photo->size(), QSize(320, 280));
    const auto captions = [&] {
      return (photo->btnOk->text() + QLatin1Char('/') + photo->btnCancel->text()).toStdString();
    };
    steps.push_back(captions());
    // The buttons change their meaning with the state. On live video OK takes the photo and keeps
    // the dialog open; with a photo shown, OK saves and Cancel goes back to live video.
    photo->btnOk->click();
    EXPECT_TRUE(photo->PictureShown());
    steps.push_back(captions());
    Screenshot(photo, QStringLiteral("AvatarCameraPhoto"));
    photo->btnCancel->click();
    EXPECT_FALSE(photo->PictureShown());
    EXPECT_TRUE(photo->isVisible());
    steps.push_back(captions());
    // Two presses in a row: the first takes a new photo, the second saves it and closes the
    // dialog.
    photo->btnOk->click();
    photo->btnOk->click();
  });
  form->CustomFrame()->btnVideoAvatar->click();
  // The captions are in the language in force before the test. The last one is read after
  // Screenshot() had switched to English and back.
  EXPECT_EQ(steps, (std::vector<std::string>{"拍照/取消", "保存/重新拍照", "拍照/取消"}));
  // The 320 x 240 pattern fitted into the 400 x 300 control.
  EXPECT_EQ(form->CustomFrame()->Cutter()->Picture().GetGPImage().size(), QSize(400, 300));
  EXPECT_EQ(form->Preview().GetGPImage().size(), QSize(116, 116));
  EXPECT_EQ(TQuarvVclfn::FindForm<TUserVideoAvatarForm>(), nullptr);
  // Cancel on the live picture ends the dialog without a photo.
  QTimer::singleShot(0, qApp, [&] {
    if (auto* photo = TQuarvVclfn::FindForm<TUserVideoAvatarForm>()) photo->btnCancel->click();
  });
  QImage none;
  EXPECT_FALSE(TUserVideoAvatarForm::TakePhoto(form, none));
  EXPECT_TRUE(none.isNull());
}

// ---- translation and screenshots ----

TEST_F(AvatarDialogTest, HasItsLanguageEntriesInBothLanguages) {
  SkinObject().SetSkinName(TSkinObject::DefaultSkinName());
  TUserChangeAvatarForm* form = Open();
  ASSERT_NE(form, nullptr);
  // Created directly, without a camera or a modal loop, since only its texts matter. It has no
  // parent, so the pointer owns it.
  std::unique_ptr<TUserVideoAvatarForm> photo(CreateForm<TUserVideoAvatarForm>(nullptr));
  {
    palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
    ResetStringTables();
    for (QWidget* window : std::initializer_list<QWidget*>{form, photo.get()}) {
      static_cast<TBaseForm*>(window)->Translate();
      for (TBaseFrame* frame : window->findChildren<TBaseFrame*>()) frame->Translate();
      // Joined into one string so that a failure prints the missing keys themselves. The check
      // after it finds texts that stayed Chinese although English is in force.
      EXPECT_EQ(palvotest::MissingLanguageKeys(window).join(QLatin1Char('\n')).toStdString(), "");
      EXPECT_EQ(palvotest::HanTexts(window).join(QLatin1Char('\n')).toStdString(), "");
    }
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Change avatar"));
  }
  // The English scope has ended, but the form keeps its texts until the tables are reset and it is
  // translated again.
  ResetStringTables();
  form->Translate();
  EXPECT_EQ(form->windowTitle(), QStringLiteral("更换头像"));
}

// The pages follow a change of skin while the dialog is open.
TEST_F(AvatarDialogTest, SkinChangeRepaintsTheOpenDialog) {
  SkinObject().SetSkinName(TSkinObject::DefaultSkinName());
  TUserChangeAvatarForm* form = Open();
  ASSERT_NE(form, nullptr);
  QWidget* panel = form->CustomFrame()->pnlCutter;
  // grab() renders the panel anew at each call, so the pixel near its corner shows the skin in
  // force at that moment.
  const auto colour = [&] { return panel->grab().toImage().pixelColor(2, 2); };
  const QColor light = colour();
  SkinObject().SetSkinName(TSkinObject::LoginSkinName());
  // Gives the open dialog the chance to handle the events caused by the new skin before its colour
  // is read.
  QCoreApplication::processEvents();
  const QColor dark = colour();
  SkinObject().SetSkinName(TSkinObject::DefaultSkinName());
  // Lightness runs from 0 to 255. The wide gap between the two limits checks light against dark
  // without tying the test to exact skin colours.
  EXPECT_GT(light.lightness(), 200) << light.name().toStdString();
  EXPECT_LT(dark.lightness(), 100) << dark.name().toStdString();
}

}  // namespace avatartest
}  // namespace quarv::appcoretest
