// The vote editor: its checks in order with their texts and where the focus
// goes, a subject kept as typed, the stay-on-top rule of the full-screen
// data area, the close when the presenter role or the conference window
// goes, its translation and its look.

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "ConfToolsTest.h"
#include "quarv/LimitLengthDemo.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/UIQMsgs.h"
#include "quarv/VoteEditFrm.h"

namespace quarv::conftoolstest {
namespace {

class VoteEditFormTest : public ConfToolsTest {
 protected:
  // Runs Execute; while the dialog is open, during() sees it (and may end it).
  bool RunEditor(QStringList& questions, QString& title, const std::function<void(TVoteEditForm*)>& during) {
    bool seen = false;
    // Queued before Execute blocks: the timer fires inside the dialog's own event loop, which is
    // the only time the form can be reached.
    QTimer::singleShot(0, [&] {
      auto* form = TQuarvVclfn::FindForm<TVoteEditForm>();
      // Leaves seen false, so the check after Execute reports that no editor was found.
      if (form == nullptr) return;
      seen = true;
      during(form);
    });
    const bool ok = TVoteEditForm::Execute(m_owner.get(), QStringLiteral("新建投票"), questions, title);
    EXPECT_TRUE(seen);
    return ok;
  }

  void SetUp() override {
    ConfToolsTest::SetUp();
    m_owner = std::make_unique<QWidget>();
  }
  void TearDown() override {
    m_owner.reset();
    ConfToolsTest::TearDown();
  }

