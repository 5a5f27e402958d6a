// The login settings dialog with its connection page, offscreen.

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "LoginTest.h"
#include "quarv/AppInfo.h"
#include "quarv/CmdSenders.h"
#include "quarv/ConfigCmdSender.h"
#include "quarv/LoginDeleteFrm.h"
#include "quarv/LoginOptionsFrm.h"
#include "quarv/LoginUserListPopupFrm.h"
#include "quarv/QuarvTranslator.h"
#include "quarv/SkinObject.h"
#include "quarv/SysOptionsBasicConnectFram.h"

namespace quarv::logintest {
namespace {

// Keeps the dialog in a QPointer, which turns null when the dialog is destroyed, so the delete in
// TearDown does nothing if a test has already got rid of it. The language choice is reset there
// too, so that it does not carry over into the next test.
class LoginOptions : public LoginTest {
 protected:
  void TearDown() override {
    delete m_dialog.data();
    AppInfo().SetDisplayLangFolderName(QString());
    LoginTest::TearDown();
  }
  TLoginOptionsForm* OpenDialog() {
    m_dialog = CreateForm<TLoginOptionsForm>(nullptr);
    m_dialog->show();
    return m_dialog;
  }
  QPointer<TLoginOptionsForm> m_dialog;
};

TEST_F(LoginOptions, TheHistoryDropsBlankLinesAndSavingMovesTheAddressToTheTop) {
  TConfigCmdSender& config = m_app->CmdSenders().Config();
  // The test saves a new address and port for real, so the old ones are kept here and written back
  // at the end.
  const QString oldAddress = config.GetServerAddress();
  const int oldPort = config.GetServerPort();
  // Mixes an empty line, a line with one space, both kinds of line break and a trailing break;
  // three addresses must remain.
  AppInfo().ServAddrsText = QStringLiteral("a.example\n \n\nb.example\r\nc.example\n");
  OpenDialog();
  TSysOptionsBasicConnectFrame* page = m_dialog->Page();
  QStringList listed;
  for (int i = 0; i < page->cbxServAddr->count(); ++i) listed << page->cbxServAddr->itemText(i);
  EXPECT_EQ(listed, (QStringList{QStringLiteral("a.example"), QStringLiteral("b.example"),
                                 QStringLiteral("c.example")}));
  EXPECT_EQ(page->cbxServAddr->currentText(), oldAddress);
  EXPECT_EQ(page->edtServPort->text(), QString::number(oldPort));

  // The checks, in order, keep the dialog open.
  struct Case {
    QString address;
    QString port;
    QString box;
    QWidget* focus;
  };
  // In the first case both fields are wrong and the address message is expected, which proves the
  // order of the checks. The second has a good address, so the port check is reached.
  const Case refused[] = {
      {QStringLiteral(" "), QStringLiteral("x"), page->ResServerAddressEmpty.Text(), page->cbxServAddr},
      {QStringLiteral("b.example"), QStringLiteral("12a"), page->ResPortOnlyInteger.Text(),
       page->edtServPort}};
  for (const Case& c : refused) {
    boxes.clear();
    page->cbxServAddr->setCurrentText(c.address);
    page->edtServPort->setText(c.port);
    EXPECT_FALSE(m_dialog->CanApply());
    // Exactly one message must appear, so a refused address must not be followed by a second box
    // about the port.
    EXPECT_EQ(boxes, QStringList{c.box});
    EXPECT_EQ(m_dialog->focusWidget(), c.focus);
  }

  page->cbxServAddr->setCurrentText(QStringLiteral("b.example"));
  page->edtServPort->setText(QStringLiteral("9200"));
  EXPECT_TRUE(m_dialog->CanApply());
  // The address was second in the list: it moves to the top without leaving a copy behind, and the
  // blank lines are gone from the stored text.
  EXPECT_EQ(AppInfo().ServAddrsText, QStringLiteral("b.example\na.example\nc.example"));
  EXPECT_EQ(config.GetServerAddress(), QStringLiteral("b.example"));
  EXPECT_EQ(config.GetServerPort(), 9200);
  EXPECT_TRUE(SaveWindowScreenshot(m_dialog, QStringLiteral("LoginOptionsForm")));

  // An address not yet in the history is put in front and the order of the rest stays.
  EXPECT_EQ(TSysOptionsBasicConnectFrame::HistoryWithFirst(QStringLiteral("b\na"), QStringLiteral("new")),
            QStringLiteral("new\nb\na"));
  config.SetServerAddress(oldAddress);
  config.SetServerPort(oldPort);
}

TEST_F(LoginOptions, TheLanguageMenuShowsWithBothShippedLanguagesAndTicksTheStoredOne) {
  AppInfo().SetDisplayLangFolderName(QString());
  OpenDialog();
  EXPECT_FALSE(m_dialog->lblDisplayLanguage->isHidden());
  const QList<QAction*> items = m_dialog->ppDisplayLanguage->actions();
  // One entry for the automatic choice, then one for each of the two languages.
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items[0]->text(), QStringLiteral("<%1>").arg(m_dialog->ResLanguageAuto.Text()));
  EXPECT_EQ(items[1]->data().toString(), QStringLiteral("en_us"));
  EXPECT_EQ(items[2]->data().toString(), QStringLiteral("zh_cn"));
  EXPECT_TRUE(items[0]->isChecked());

