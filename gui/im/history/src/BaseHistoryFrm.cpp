/*
 * Runs a derived dialog's archive work on a worker thread while the GUI thread stays free.
 * StartRun locks the inputs and starts the thread; the worker leaves its progress steps and its
 * outcome under m_handOver, and queued signals bring the GUI thread to OnProgress and OnRunEnded.
 * OnRunEnded joins the thread through JoinRun, unlocks the inputs and passes the outcome to
 * RunFinished. Closing during a run only sets m_stop after a question; the dialog stays until the
 * run has ended.
 */
#include "quarv/BaseHistoryFrm.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QThread>
#include <QVBoxLayout>

#include "quarv/GuiServices.h"
#include "quarv/QuarvFileDialog.h"
#include "quarv/ReminderSound.h"
#include "quarv/SkinHooks.h"
#include "quarv/SkinObject.h"

namespace quarv {

namespace {
// Between the rows of the client area.
constexpr int kSpacing = 6;
}  // namespace

TBaseHistoryForm::TBaseHistoryForm(QWidget* owner) : TBaseDialogForm(owner) {
  SetBorderStyle(bsDialog);
  SetButtons(kButtonsOkCancel);

  lblFile = new QLabel(pnlBkClient);
  lblFile->setObjectName(QStringLiteral("lblFile"));
  edtFile = new QLineEdit(pnlBkClient);
  edtFile->setObjectName(QStringLiteral("edtFile"));
  skinseam::Attach(edtFile, QStringLiteral("EDIT"));
  lblFile->setBuddy(edtFile);
  btnBrowse = new QPushButton(pnlBkClient);
  btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
  btnBrowse->setAutoDefault(false);
  skinseam::Attach(btnBrowse, QStringLiteral("BUTTON"));
  lblProgress = new QLabel(pnlBkClient);
  lblProgress->setObjectName(QStringLiteral("lblProgress"));
  ProgressBar = new QProgressBar(pnlBkClient);
  ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  // A range of 0 to 1 at value 0 draws an empty bar; a range of 0 to 0 would be Qt's moving busy
  // bar.
  ProgressBar->setRange(0, 1);
  ProgressBar->setValue(0);
  ProgressBar->setTextVisible(false);
  lblProgress->setBuddy(ProgressBar);

  auto* fileRow = new QHBoxLayout;
  fileRow->setSpacing(kSpacing);
  fileRow->addWidget(edtFile, 1);
  fileRow->addWidget(btnBrowse);
  auto* client = new QVBoxLayout(pnlBkClient);
  client->setContentsMargins(kClientBorder * 2, kClientBorder * 2, kClientBorder * 2, kClientBorder);
  client->setSpacing(kSpacing);
  client->addWidget(lblFile);
  client->addLayout(fileRow);
  client->addSpacing(kSpacing);
  client->addWidget(lblProgress);
  client->addWidget(ProgressBar);
  client->addStretch(1);
  resize(kClientWidth, kClientHeight + kBarHeight);

  setTabOrder(edtFile, btnBrowse);
  setTabOrder(btnBrowse, btnOk);
  setTabOrder(btnOk, btnCancel);
  connect(btnBrowse, &QPushButton::clicked, this, [this] { Browse(); });
  // Queued because the worker emits the signal: OnProgress touches widgets and must run on the GUI
  // thread.
  connect(
      this, &TBaseHistoryForm::ProgressPosted, this, [this] { OnProgress(); }, Qt::QueuedConnection);
}

TBaseHistoryForm::~TBaseHistoryForm() {
  // The dialog may go with its owner while a run goes on: the run stops
  // before its next file and is waited for, its outcome dropped.
  if (m_thread != nullptr) {
    m_stop = true;
    THistoryArchive::TRun run;
    JoinRun(run);
  }
}

void TBaseHistoryForm::ShowMessage(const QString& format, const QString& fileName) {
  SkinObject().ShowInfo(this, reminder::FormatS(format, {QDir::toNativeSeparators(fileName)}));
}

void TBaseHistoryForm::FocusFile() {
  edtFile->setFocus();
  edtFile->selectAll();
}

// An existing file is preselected in its folder. For a name not there yet only the folder is set,
// and only if it exists; otherwise the dialog keeps its own start.
void TBaseHistoryForm::StartFileDialogAt(TQuarvFileDialog& dialog, const QString& fileName) {
  if (fileName.isEmpty()) return;
  const QFileInfo info(AbsoluteFromHome(fileName));
  if (info.isFile()) {
    dialog.InitialDir = info.absolutePath();
    dialog.FileName = info.absoluteFilePath();
  } else if (QFileInfo(info.absolutePath()).isDir()) {
    dialog.InitialDir = info.absolutePath();
  }
}

QString TBaseHistoryForm::AbsoluteFromHome(const QString& typed) {
  // The program's folder is no place for user files: names are the home folder's.
  return QDir::cleanPath(QDir::home().absoluteFilePath(QDir::fromNativeSeparators(typed)));
}

void TBaseHistoryForm::Browse() {
  QString fileName = edtFile->text().trimmed();
  if (BrowseFile(fileName)) edtFile->setText(QDir::toNativeSeparators(fileName));
}

// Must not be called while a run is on, since m_thread is overwritten; the export dialog's
// CanApply tests Running() first.
void TBaseHistoryForm::StartRun(TWork work) {
  m_stop = false;
  m_closeAfterRun = false;
  THistoryArchive::TRun run;
  run.Stop = &m_stop;
  std::function<void(int, int)> gate;
  if (auto* hooks = GuiServices().Get<THistoryRunGate>()) gate = hooks->BeforeFile;
  // The dialog outlives the run (its destructor waits for the thread); the
  // queued signal is dropped when the dialog is gone.
  run.Progress = [this, gate](int folder, int position, int count) {
    {
      // The lock ends before the signal and the gate, so a gate that blocks the worker does not
      // hold up OnProgress.
      const std::lock_guard lock(m_handOver);
      m_progress.emplace_back(position, count);
    }
    Q_EMIT ProgressPosted(QPrivateSignal());
    if (gate) gate(folder, position);
  };
  ProgressBar->setRange(0, 1);
  ProgressBar->setValue(0);
  btnOk->setEnabled(false);
  btnBrowse->setEnabled(false);
  edtFile->setReadOnly(true);
  m_running = true;
  // The worker owns its TRun until the work returns, then moves it into m_run under the lock. Stop
  // still points at the dialog's m_stop, which is how the GUI thread reaches the run.
  m_thread = QThread::create([this, work, run = std::move(run)]() mutable {
    const THistoryArchive::TResult result = work(run);
    const std::lock_guard lock(m_handOver);
    m_result = result;
    m_run = std::move(run);
  });
  m_thread->setObjectName(QStringLiteral("HistoryArchive"));
  connect(
      m_thread, &QThread::finished, this, [this] { OnRunEnded(); }, Qt::QueuedConnection);
  m_thread->start();
}

// Takes one step for each signal, as each signal follows one entry. The range changes when a
// folder of another size begins: after 12 of 12, a step of 1 of 5 sets the maximum to 5 and the
// value to 1.
void TBaseHistoryForm::OnProgress() {
  std::pair<int, int> step;
  {
    const std::lock_guard lock(m_handOver);
    if (m_progress.empty()) return;
    step = m_progress.front();
    m_progress.pop_front();
  }
  const auto [position, count] = step;
  if (ProgressBar->maximum() != count) ProgressBar->setRange(0, count);
  ProgressBar->setValue(position);
}

// Needs a started thread. Waiting first ensures that m_result and m_run are filled before they are
// read; the exchange leaves an empty TRun behind.
THistoryArchive::TResult TBaseHistoryForm::JoinRun(THistoryArchive::TRun& run) {
  m_thread->wait();
  THistoryArchive::TResult result;
  {
    const std::lock_guard lock(m_handOver);
    result = m_result;
    run = std::exchange(m_run, THistoryArchive::TRun());
  }
  // The thread's work and what it captured go only after the hand-over.
  delete m_thread;
  m_thread = nullptr;
  return result;
}

void TBaseHistoryForm::OnRunEnded() {
  if (m_thread == nullptr) return;
  // While the stop question is open the end is only noted; CloseQuery queues this call again once
  // the question is answered.
  if (m_asking) {
    m_endPending = true;
    return;
  }
  THistoryArchive::TRun run;
  const THistoryArchive::TResult result = JoinRun(run);
  // Cleared before RunFinished, because CloseQuery refuses to close while it is set.
  m_running = false;
  btnOk->setEnabled(true);
  btnBrowse->setEnabled(true);
  edtFile->setReadOnly(false);
  // RunFinished may show a message box, whose event loop can see the dialog deleted; no member is
  // touched after that.
  const QPointer<TBaseHistoryForm> self(this);
  RunFinished(result, run);
  if (!self) return;
  Q_EMIT RunEnded(result);
  // A result that RunFinished has set, such as mrOk for a run that finished despite the stop, is
  // kept.
  if (m_closeAfterRun && InModalLoop() && ModalResult() == mrNone) SetModalResult(mrCancel);
}

// Answers false for as long as a run is on, even after a confirmed stop; OnRunEnded does the
// closing then.
bool TBaseHistoryForm::CloseQuery() {
  if (!m_running) return TBaseDialogForm::CloseQuery();
  // A stop already asked for: the dialog closes when the run has ended.
  if (m_closeAfterRun || m_asking) return false;
  m_asking = true;
  const QPointer<TBaseHistoryForm> self(this);
  const bool stop = SkinObject().Confirm(this, StopQuestion());
  if (!self) return false;
  m_asking = false;
  if (stop) {
    m_stop = true;
    m_closeAfterRun = true;
    btnCancel->setEnabled(false);
  }
  // The run ended during the question. Its end is queued, so that it is handled after this call
  // has returned.
  if (m_endPending) {
    m_endPending = false;
    QMetaObject::invokeMethod(
        this, [this] { OnRunEnded(); }, Qt::QueuedConnection);
  }
  return false;
}

}  // namespace quarv
