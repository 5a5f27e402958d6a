// The vote texts: the edit text of a presenter's memo, the question and
// answer texts against golden files (and xmllint), and the checks of
// received texts, which are another member's and may be anything.

#include "quarv/VoteTexts.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "ConfToolsTest.h"
#include "quarv/Vote.h"

namespace quarv::conftoolstest {
namespace {

class VoteTextsTest : public ::testing::Test {};

// xmllint's verdict on the text: empty when it is well-formed.
QString XmlLintFaults(const QByteArray& utf8) {
  QProcess lint;
  lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("-")});
  if (!lint.waitForStarted()) return QStringLiteral("xmllint did not start");
  lint.write(utf8);
  lint.closeWriteChannel();
  lint.waitForFinished();
  return lint.exitCode() == 0 ? QString() : QString::fromUtf8(lint.readAllStandardError());
}

// The memo of the editor's help: a single-choice and a multiple-choice
// question, the blank before the marker kept in the title.
const QStringList kMemo = {QStringLiteral("Q1"),
                           QStringLiteral("yes"),
                           QStringLiteral("no"),
                           QString(),
                           QString(),
                           QStringLiteral("Q2 [&]"),
                           QStringLiteral("red"),
                           QStringLiteral("green"),
                           QStringLiteral("blue")};

// Questions with fixed ids, so that their texts can be compared.
void LoadMemo(TVoteQuestionList& questions) {
  ASSERT_TRUE(questions.LoadFromText(kMemo));
  ASSERT_EQ(questions.GetCount(), 2);
  questions.GetItem(0)->QuestionID = QStringLiteral("0A1B2C3D-0000-4000-8000-000000000001");
  questions.GetItem(1)->QuestionID = QStringLiteral("0A1B2C3D-0000-4000-8000-000000000002");
}

TEST_F(VoteTextsTest, TheMemoGivesTwoQuestionsAndItsTextsMatchTheGoldenFiles) {
  TVoteQuestionList questions;
  LoadMemo(questions);
  const TVoteQuestion* q1 = questions.GetItem(0);
  const TVoteQuestion* q2 = questions.GetItem(1);
  EXPECT_EQ(q1->QuestionTitle, QStringLiteral("Q1"));
  EXPECT_EQ(q1->QuestionType, vqtSingleChoice);
  ASSERT_EQ(q1->ChoiceList().GetCount(), 2);
  EXPECT_EQ(q1->ChoiceList().GetItem(1)->ChoiceChar, QStringLiteral("B"));
  EXPECT_EQ(q1->ChoiceList().GetItem(1)->ChoiceText, QStringLiteral("no"));
  EXPECT_EQ(q2->QuestionTitle, QStringLiteral("Q2 "));
  EXPECT_EQ(q2->QuestionType, vqtMultiChoice);
  ASSERT_EQ(q2->ChoiceList().GetCount(), 3);
  EXPECT_EQ(q2->ChoiceList().GetItem(2)->ChoiceChar, QStringLiteral("C"));

  // A title with a tab and line breaks, and the XML specials, are escaped.
  questions.GetItem(0)->QuestionTitle = QStringLiteral("Q1\t<a & \"b\">\r\n'c'");
  const QByteArray questionText = questions.SaveToXmlUtf8(true);
  EXPECT_EQ(QString::fromUtf8(questionText), VoteGolden(QStringLiteral("questions.xml")));
  EXPECT_EQ(XmlLintFaults(questionText), QString());
  TVoteQuestionList back;
  ASSERT_TRUE(TVoteTexts::LoadReceivedQuestions(back, questionText));
  EXPECT_EQ(back.GetItem(0)->QuestionTitle, questions.GetItem(0)->QuestionTitle);
  EXPECT_EQ(back.GetItem(1)->QuestionID, q2->QuestionID);

  TVoteAnswerList answers;
  for (const auto& [id, letters] :
       {std::pair{q1->QuestionID, QStringLiteral("B")}, std::pair{q2->QuestionID, QStringLiteral("AC")}}) {
    TVoteAnswer* answer = answers.Add(New<TVoteAnswer>());
    answer->QuestionID = id;
    answer->AnswerChar = letters;
  }
  const QString answerText = TVoteTexts::AnswerText(answers);
  EXPECT_EQ(answerText, VoteGolden(QStringLiteral("answers.xml")));
  EXPECT_EQ(XmlLintFaults(answerText.toUtf8()), QString());
}

// One answer text of a member with one answer; the vote holds the memo's
// questions: Q1 single choice A/B, Q2 multiple choice A/B/C.
QByteArray AnswerXml(const QString& questionId, const QString& letters) {
  return QStringLiteral(
             "<?xml version=\"1.0\" encoding=\"utf-8\"?><TVoteAnswerList><TVoteAnswer AnswerChar=\"%1\" "
             "QuestionID=\"%2\"/></TVoteAnswerList>")
      .arg(letters, questionId)
      .toUtf8();
}

