// The forced-logout and deleted-account notices, offscreen: the reason
// and the skin of the command line, the buttons from the keyboard, the
// change-password link, their screenshots and language entries.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <functional>

#include "GuiWindowCheck.h"
#include "QtTestLoop.h"
#include "TestSupport.h"
#include "quarv/GuiServices.h"
#include "quarv/LoginAgainFrm.h"
#include "quarv/PalvoApp.h"
#include "quarv/QuarvPaths.h"
#include "quarv/SkinObject.h"
#include "quarv/UserDestroyedFrm.h"

namespace quarv {
namespace {

using palvotest::ProcessUntil;

// The notice that is showing, once it shows.
template <class T>
T* ShownNotice() {
  // The visibility test matters because a form can exist before it is shown, and a closed one can
  // linger until its deferred deletion runs.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* form = qobject_cast<T*>(widget); form != nullptr && form->isVisible()) return form;
  }
  return nullptr;
}

class NoticeTest : public ::testing::Test {
 protected:
  // Replaces the process and URL services with recorders, so a test can count the starts and
  // opened pages without causing any. Both report success.
  void SetUp() override {
    test::EnsureApp();
    paths::SetShippedDataDir(qEnvironmentVariable("PALVO_BIN_DIR"));
    m_services->StartProcess = [this](const QString& program, const QStringList& args,
                                      const QString& folder) {
      started.push_back({program, args, folder});
      return true;
    };
    m_services->OpenUrl = [this](const QUrl& url) {
      opened << url.toString();
      return true;
    };
    m_app = std::make_unique<TPalvoApp>();
  }
  void TearDown() override {
    m_app.reset();
    paths::SetShippedDataDir(QString());
  }

  // Runs a notice's Execute; act works on the shown notice inside the
  // modal loop and must end it.
  template <class T>
  int RunNotice(const std::function<int()>& execute, const std::function<void(T&)>& act) {
    // Execute blocks in the modal loop, so the work on the form has to come from a timer inside
    // that loop. The poll repeats every 10 ms until the notice is visible, then calls act once and
    // stops. If act does not close the notice, Execute does not return.
    bool acted = false;
    std::function<void()> poll;
    poll = [&] {
      if (T* form = ShownNotice<T>()) {
        acted = true;
        act(*form);
        return;
      }
      QTimer::singleShot(10, poll);
    };
    QTimer::singleShot(0, poll);
    const int result = execute();
    // Catches an Execute that returns without the notice ever having been seen, in which case none
    // of the checks in act would have run.
    EXPECT_TRUE(acted);
    return result;
  }