  std::unique_ptr<QWidget> m_owner;
};

// Builds one question in memo form: Lines("Q", 2) gives "Q", "choice 0" and "choice 1" on three
// lines.
QString Lines(const QString& title, int choices) {
  QString text = title;
  for (int i = 0; i < choices; ++i) text += QStringLiteral("\nchoice %1").arg(i);
  return text;
}

TEST_F(VoteEditFormTest, ChecksInOrderWithTheirTextsAndFocus) {
  QString manyQuestions;
  // 101 well-formed questions with two choices each, one above the limit of 100, so that only the
  // count can be refused.
  for (int i = 0; i < 101; ++i)
    manyQuestions += Lines(QStringLiteral("Q%1").arg(i), 2) + QStringLiteral("\n\n");
  struct Case {
    QString subject;
    QString memo;
    QString text;
    bool focusOnSubject;
  };
  // Each case passes the checks of the cases before it and fails its own: 1 choice is one below
  // the minimum of 2, 13 one above the maximum of 12. The fourth has a good first question, and a
  // second whose title is nothing but "[&]".
  const Case cases[] = {
      {QStringLiteral("   "), Lines(QStringLiteral("Q"), 2), QStringLiteral("投票主题不能为空。"), true},
      {QStringLiteral("S"), QStringLiteral("\n  \n\n"), QStringLiteral("投票题目不能为空。"), false},
      {QStringLiteral("S"), manyQuestions, QStringLiteral("一个投票最多支持 100 道题目，请重新输入。"),
       false},
      {QStringLiteral("S"),
       Lines(QStringLiteral("Q"), 2) + QStringLiteral("\n\n") + Lines(QStringLiteral("[&]"), 2),
       QStringLiteral("题目的标题不能为空。"), false},
      {QStringLiteral("S"), Lines(QStringLiteral("Q"), 1),
       QStringLiteral("每道题最少需要 2 个选项，请重新输入。"), false},
      {QStringLiteral("S"), Lines(QStringLiteral("Q"), 13),
       QStringLiteral("每道题最多支持 12 个选项，请重新输入。"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    // The recorded message boxes add up over the cases, so they are emptied to compare just the
    // one of this case.
    boxes.clear();
    QStringList questions;
    QString title;
    const bool ok = RunEditor(questions, title, [&](TVoteEditForm* form) {
      form->edtVoteTitle->setText(c.subject);
      form->memQuestions->setPlainText(c.memo);
      form->btnOk->click();
      // A refused OK leaves the dialog open with the focus on the field to correct.
      EXPECT_TRUE(form->isVisible());
      EXPECT_EQ(form->focusWidget(), c.focusOnSubject ? static_cast<QWidget*>(form->edtVoteTitle)
                                                      : static_cast<QWidget*>(form->memQuestions));
      // Ends the dialog, without which Execute would not return; it then reports false and leaves
      // questions empty.
      form->btnCancel->click();
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(boxes, QStringList{c.text});
    EXPECT_TRUE(questions.isEmpty());
  }
}

TEST_F(VoteEditFormTest, KeepsTheSubjectAsTypedAndHandsBackTheMemo) {
  // Both arguments go in and out: they fill the editor, and after OK they hold what was typed.
  QStringList questions = {QStringLiteral("Old"), QStringLiteral("a"), QStringLiteral("b")};
  QString title = QStringLiteral("Before");
  const bool ok = RunEditor(questions, title, [&](TVoteEditForm* form) {
    EXPECT_EQ(form->windowTitle(), QStringLiteral("新建投票"));
    EXPECT_EQ(form->edtVoteTitle->text(), QStringLiteral("Before"));
    EXPECT_EQ(form->memQuestions->toPlainText(), QStringLiteral("Old\na\nb"));
    EXPECT_FALSE(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    form->edtVoteTitle->setText(QStringLiteral("  Lunch  "));
    form->memQuestions->setPlainText(QStringLiteral("Q1\nyes\nno\n\n\nQ2 [&]\nred\ngreen\nblue"));
    // Enter in the subject box is OK.
    QTest::keyClick(form->edtVoteTitle, Qt::Key_Return);
  });
  EXPECT_TRUE(ok);
  EXPECT_TRUE(boxes.isEmpty());
  EXPECT_EQ(title, QStringLiteral("  Lunch  "));
  // Three lines of Q1, two blank ones and four of Q2 make 9, with the title of Q2 at index 5:
  // blank lines and the "[&]" marker come back untouched.
  EXPECT_EQ(questions.size(), 9);
  EXPECT_EQ(questions.at(5), QStringLiteral("Q2 [&]"));
}

TEST_F(VoteEditFormTest, StaysOnTopOverTheFullScreenDataArea) {
  // Set before the editor is made, because the flag is checked on the form as it opens.
  ConfState().CurrentConf()->Layout().MainLayout = cmleDataOpFullScreen;
  QStringList questions;
  QString title;
  RunEditor(questions, title, [&](TVoteEditForm* form) {
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QTest::keyClick(form, Qt::Key_Escape);
  });
  // Puts the shared layout back to the standard one.
  ConfState().CurrentConf()->Layout().MainLayout = cmleStandard;
}

TEST_F(VoteEditFormTest, ClosesAsCancelledWhenThePresenterRoleOrTheConferenceWindowGoes) {
  SetPresenter(true);
  for (bool windowGone : {false, true}) {
    // The first round ends with the role lost, so it is granted again for the second.
    SetPresenter(true);
    QStringList questions;
    QString title;
    const bool ok = RunEditor(questions, title, [&](TVoteEditForm* form) {
      // Filled with content that OK would accept, so that the false result and the empty title
      // below come from the forced close and not from a failed check.
      form->edtVoteTitle->setText(QStringLiteral("S"));
      form->memQuestions->setPlainText(Lines(QStringLiteral("Q"), 2));
      // Another member's permission changes nothing.
      TConfPermissionGrantedMsg other;
      other.UserID = kBobId;
      other.PermissionType = 1;
      m_app->Bus().Send(other);
      EXPECT_TRUE(form->isVisible());
      if (windowGone) {
        TUIConfMainFormDestroyedMsg gone;
        m_app->Bus().Send(gone);
      } else {
        // The role goes while Execute is still running; the form has to close itself, since
        // nothing in this callback presses a button.
        SetPresenter(false);
      }
    });
    EXPECT_FALSE(ok);
    EXPECT_TRUE(title.isEmpty());
  }
}

TEST_F(VoteEditFormTest, IsTranslatedAndLooksFinished) {
  const QString memo = QStringLiteral("Q1\nyes\nno\n\n\nQ2 [&]\nred\ngreen\nblue");
  SaveScreenshots(
      QStringLiteral("votes/VoteEditForm"),
      [&]() -> QWidget* {
        auto* form = CreateForm<TVoteEditForm>(m_owner.get());
        form->edtVoteTitle->setText(QStringLiteral("Team lunch"));
        form->memQuestions->setPlainText(memo);
        form->show();
        EXPECT_EQ(palvotest::MissingLanguageKeys(form), QStringList());
        // Han characters are looked for only under the English language file, where any left over
        // would be an untranslated text.
        if (Translator().FileName().contains(QStringLiteral("en_us")))
          EXPECT_EQ(palvotest::HanTexts(form), QStringList());
        return form;
      },
      [](QWidget* form) { delete form; });
}

}  // namespace
}  // namespace quarv::conftoolstest