TEST_F(VoteTextsTest, ReceivedAnswersKeepOnlyTheirQuestionsLetters) {
  TVote vote;
  LoadMemo(vote.QuestionList());
  const QString q1 = vote.QuestionList().GetItem(0)->QuestionID;
  const QString q2 = vote.QuestionList().GetItem(1)->QuestionID;
  struct Case {
    QByteArray text;
    QString kept;  // the answer stored for the question; empty: nothing stored
    QString questionId;
  };
  const Case cases[] = {
      {AnswerXml(q1, QStringLiteral("ABC")), {}, q1},
      {AnswerXml(q1, QStringLiteral("C")), {}, q1},
      {AnswerXml(q1, QStringLiteral("B")), QStringLiteral("B"), q1},
      {AnswerXml(q1, QString()), {}, q1},
      {AnswerXml(q2, QStringLiteral("C")), QStringLiteral("C"), q2},
      {AnswerXml(q2, QStringLiteral("AZ")), QStringLiteral("A"), q2},
      {AnswerXml(q2, QStringLiteral("CA")), QStringLiteral("AC"), q2},
      {AnswerXml(q2, QStringLiteral("AA")), QStringLiteral("A"), q2},
      {AnswerXml(QStringLiteral("NO-SUCH-QUESTION"), QStringLiteral("A")),
       {},
       QStringLiteral("NO-SUCH-QUESTION")},
      {QByteArray("this is no XML <"), {}, q1},
      {QByteArray(), {}, q1},
  };
  int64_t user = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    ++user;
    EXPECT_EQ(TVoteTexts::StoreReceivedAnswers(vote, user, c.text), !c.kept.isEmpty());
    EXPECT_EQ(vote.HasUserAnswered(user), !c.kept.isEmpty());
    EXPECT_EQ(vote.GetUserAnswer(c.questionId, user), c.kept);
  }

  // A repeated answer to one question counts once; a later good text
  // replaces the earlier answers, a bad one leaves them.
  const QByteArray twice = QStringLiteral(
                               "<TVoteAnswerList><TVoteAnswer AnswerChar=\"A\" QuestionID=\"%1\"/>"
                               "<TVoteAnswer AnswerChar=\"B\" QuestionID=\"%1\"/></TVoteAnswerList>")
                               .arg(q1)
                               .toUtf8();
  ASSERT_TRUE(TVoteTexts::StoreReceivedAnswers(vote, 7, twice));
  EXPECT_EQ(vote.UserAnswersList().FindByUserID(7)->AnswerList().GetCount(), 1);
  EXPECT_EQ(vote.UserAnswersList().CountChoice(q1, QStringLiteral("B")), 1);  // user 103 only
  ASSERT_TRUE(TVoteTexts::StoreReceivedAnswers(vote, 7, AnswerXml(q2, QStringLiteral("B"))));
  EXPECT_EQ(vote.GetUserAnswer(q1, 7), QString());
  EXPECT_FALSE(TVoteTexts::StoreReceivedAnswers(vote, 7, "<x"));
  EXPECT_EQ(vote.GetUserAnswer(q2, 7), QStringLiteral("B"));
}

QByteArray QuestionsXml(int questions, int choices) {
  QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><TVoteQuestionList>";
  for (int q = 0; q < questions; ++q) {
    xml += "<TVoteQuestion QuestionID=\"Q" + QByteArray::number(q) +
           "\" QuestionType=\"vqtMultiChoice\" QuestionTitle=\"t\"><ChoiceList>";
    for (int c = 0; c < choices; ++c) xml += "<TVoteChoice ChoiceChar=\"Z\" ChoiceText=\"c\"/>";
    xml += "</ChoiceList></TVoteQuestion>";
  }
  return xml + "</TVoteQuestionList>";
}

TEST_F(VoteTextsTest, ReceivedQuestionsAreShownUpToTheEditorsLimits) {
  struct Case {
    QByteArray text;
    bool loaded;
    int questions;
    int choices;  // of the first question
  };
  const Case cases[] = {
      {QuestionsXml(101, 2), true, 100, 2},
      {QuestionsXml(1, 13), true, 1, 12},
      {QuestionsXml(100, 12), true, 100, 12},
      {QByteArray("<TVoteQuestionList><broken"), false, 0, 0},
      {QByteArray(TVoteTexts::kMaxQuestionTextBytes + 1, ' '), false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.left(60).toStdString());
    TVoteQuestionList questions;
    questions.Add(New<TVoteQuestion>());
    EXPECT_EQ(TVoteTexts::LoadReceivedQuestions(questions, c.text), c.loaded);
    ASSERT_EQ(questions.GetCount(), c.questions);
    if (c.questions == 0) continue;
    const TVoteChoiceList& choices = questions.GetItem(0)->ChoiceList();
    ASSERT_EQ(choices.GetCount(), c.choices);
    // Every choice is lettered by its place, whatever the sender wrote.
    EXPECT_EQ(choices.GetItem(c.choices - 1)->ChoiceChar, QString(QChar('A' + c.choices - 1)));
  }
}

}  // namespace
}  // namespace quarv::conftoolstest
