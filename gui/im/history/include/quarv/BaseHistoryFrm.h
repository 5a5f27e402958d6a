#pragma once

// What the history export and import dialogs share: a file name with a
// Browse button, a progress bar with its label, and the run of the archive
// work on a thread of its own while the dialog stays responsive. While a
// run goes on, OK is disabled and Cancel, Escape and closing ask the
// dialog's stop question; Yes stops the run before its next file and the
// dialog closes once the run has ended.
//
// GUI thread only (the run's work excepted).

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>

#include "quarv/BaseDialogFrm.h"
#include "quarv/HistoryArchive.h"

class QThread;

namespace quarv {

class TQuarvFileDialog;

// Entry of the services object that tests use to hold a run before a file
// (called on the run's thread with the folder and the file's number).
struct THistoryRunGate {
  std::function<void(int folder, int position)> BeforeFile;
};

class TBaseHistoryForm : public TBaseDialogForm {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 440;
  static constexpr int kClientHeight = 150;

  explicit TBaseHistoryForm(QWidget* owner = nullptr);
  ~TBaseHistoryForm() override;

  // True while a run is in progress.
  bool Running() const { return m_running; }

  QLabel* lblFile;
  QLineEdit* edtFile;
  QPushButton* btnBrowse;
  QLabel* lblProgress;
  QProgressBar* ProgressBar;

 Q_SIGNALS:
  // The run ended (done, stopped or failed) and its outcome was shown.
  void RunEnded(THistoryArchive::TResult result);
  // The run's thread queued a progress step (Any thread).
  void ProgressPosted(QPrivateSignal);

 protected:
  using TWork = std::function<THistoryArchive::TResult(THistoryArchive::TRun& run)>;

  // Starts the work on its own thread: OK disabled, the running flag set.
  void StartRun(TWork work);
  // On the GUI thread after the run's thread ended, the running flag
  // cleared; the dialog closes afterwards with Cancel when a stop was asked.
  virtual void RunFinished(THistoryArchive::TResult result, const THistoryArchive::TRun& run) = 0;
  virtual QString StopQuestion() const = 0;
  // Fills the dialog's file dialog; true and the chosen name on OK.
  virtual bool BrowseFile(QString& fileName) = 0;
  // A message box owned by the dialog, with a %s filled with the file name.
  void ShowMessage(const QString& format, const QString& fileName);
  // The edit gets the focus with its text selected.
  void FocusFile();
  // The file dialog starts on the named file when it exists, else in the
  // name's folder when that exists.
  static void StartFileDialogAt(TQuarvFileDialog& dialog, const QString& fileName);
  // A typed name made absolute against the home folder.
  static QString AbsoluteFromHome(const QString& typed);

  bool CloseQuery() override;

 private:
  void Browse();
  void OnProgress();
  void OnRunEnded();
  // Waits for the run's thread, takes its outcome and deletes the thread.
  THistoryArchive::TResult JoinRun(THistoryArchive::TRun& run);

  bool m_running = false;
  // A stop question is open: the end of the run waits for its answer.
  bool m_asking = false;
  bool m_endPending = false;
  bool m_closeAfterRun = false;
  std::atomic<bool> m_stop{false};
  QThread* m_thread = nullptr;
  // The run's thread hands its progress and its outcome over under this
  // lock: the queued calls and QThread::wait order them too, but through
  // Qt's own locks, which ThreadSanitizer cannot see.
  std::mutex m_handOver;
  // Under m_handOver: the steps (position, count) not yet shown, oldest
  // first, and the ended run with its result.
  std::deque<std::pair<int, int>> m_progress;
  THistoryArchive::TRun m_run;
  THistoryArchive::TResult m_result = THistoryArchive::TResult::Done;
};

}  // namespace quarv
