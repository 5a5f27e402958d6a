// The published results of a large vote as the 1,000th voter's answer
// arrives: the answer text checked against 100 questions of 12 choices and
// stored, the statistic recomputed and the visible result grids repainted.
// The peer is the same answer read by Qt's stream reader into a running
// tally shown in a plain QTableWidget per question, repainted alike. Goal:
// at most twice its time (a ratio of at least 0.5), and one answer within a
// 16 ms frame, since answers arrive in a burst when a large conference
// votes. Offscreen; --tiny uses 3 questions and 10 voters.

#include <QApplication>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QXmlStreamReader>
#include <memory>
#include <vector>

#include "PairedBench.h"
#include "quarv/AllDataList.h"
#include "quarv/ConfObject.h"
#include "quarv/GuiServices.h"
#include "quarv/PalvoApp.h"
#include "quarv/QuarvPaths.h"
#include "quarv/Vote.h"
#include "quarv/VoteMsgs.h"
#include "quarv/VotePublishingFram.h"
#include "quarv/VoteTexts.h"

namespace {

using palvo::bench::Goal;
using palvo::bench::Options;
using palvo::bench::Seconds;

constexpr int kChoices = 12;
constexpr int kAnswersPerRun = 50;
const QString kVoteId = QStringLiteral("BENCH-VOTE");

// The vote of the given size, published, with voters - 1 answers stored.
quarv::TVote* MakeVote(quarv::TPalvoApp& app, int questions, int voters) {
  quarv::TVote* vote = app.Conf().Votes().Add(quarv::New<quarv::TVote>());
  vote->VoteID = kVoteId;
  vote->VoteTitle = QStringLiteral("Benchmark");
  vote->Status = quarv::TVote::kStatusPublished;
  vote->TotalUserCount = voters;
  for (int q = 0; q < questions; ++q) {
    quarv::TVoteQuestion* question = vote->QuestionList().Add(quarv::New<quarv::TVoteQuestion>());
    question->QuestionID = QStringLiteral("Q%1").arg(q);
    question->QuestionTitle = QStringLiteral("Question %1").arg(q + 1);
    question->QuestionType = quarv::vqtMultiChoice;
    for (int c = 0; c < kChoices; ++c) {
      quarv::TVoteChoice* choice = question->ChoiceList().Add(quarv::New<quarv::TVoteChoice>());
      choice->ChoiceChar = QChar('A' + c);
      choice->ChoiceText = QStringLiteral("Choice %1").arg(c + 1);
    }
  }
  return vote;
}

// One voter's answers: two letters a question, varying with the voter.
QByteArray AnswerText(int questions, int voter) {
  quarv::TVoteAnswerList answers;
  for (int q = 0; q < questions; ++q) {
    quarv::TVoteAnswer* answer = answers.Add(quarv::New<quarv::TVoteAnswer>());
    answer->QuestionID = QStringLiteral("Q%1").arg(q);
    answer->AnswerChar =
        QString(QChar('A' + (voter + q) % kChoices)) + QChar('A' + (voter + q + 5) % kChoices);
    if (answer->AnswerChar.at(0) > answer->AnswerChar.at(1))
      answer->AnswerChar = QString(answer->AnswerChar.at(1)) + answer->AnswerChar.at(0);
  }
  return quarv::TVoteTexts::AnswerText(answers).toUtf8();
}

// Ours: check and store, the bus message the views follow, the repaint.
double OursAnswers(quarv::TPalvoApp& app, quarv::TVotePublishingFrame& frame, const QByteArray& text,
                   int64_t voter) {
  quarv::TVote* vote = app.Conf().Votes().FindByVoteID(kVoteId);
  bool stored = true;
  const double seconds = Seconds([&] {
    for (int i = 0; i < kAnswersPerRun; ++i) {
      stored = quarv::TVoteTexts::StoreReceivedAnswers(*vote, voter, text) && stored;
      quarv::TVoteRecvAnswerMsg msg;
      msg.VoteID = kVoteId;
      msg.UserID = voter;
      app.Bus().Send(msg);
      frame.repaint();
    }
  });
  return stored ? kAnswersPerRun / seconds : -1;
}

// The peer: the same tables as plain QTableWidgets over a running tally.
struct TPlainResults {
  QScrollArea area;
  std::vector<QTableWidget*> tables;
  std::vector<std::vector<int>> tally;
  std::vector<int> lastAnswer;  // the voter's letters a question, replaced by a new answer
  int voters;

