// The history archive with 5,000 files of 20 KB (absolute figures: no
// program does the same work), run the way the export and import dialogs
// run it: the archive work on the run's thread, its progress queued to the
// dialog's bar. Prints the time of the export and of the import, how often
// the bar repainted, and the longest the GUI thread went without serving a
// 10 ms timer meanwhile (the dialog stays responsive when that stays small).
// Goals of our own: each of export and import within 10 s (100 MB of
// files), the GUI thread never late by more than 100 ms, the bar repainted
// at least 10 times a run. Every file must come back.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <optional>

#include "PairedBench.h"
#include "quarv/BaseHistoryFrm.h"
#include "quarv/GuiServices.h"
#include "quarv/QuarvPaths.h"
#include "quarv/UserDBUpdater.h"

using namespace palvo::bench;
using namespace quarv;

namespace {

class TBenchHistoryForm : public TBaseHistoryForm {
 public:
  using TBaseHistoryForm::TBaseHistoryForm;
  void Start(TWork work) {
    result.reset();
    StartRun(std::move(work));
  }
  std::optional<THistoryArchive::TResult> result;

 protected:
  void RunFinished(THistoryArchive::TResult r, const THistoryArchive::TRun&) override { result = r; }
  QString StopQuestion() const override { return QString(); }
  bool BrowseFile(QString&) override { return false; }
};

class TPaintCounter : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
  long paints = 0;
};

struct TRunFigures {
  double seconds = 0;
  long paints = 0;
  double longestGapMs = 0;
};

// Runs the work in the dialog until it ended, timing it and the GUI thread.
std::optional<TRunFigures> RunInDialog(TBenchHistoryForm& form,
                                       std::function<THistoryArchive::TResult(THistoryArchive::TRun&)> work) {
  TPaintCounter counter;
  form.ProgressBar->installEventFilter(&counter);
  QElapsedTimer sinceTick;
  double longest = 0;
  QTimer ticks;
  ticks.setInterval(10);
  QObject::connect(&ticks, &QTimer::timeout, [&] {
    longest = std::max(longest, static_cast<double>(sinceTick.nsecsElapsed()) / 1e6 - 10);
    sinceTick.restart();
  });
  TRunFigures figures;
  figures.seconds = Seconds([&] {
    sinceTick.start();
    ticks.start();
    form.Start(std::move(work));
    QEventLoop loop;
    QObject::connect(&form, &TBaseHistoryForm::RunEnded, &loop, &QEventLoop::quit);
    if (!form.result) loop.exec();
    ticks.stop();
  });
  form.ProgressBar->removeEventFilter(&counter);
  if (form.result != THistoryArchive::TResult::Done) return std::nullopt;
  figures.paints = counter.paints;
  figures.longestGapMs = longest;
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const Options options = ParseOptions(argc, argv);
  paths::SetShippedDataDir(QCoreApplication::applicationDirPath());
  TGuiServicesScope services;
  QTemporaryDir dir;
  const QString user = dir.path() + QStringLiteral("/user/");
  const QString db = user + QStringLiteral("UserDB.db9");
  QDir().mkpath(user);
  if (!TUserDBUpdater::UpdateFile(db)) {
    std::printf("bench_history: no template %s\n", qPrintable(TUserDBUpdater::TemplateFileName()));
    return 1;
  }
  const long files = Count(options, 5000, 50);
  constexpr int kFileSize = 20 * 1024;
  const auto seed = [&] {
    for (const char* folder : {"Images", "Audios"}) {
      QDir(user + QLatin1String(folder)).removeRecursively();
      QDir().mkpath(user + QLatin1String(folder));
    }
    for (long i = 0; i < files; ++i) {
      QFile file(user + QLatin1String(i % 2 == 0 ? "Images/" : "Audios/") + QString::number(i));
      if (!file.open(QIODevice::WriteOnly)) return false;
      file.write(QByteArray(kFileSize, static_cast<char>(i & 0x7F)));
    }
    return true;
  };
  if (!seed()) return 1;

  constexpr double kRunGoalS = 10;
  constexpr double kLateGoalMs = 100;
  constexpr double kPaintsGoal = 10;
  Table table(options);
  TBenchHistoryForm form(nullptr);
  form.show();
  const QString archive = dir.path() + QStringLiteral("/history.db9");
  std::vector<double> exportSeconds, importSeconds, gaps;
  long paints = -1;
  bool wrong = false;
  for (long round = 0; round < Count(options, 5, 1) && !wrong; ++round) {
    QFile::remove(archive);
    const auto exported = RunInDialog(
        form, [&](THistoryArchive::TRun& run) { return THistoryArchive::Export(db, user, archive, run); });
    if (!exported) {
      wrong = true;
      break;
    }
    for (const char* folder : {"Images", "Audios"}) QDir(user + QLatin1String(folder)).removeRecursively();
    const auto imported = RunInDialog(
        form, [&](THistoryArchive::TRun& run) { return THistoryArchive::Import(archive, db, user, run); });
    // Each folder's count holds "." and "..".
    const long restored =
        QDir(user + QStringLiteral("Images")).count() + QDir(user + QStringLiteral("Audios")).count() - 4;
    if (!imported || restored != files) {
      wrong = true;
      break;
    }
    THistoryArchive::RemoveDatabaseFile(THistoryArchive::NewDatabaseName(db));
    exportSeconds.push_back(exported->seconds);
    importSeconds.push_back(imported->seconds);
    gaps.push_back(std::max(exported->longestGapMs, imported->longestGapMs));
    const long fewest = std::min(exported->paints, imported->paints);
    paints = paints < 0 ? fewest : std::min(paints, fewest);
  }
  const std::string of = std::to_string(files) + " files of 20 KB";
  table.Figure("history export of " + of, "s", exportSeconds, Goal::AtMost, kRunGoalS, wrong);
  table.Figure("history import of " + of, "s", importSeconds, Goal::AtMost, kRunGoalS, wrong);
  table.Figure("the dialog meanwhile: GUI thread late", "ms", gaps, Goal::AtMost, kLateGoalMs, wrong);
  table.Figure("the dialog meanwhile: progress repaints", "paints", static_cast<double>(paints),
               Goal::AtLeast, kPaintsGoal, static_cast<int>(gaps.size()), wrong);
  return table.Finish("bench_history");
}
