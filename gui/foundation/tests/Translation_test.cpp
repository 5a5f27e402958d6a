/*
 * Checks translation from both ends: that the texts shown on registered forms come from the
 * language file, and that the shipped files cover those texts. The first two tests harvest
 * designed texts into a temporary data folder; one turns them into a marked probe language and
 * looks for unmarked text, the other compares them with the shipped Chinese and English files. The
 * last test loads the shipped languages in turn and reads the captions of a message box and a
 * contact picker. Translator and data folder are process-wide, so the fixture resets them after
 * each test.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QTemporaryDir>

#include "DrawingTestSupport.h"
#include "SelUsersTestSupport.h"
#include "TranslationReach.h"
#include "quarv/AddUsersFrm.h"
#include "quarv/QuarvPaths.h"
#include "quarv/SelUsersFram.h"
#include "quarv/SkinObject.h"

namespace quarv::test {
namespace {

class TranslationTest : public ::testing::Test, public TPickerWorld {
 protected:
  void SetUp() override {
    EnsureApp();
    // A fatal failure here keeps the test body from running, so nothing is harvested into a folder
    // that does not exist.
    ASSERT_TRUE(m_dir.isValid());
  }
  void TearDown() override {
    Translator().SetReadOnly(true);
    Translator().SetFileName(QString());
    paths::SetShippedDataDir(QString());
  }
  QTemporaryDir m_dir;
};

TEST_F(TranslationTest, EveryDesignedTextOfEveryFormReachesTheTranslator) {
  paths::SetShippedDataDir(m_dir.path());
  const TIniImage harvested = Harvest(m_dir.path());
  // With no classes registered, the walk below would visit nothing and report nothing unreachable;
  // a known section proves the harvest found forms.
  ASSERT_FALSE(harvested.Keys(QStringLiteral("TSelUsersFrame")).isEmpty());
  // The probe goes to en_us because the harvest filled zh_cn. A harvested value such as Cancel is
  // written as «Cancel», so a form still showing plain Cancel did not get it from the file.
  WriteProbe(harvested, m_dir.filePath(QStringLiteral("Languages/en_us/Palvo.lng")));
  LoadLanguage(QStringLiteral("en_us"), QStringLiteral("Palvo"), QStringLiteral("en_us"));
  const QStringList unreachable = UnreachableTexts();
  EXPECT_TRUE(unreachable.isEmpty()) << unreachable.join(QLatin1Char('\n')).toStdString();
}

TEST_F(TranslationTest, TheShippedLanguagesHoldEveryDesignedText) {
  paths::SetShippedDataDir(m_dir.path());
  const TIniImage harvested = Harvest(m_dir.path());
  // The master list for translators, beside the screenshots.
  QDir().mkpath(BuildDir() + QStringLiteral("/languages"));
  // QFile::copy does not overwrite an existing file, so the list from an earlier run has to go
  // first.
  QFile::remove(BuildDir() + QStringLiteral("/languages/Palvo.harvested.lng"));
  QFile::copy(m_dir.filePath(QStringLiteral("Languages/zh_cn/Palvo.lng")),
              BuildDir() + QStringLiteral("/languages/Palvo.harvested.lng"));
  TIniImage chinese;
  ASSERT_TRUE(chinese.LoadFromFile(SourceDataDir() + QStringLiteral("Languages/zh_cn/Palvo.lng")));
  TIniImage english;
  ASSERT_TRUE(english.LoadFromFile(SourceDataDir() + QStringLiteral("Languages/en_us/Palvo.lng")));
  QStringList missing;
  for (const QString& section : harvested.Sections()) {
    // This section describes the language file itself, such as its name, and so differs between
    // languages by design.
    if (section == QLatin1String("Language")) continue;
    for (const QString& key : harvested.Keys(section)) {
      const QString designed = harvested.ReadString(section, key, QString());
      // The designed texts are the Chinese ones, so the Chinese value must match exactly. An
      // absent key reads as an empty string and is reported too, unless the designed text is
      // itself empty.
      if (chinese.ReadString(section, key, QString()) != designed) {
        missing.append(QStringLiteral("zh_cn [%1] %2=%3").arg(section, key, designed));
      }
      // English values are translations and cannot be compared with the design, so only the
      // presence of the key is checked.
      if (!english.ValueExists(section, key))
        missing.append(QStringLiteral("en_us [%1] %2").arg(section, key));
    }
  }
  EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(english.ReadString(QStringLiteral("Language"), QStringLiteral("Name"), QString()),
            QStringLiteral("English"));
  EXPECT_EQ(chinese.ReadString(QStringLiteral("Language"), QStringLiteral("Name"), QString()),
            QStringLiteral("简体中文"));
}

// The buttons of the Confirm box, in the order shown.
QStringList ConfirmButtons(TGuiServices& services) {
  QStringList captions;
  // Confirm hands its dialog to this handler, so the captions can be read without anyone answering
  // the box.
  services.RunDialog = [&](QDialog& dialog) {
    auto& box = dynamic_cast<QMessageBox&>(dialog);
    for (QMessageBox::StandardButton which : {QMessageBox::Yes, QMessageBox::No}) {
      // The mnemonic marker is removed, so &Yes is compared as Yes.
      if (QAbstractButton* button = box.button(which))
        captions.append(button->text().remove(QLatin1Char('&')));
    }
    box.button(QMessageBox::No)->click();
    return 0;
  };
  SkinObject().Confirm(nullptr, QStringLiteral("?"));
  return captions;
}

TEST_F(TranslationTest, ChoosingALanguageTurnsQtsTextsAndTheFoundationsTexts) {
  paths::SetShippedDataDir(SourceDataDir());
  LoadLanguage(QStringLiteral("en_us"), QStringLiteral("Palvo"), QStringLiteral("zh_cn"));
  EXPECT_EQ(ConfirmButtons(*services), (QStringList{QStringLiteral("Yes"), QStringLiteral("No")}));
  {
    // The inner block destroys this picker before the language changes; the Chinese check below
    // makes a new one, so it tests texts set at creation.
    std::unique_ptr<TAddUsersForm> picker(CreateForm<TAddUsersForm>(nullptr, false, 0u, 1u << 1));
    EXPECT_EQ(picker->windowTitle(), QStringLiteral("Choose Contacts"));
    EXPECT_EQ(picker->btnCancel->text(), QStringLiteral("Cancel"));
    TSelUsersFrame* frame = picker->SelUsersFrame();
    EXPECT_EQ(frame->pnlLeftTitle->text(), QStringLiteral("Contacts:"));
    EXPECT_EQ(frame->edtFilter->placeholderText(), QStringLiteral("Search"));
    // The %d placeholder must survive translation, since the limit is put in later.
    EXPECT_EQ(frame->ResSelUsersTooMuchFmt.Text(), QStringLiteral("At most %d contacts can be chosen."));
  }
  LoadLanguage(QStringLiteral("zh_cn"), QStringLiteral("Palvo"), QStringLiteral("zh_cn"));
  const QStringList chinese = ConfirmButtons(*services);
  // Fatal, because the next line indexes the list.
  ASSERT_EQ(chinese.size(), 2);
  // Only the start is compared, as Chinese captions may carry the shortcut letter as a suffix,
  // such as (Y).
  EXPECT_TRUE(chinese[0].startsWith(QStringLiteral("是"))) << chinese[0].toStdString();
  std::unique_ptr<TAddUsersForm> picker(CreateForm<TAddUsersForm>(nullptr, false, 0u, 1u << 1));
  EXPECT_EQ(picker->SelUsersFrame()->pnlLeftTitle->text(), QStringLiteral("选择联系人:"));
}

}  // namespace
}  // namespace quarv::test