  TPlainResults(int questions, int voterCount)
      : tally(questions, std::vector<int>(kChoices)), voters(voterCount) {
    auto* panel = new QWidget;
    auto* layout = new QVBoxLayout(panel);
    for (int q = 0; q < questions; ++q) {
      auto* table = new QTableWidget(kChoices, 3, panel);
      table->setFixedHeight(30 + kChoices * 24);
      for (int c = 0; c < kChoices; ++c)
        for (int column = 0; column < 3; ++column) table->setItem(c, column, new QTableWidgetItem);
      layout->addWidget(table);
      tables.push_back(table);
    }
    area.setWidget(panel);
    area.setWidgetResizable(true);
    lastAnswer.assign(questions, 0);
  }

  bool Apply(const QByteArray& text) {
    QXmlStreamReader reader(text);
    int q = 0;
    while (!reader.atEnd()) {
      reader.readNext();
      if (!reader.isStartElement() || reader.name() != QLatin1String("TVoteAnswer")) continue;
      const QString letters = reader.attributes().value(QLatin1String("AnswerChar")).toString();
      if (q >= static_cast<int>(tally.size())) return false;
      int mask = 0;
      for (const QChar letter : letters) mask |= 1 << (letter.unicode() - 'A');
      for (int c = 0; c < kChoices; ++c) {
        tally[q][c] += ((mask >> c) & 1) - ((lastAnswer[q] >> c) & 1);
        QTableWidget* table = tables[q];
        table->item(c, 1)->setText(QStringLiteral("%1%").arg(100 * tally[q][c] / voters));
        table->item(c, 2)->setText(QString::number(tally[q][c]));
      }
      lastAnswer[q] = mask;
      ++q;
    }
    return !reader.hasError() && q == static_cast<int>(tally.size());
  }
};

double PeerAnswers(TPlainResults& peer, const QByteArray& text) {
  bool ok = true;
  const double seconds = Seconds([&] {
    for (int i = 0; i < kAnswersPerRun; ++i) {
      ok = peer.Apply(text) && ok;
      peer.area.repaint();
    }
  });
  return ok ? kAnswersPerRun / seconds : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = palvo::bench::ParseOptions(argc, argv);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
  quarv::paths::SetShippedDataDir(QStringLiteral(PALVO_BENCH_BIN_DIR));
  quarv::TGuiServicesScope services;
  quarv::TPalvoApp app;
  const int questions = static_cast<int>(palvo::bench::Count(options, 100, 3));
  const int voters = static_cast<int>(palvo::bench::Count(options, 1000, 10));
  palvo::bench::Table table(options);

  quarv::TVote* vote = MakeVote(app, questions, voters);
  for (int voter = 1; voter < voters; ++voter)
    quarv::TVoteTexts::StoreReceivedAnswers(*vote, voter, AnswerText(questions, voter));
  const QByteArray last = AnswerText(questions, voters);
  std::unique_ptr<quarv::TVotePublishingFrame> frame(
      quarv::CreateFrame<quarv::TVotePublishingFrame>(nullptr, false));
  frame->resize(800, 600);
  frame->show();
  frame->SetVote(kVoteId);
  QCoreApplication::processEvents();

  TPlainResults peer(questions, voters);
  peer.area.resize(800, 600);
  peer.area.show();
  QCoreApplication::processEvents();

  table.Compare(
      "the published results as the " + std::to_string(voters) + "th voter's answer arrives (" +
          std::to_string(questions) + " questions of 12 choices)",
      "a QTableWidget per question over a running tally", "answers/s",
      [&] { return OursAnswers(app, *frame, last, voters); }, [&] { return PeerAnswers(peer, last); }, 0.5);
  std::vector<double> perAnswer;
  for (int run = 0; run < options.pairs; ++run) {
    const double rate = OursAnswers(app, *frame, last, voters);
    perAnswer.push_back(rate > 0 ? 1000 / rate : 1e9);
  }
  table.Figure("one answer checked, stored, counted and repainted", "ms", perAnswer, Goal::AtMost, 16);
  return table.Finish("bench_votes");
}