  struct Started {
    QString program;
    QStringList args;
    QString folder;
  };
  TGuiServicesScope m_services;
  std::unique_ptr<TPalvoApp> m_app;
  std::vector<Started> started;
  QStringList opened;
};

// Passes a reason and a skin name the way the command line does and checks that both arrive. The
// reason must still be there although the form is shown in English.
TEST_F(NoticeTest, LoginAgainShowsTheReasonInTheNamedSkin) {
  palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
  const QString reason = QStringLiteral("Your password was changed by the administrator.");
  const int result = RunNotice<TLoginAgainForm>(
      [&] {
        return TLoginAgainForm::Execute(QStringLiteral("Login"), reason, QStringLiteral("https://h/p"));
      },
      [&](TLoginAgainForm& form) {
        EXPECT_EQ(form.lblPrompt->text(), reason);
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Logged out"));
        // Proves that SwapButtons took effect: "log in again" stands left of OK.
        EXPECT_LT(form.btnCancel->x(), form.btnOk->x());
        EXPECT_EQ(palvotest::MissingLanguageKeys(&form), QStringList());
        EXPECT_EQ(palvotest::HanTexts(&form), QStringList());
        EXPECT_TRUE(palvotest::SaveWindowScreenshot(&form, QStringLiteral("LoginAgainForm")));
        // Escape dismisses: no new process.
        QTest::keyClick(form.focusWidget() != nullptr ? form.focusWidget() : &form, Qt::Key_Escape);
      });
  // Escape gives mrOk and not mrCancel, because HandleKey clicks OK for it; mrCancel belongs to
  // "log in again".
  EXPECT_EQ(result, mrOk);
  EXPECT_TRUE(started.empty());
  EXPECT_TRUE(SkinObject().GetSkinDirectory().contains(QStringLiteral("Login"), Qt::CaseInsensitive))
      << SkinObject().GetSkinDirectory().toStdString();
  // SelectSkin hands the folder on through the window context, and the application object must end
  // up with the same one.
  EXPECT_EQ(m_app->SkinPath(), SkinObject().GetSkinDirectory());
}

// Checks the same points for the other notice, but closes it with Enter on OK, which must not
// start a process either.
TEST_F(NoticeTest, UserDestroyedIsTranslatedAndShown) {
  palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
  const int result = RunNotice<TUserDestroyedForm>(
      [&] { return TUserDestroyedForm::Execute(nullptr, QStringLiteral("Default")); },
      [&](TUserDestroyedForm& form) {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Account deleted"));
        EXPECT_LT(form.btnCancel->x(), form.btnOk->x());
        EXPECT_EQ(palvotest::MissingLanguageKeys(&form), QStringList());
        EXPECT_EQ(palvotest::HanTexts(&form), QStringList());
        EXPECT_TRUE(palvotest::SaveWindowScreenshot(&form, QStringLiteral("UserDestroyedForm")));
        // Enter presses OK, the default button.
        QTest::keyClick(form.btnOk, Qt::Key_Return);
      });
  EXPECT_EQ(result, mrOk);
  EXPECT_TRUE(started.empty());
}

// "Log in again" reached with Tab and pressed with Enter or Space starts one
// new process of the program, without arguments, then the notice closes.
TEST_F(NoticeTest, LogInAgainFromTheKeyboardStartsOneProgram) {
  // Shift+Tab from OK runs the order set in SetupButtons backwards and must land on "log in
  // again". The key is then sent to that button: Return is handled by HandleKey, Space by the push
  // button itself.
  const auto press = [](TBaseDialogForm& form, Qt::Key key) {
    form.btnOk->setFocus();
    QTest::keyClick(form.btnOk, Qt::Key_Backtab);
    EXPECT_EQ(form.focusWidget(), form.btnCancel);
    QTest::keyClick(form.btnCancel, key);
  };
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
    // Each key is tried on both notices, so the list must start empty for the count of two below
    // to mean one start per notice.
    started.clear();
    EXPECT_EQ(RunNotice<TLoginAgainForm>(
                  [] { return TLoginAgainForm::Execute(QStringLiteral("Default"), QString(), QString()); },
                  [&](TLoginAgainForm& form) { press(form, key); }),
              mrCancel);
    EXPECT_EQ(RunNotice<TUserDestroyedForm>(
                  [] { return TUserDestroyedForm::Execute(nullptr, QStringLiteral("Default")); },
                  [&](TUserDestroyedForm& form) { press(form, key); }),
              mrCancel);
    ASSERT_EQ(started.size(), 2u);
    // Program, arguments and folder are compared with what StartProgramAgain passes; the skin name
    // must not travel on to the new process.
    for (const Started& s : started) {
      EXPECT_EQ(s.program, paths::ProgramFile());
      EXPECT_TRUE(s.args.isEmpty());
      EXPECT_EQ(s.folder, paths::ProgramDir());
    }
  }
}

// Calls OpenChangePassword on a form that is never shown. The return value and the number of
// opened pages are checked together, so a refused address must both answer false and open nothing.
TEST_F(NoticeTest, ChangePasswordOpensOnlyWebAddresses) {
  TLoginAgainForm form;
  const std::pair<const char*, bool> cases[] = {
      {"https://pw.example.com/modify?account=a%20b", true},
      {"http://10.0.0.1:8080/modifypwd.jsp", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"", false},
  };
  for (const auto& [url, opens] : cases) {
    // Emptied for each address, so a page opened by an earlier row cannot be counted for a later
    // one.
    opened.clear();
    form.SetChangePasswordUrl(QString::fromLatin1(url));
    EXPECT_EQ(form.OpenChangePassword(), opens) << url;
    EXPECT_EQ(opened.size(), opens ? 1 : 0) << url;
  }
  // The built-in prompt stays without a reason.
  EXPECT_FALSE(form.lblPrompt->text().isEmpty());
}

}  // namespace
}  // namespace quarv
