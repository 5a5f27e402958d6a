// The GUI window helper of the test support (GuiWindowCheck.h) on a shipped
// form: the input box's recorded keys are all in both shipped language
// files and, in English, it shows no Han character; a control added without
// language entries is found by both checks. The screenshot fails a window
// that looks broken: one colour, a child outside it, a caption that is
// empty or a class name.

#include "GuiWindowCheck.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <functional>

#include "TestSupport.h"
#include "quarv/InputQueryFrm.h"

namespace quarv::test {
namespace {

TEST(GuiWindowCheck, FindsKeysMissingFromTheShippedFilesAndHanTexts) {
  EnsureApp();
  palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
  QWidget owner;
  TInputQueryForm form(&owner);
  form.Translate();
  EXPECT_EQ(palvotest::MissingLanguageKeys(&form), QStringList());
  EXPECT_EQ(palvotest::HanTexts(&form), QStringList());

  auto* unshipped = new QPushButton(QStringLiteral("确定"), &form);
  unshipped->setObjectName(QStringLiteral("btnUnshipped"));
  EXPECT_EQ(palvotest::MissingLanguageKeys(&form),
            (QStringList{QStringLiteral("en_us: [TInputQueryForm] btnUnshipped.Caption"),
                         QStringLiteral("zh_cn: [TInputQueryForm] btnUnshipped.Caption")}));
  EXPECT_EQ(palvotest::HanTexts(&form), QStringList{QStringLiteral("btnUnshipped.text = 确定")});
}

TEST(GuiWindowCheck, ScreenshotFailsABlankOrCollapsedWindowAndAClassNameCaption) {
  EnsureApp();
  QTemporaryDir folder;
  const QByteArray shots = qgetenv("PALVO_SCREENSHOT_DIR");
  qputenv("PALVO_SCREENSHOT_DIR", folder.path().toUtf8());
  QWidget owner;
  TInputQueryForm form(&owner);
  form.Translate();
  form.setWindowTitle(QStringLiteral("Add a status text"));
  form.show();
  EXPECT_TRUE(palvotest::SaveWindowScreenshot(&form, QStringLiteral("good")));

  struct Case {
    const char* what;
    std::function<void(TInputQueryForm&)> spoil;
    const char* fault;
  };
  const Case cases[] = {
      {"class name", [](TInputQueryForm& f) { f.setWindowTitle(QStringLiteral("BaseDialogForm")); },
       "the caption is a class name: BaseDialogForm"},
      {"own class name", [](TInputQueryForm& f) { f.setWindowTitle(QStringLiteral("TInputQueryForm")); },
       "the caption is a class name: TInputQueryForm"},
      {"empty caption", [](TInputQueryForm& f) { f.setWindowTitle(QStringLiteral(" ")); },
       "the caption is empty"},
      {"child outside",
       [](TInputQueryForm& f) {
         auto* label = new QLabel(QStringLiteral("Far away"), &f);
         label->setObjectName(QStringLiteral("lblFar"));
         label->setGeometry(f.width() - 10, 4, 60, 16);
         label->show();
       },
       "lblFar (QLabel) lies outside the window"},
      {"blank",
       [](TInputQueryForm& f) {
         auto* cover = new QWidget(&f);
         cover->setAutoFillBackground(true);
         cover->setGeometry(f.rect());
         cover->show();
       },
       "the picture is one colour"},
  };
  for (const Case& c : cases) {
    TInputQueryForm spoilt(&owner);
    spoilt.Translate();
    spoilt.setWindowTitle(QStringLiteral("Add a status text"));
    spoilt.show();
    c.spoil(spoilt);
    const ::testing::AssertionResult result =
        palvotest::SaveWindowScreenshot(&spoilt, QString::fromLatin1(c.what));
    EXPECT_FALSE(result) << c.what;
    EXPECT_NE(std::string(result.message()).find(c.fault), std::string::npos)
        << c.what << ": " << result.message();
  }
  qputenv("PALVO_SCREENSHOT_DIR", shots);
}

}  // namespace
}  // namespace quarv::test
