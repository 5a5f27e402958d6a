// The GUI window helper of the test support (GuiWindowCheck.h) on a shipped
// form: the input box's recorded keys are all in both shipped language
// files and, in English, it shows no Han character; a control added without
// language entries is found by both checks.

#include "GuiWindowCheck.h"

#include <QPushButton>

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

}  // namespace
}  // namespace quarv::test