  // Written in capitals on purpose: the tick must find the language whatever the letter case. The
  // setting is changed behind the dialog's back, so UpdateLanguageTicks has to be called by hand.
  AppInfo().SetDisplayLangFolderName(QStringLiteral("EN_US"));
  m_dialog->UpdateLanguageTicks();
  EXPECT_FALSE(items[0]->isChecked());
  EXPECT_TRUE(items[1]->isChecked());

  // Choosing Chinese translates the open windows at once.
  m_dialog->ChooseLanguage(items[2]);
  EXPECT_EQ(AppInfo().GetDisplayLangFolderName(), QStringLiteral("zh_cn"));
  EXPECT_EQ(m_dialog->windowTitle(), QStringLiteral("设置"));
  // ChooseLanguage changed the translation for the whole process, so it is undone for the tests
  // that follow.
  Translator().SetFileName(QString());
  ResetStringTables();
}

TEST_F(LoginOptions, TheLanguageLabelHidesWithOneLanguage) {
  // A data folder that holds English alone. It must be in place before the dialog opens, because
  // the language menu is expected to be empty from the start.
  QTemporaryDir shipped;
  const QString source = qEnvironmentVariable("PALVO_BIN_DIR") + QStringLiteral("/Languages/en_us/Palvo.lng");
  ASSERT_TRUE(QDir().mkpath(shipped.path() + QStringLiteral("/Languages/en_us")));
  ASSERT_TRUE(QFile::copy(source, shipped.path() + QStringLiteral("/Languages/en_us/Palvo.lng")));
  paths::SetShippedDataDir(shipped.path());
  OpenDialog();
  EXPECT_TRUE(m_dialog->lblDisplayLanguage->isHidden());
  EXPECT_TRUE(m_dialog->ppDisplayLanguage->actions().isEmpty());
}

TEST_F(LoginOptions, SwitchingTheSkinRepaintsTheOpenDialog) {
  // A skin object made by an earlier test may name "Default" in another
  // folder: a real switch first.
  SkinObject().SetSkinName(TSkinObject::LoginSkinName());
  SkinObject().SetSkinName(TSkinObject::DefaultSkinName());
  OpenDialog();
  QWidget* panel = m_dialog->pnlBkClient;
  // A point of the skinned client panel, as the dialog shows it.
  const QPoint probe = panel->mapTo(m_dialog, QPoint(panel->width() - 3, panel->height() - 3));
  const QColor before = m_dialog->grab().toImage().pixelColor(probe);
  SkinObject().SetSkinName(TSkinObject::LoginSkinName());
  // Lets repaints and style changes still waiting in the event queue happen before the second
  // picture is taken.
  QCoreApplication::processEvents();
  const QColor after = m_dialog->grab().toImage().pixelColor(probe);
  EXPECT_NE(before, after);
  // The login skin is dark, the default one light.
  EXPECT_GT(before.lightness(), 150);
  EXPECT_LT(after.lightness(), 100);
  SkinObject().SetSkinName(TSkinObject::DefaultSkinName());
}

TEST_F(LoginOptions, EscapeClosesTheDialogWithoutSaving) {
  const QString before = AppInfo().ServAddrsText;
  TLoginOptionsForm* form = CreateForm<TLoginOptionsForm>(nullptr);
  m_dialog = form;
  // Set up before ShowModal, which does not return until the dialog closes: the callback types an
  // address and presses Escape from inside that call.
  WhenShown<TLoginOptionsForm>([](TLoginOptionsForm* shown) {
    shown->Page()->cbxServAddr->setCurrentText(QStringLiteral("z.example"));
    QTest::keyClick(static_cast<QWidget*>(shown->Page()->cbxServAddr), Qt::Key_Escape);
  });
  EXPECT_EQ(form->ShowModal(), mrCancel);
  // The typed address must not have reached the history.
  EXPECT_EQ(AppInfo().ServAddrsText, before);
}

TEST_F(LoginOptions, TheDialogsHaveTheirLanguageEntriesAndNoChineseInEnglish) {
  palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
  ResetStringTables();
  OpenDialog();
  // The missing keys are joined into one text and compared with an empty one, so a failure prints
  // the keys themselves and not just their number.
  EXPECT_EQ(palvotest::MissingLanguageKeys(m_dialog).join(QLatin1Char('\n')).toStdString(), "");
  // Each language is offered under its own name, in its own script.
  QStringList languages;
  GetLanguageList(languages, QStringLiteral("Palvo"));
  QStringList han = palvotest::HanTexts(m_dialog);
  // A language's own name may be Chinese even in the English dialog. The part after "=" in each
  // entry is that name, and texts equal to it are taken out before the check.
  for (const QString& entry : languages)
    han.removeAll(QStringLiteral(".text = ") + entry.section(QLatin1Char('='), 1));
  EXPECT_EQ(han.join(QLatin1Char('\n')).toStdString(), "");
  EXPECT_TRUE(SaveWindowScreenshot(m_dialog, QStringLiteral("LoginOptionsForm-en")));

  TLoginDeleteForm* remove = CreateForm<TLoginDeleteForm>(nullptr);
  remove->show();
  EXPECT_EQ(palvotest::MissingLanguageKeys(remove).join(QLatin1Char('\n')).toStdString(), "");
  EXPECT_EQ(palvotest::HanTexts(remove).join(QLatin1Char('\n')).toStdString(), "");
  EXPECT_TRUE(SaveWindowScreenshot(remove, QStringLiteral("LoginDeleteForm-en")));
  delete remove;

  // The popup gets three accounts so that there are rows to show in the picture.
  TLoginAccountList accounts;
  for (const char* name : {"alice", "bob", "carol"}) {
    auto* account = new TLoginAccount;
    account->LoginName = QString::fromLatin1(name);
    account->Nickname = QString::fromLatin1(name).toUpper();
    accounts.Add(account);
  }
  TLoginUserListPopupForm* popup = CreateForm<TLoginUserListPopupForm>(nullptr, &accounts);
  popup->setFixedWidth(250);
  popup->Popup(0, 0, nullptr, nullptr);
  EXPECT_EQ(palvotest::MissingLanguageKeys(popup).join(QLatin1Char('\n')).toStdString(), "");
  EXPECT_EQ(palvotest::HanTexts(popup).join(QLatin1Char('\n')).toStdString(), "");
  EXPECT_TRUE(SaveWindowScreenshot(popup, QStringLiteral("LoginUserListPopupForm-en")));
  popup->ClosePopup();
  // The popup holds a pointer to the local account list, so it goes before that list does.
  delete popup;
  ResetStringTables();
}

}  // namespace
}  // namespace quarv::logintest
