/*
 * Shows log entries in a table, with the full text of the current row in a read-only box below it.
 * AddLog may run outside the GUI thread, so it touches no widget: it stores the entry under m_lock
 * and queues one call to LogsChanged. That call runs on the form's thread, brings the model's row
 * count up to date and, with auto scroll on, selects the last row, which in turn fills the text
 * box. Widgets are touched after the lock is released, because the view itself reads the items
 * under that lock.
 */
#include "quarv/ViewLogFrm.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QThread>
#include <QVBoxLayout>

#include "LogItemModel.h"
#include "quarv/FormClassRegistry.h"
#include "quarv/QuarvSysfn.h"

namespace quarv {

TViewLogForm::TViewLogForm(QWidget* owner) : TBaseForm(owner) {
  setObjectName(QStringLiteral("ViewLogForm"));
  setWindowTitle(QStringLiteral("Log Viewer"));
  resize(900, 600);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);

  pnlToolBar = new QWidget(this);
  pnlToolBar->setObjectName(QStringLiteral("pnlToolBar"));
  auto* bar = new QHBoxLayout(pnlToolBar);
  bar->setContentsMargins(0, 0, 0, 0);
  btnClear = new QPushButton(QStringLiteral("Clear"), pnlToolBar);
  btnClear->setObjectName(QStringLiteral("btnClear"));
  cbAutoScroll = new QCheckBox(QStringLiteral("Auto Scroll"), pnlToolBar);
  cbAutoScroll->setObjectName(QStringLiteral("cbAutoScroll"));
  cbAutoScroll->setChecked(true);
  bar->addWidget(btnClear);
  bar->addWidget(cbAutoScroll);
  bar->addStretch();

  Splitter = new QSplitter(Qt::Vertical, this);
  Splitter->setObjectName(QStringLiteral("Splitter"));
  // The splitter takes its children in the order they are created, so the table is index 0 and the
  // text box index 1; the stretch factors further down rely on this.
  lvLogs = new QTableView(Splitter);
  lvLogs->setObjectName(QStringLiteral("lvLogs"));
  lvLogs->setAccessibleName(QStringLiteral("Logs"));
  m_model = new TLogItemModel(this);
  // The model must be set before the connection at the end of the constructor, since setModel
  // replaces the selection model whose signal is used there.
  lvLogs->setModel(m_model);
  lvLogs->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvLogs->setSelectionMode(QAbstractItemView::SingleSelection);
  lvLogs->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvLogs->setWordWrap(false);
  lvLogs->setTabKeyNavigation(false);  // Tab leaves the list for the buttons
  lvLogs->verticalHeader()->hide();
  lvLogs->verticalHeader()->setDefaultSectionSize(lvLogs->fontMetrics().height() + 6);
  lvLogs->horizontalHeader()->setStretchLastSection(true);
  lvLogs->setColumnWidth(0, 150);
  lvLogs->setColumnWidth(1, 70);
  memContent = new QPlainTextEdit(Splitter);
  memContent->setObjectName(QStringLiteral("memContent"));
  memContent->setAccessibleName(QStringLiteral("Content"));
  memContent->setReadOnly(true);
  memContent->setLineWrapMode(QPlainTextEdit::NoWrap);
  memContent->setTabChangesFocus(true);
  Splitter->setStretchFactor(0, 3);
  Splitter->setStretchFactor(1, 2);

  layout->addWidget(pnlToolBar);
  layout->addWidget(Splitter, 1);
  setTabOrder(lvLogs, memContent);
  setTabOrder(memContent, btnClear);
  setTabOrder(btnClear, cbAutoScroll);

  connect(btnClear, &QPushButton::clicked, this, &TViewLogForm::btnClearClick);
  connect(lvLogs->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          &TViewLogForm::lvLogsChange);
}

TViewLogForm::~TViewLogForm() = default;

// Stores one entry and makes sure an update is pending. With three calls before the GUI thread
// gets to run, the first exchange returns false and queues LogsChanged; the other two return true
// and queue nothing. The method is found by its name at run time, so renaming LogsChanged without
// changing the string would still compile.
void TViewLogForm::AddLog(TLogTypeEnum type, const QString& text, qsizetype size, const void* data) {
  {
    std::lock_guard lock(m_lock);
    // The whole list is dropped once it has gone over the limit, not just its oldest entry. If
    // kMaxItems were 100, the list could grow to 101, and the next call would clear it and leave
    // one entry.
    if (m_items.GetCount() > kMaxItems) m_items.Clear();
    auto item = std::make_unique<TLogItem>();
    item->DateTime = QDateTimeToDateTime(QDateTime::currentDateTime());
    item->LogType = type;
    item->Content = text;
    // This constructor copies the bytes, so the caller may free its buffer once AddLog returns.
    if (data != nullptr && size > 0) item->Payload = QByteArray(static_cast<const char*>(data), size);
    m_items.Add(std::move(item));
  }
  // One queued call at a time tells the view: a burst of events costs one
  // update. Called by name, so the hand-over carries no object of ours: the
  // view reads the items under m_lock, which race checkers see.
  if (!m_updatePending.exchange(true)) QMetaObject::invokeMethod(this, "LogsChanged", Qt::QueuedConnection);
}

int TViewLogForm::ItemCount() const {
  std::lock_guard lock(m_lock);
  return m_items.GetCount();
}

// The range check matters because the table can lag behind the list: AddLog may have cleared it
// while old rows are still on screen. Such a row yields an empty string.
QString TViewLogForm::ItemText(int row) const {
  std::lock_guard lock(m_lock);
  if (row < 0 || row >= m_items.GetCount()) return QString();
  const TLogItem* item = m_items.Item(row);
  QString text = item->Content;
  if (!item->Payload.isEmpty())
    text += QLatin1Char('\n') + kPayloadSeparator + QLatin1Char('\n') + QString::fromUtf8(item->Payload);
  return text;
}

void TViewLogForm::LogsChanged() {
  // The flag is reset before the count is read. An entry added after the reset queues a further
  // update; if the reset came last, an entry added in between could stay unseen until the next
  // one.
  m_updatePending = false;
  const int count = ItemCount();
  m_model->SetRowCount(count);
  // Repaints even if the count is unchanged, because the list may have been cleared and refilled
  // to the same length.
  lvLogs->viewport()->update();
  // A hidden form still gets its row count, but its selection does not move. With 5 entries the
  // row selected is 4.
  if (isVisible() && cbAutoScroll->isChecked() && count > 0) {
    const QModelIndex last = m_model->index(count - 1, 0);
    lvLogs->setCurrentIndex(last);
    lvLogs->scrollTo(last);
  }
}

void TViewLogForm::lvLogsChange() {
  const QModelIndex current = lvLogs->currentIndex();
  memContent->setPlainText(current.isValid() ? ItemText(current.row()) : QString());
}

void TViewLogForm::btnClearClick() {
  {
    // Held just for the clearing; the model and text box are reset after the block ends.
    std::lock_guard lock(m_lock);
    m_items.Clear();
  }
  m_model->SetRowCount(0);
  memContent->clear();
}

// Creates the shared viewer on first use and returns the same one afterwards. The static is a
// plain pointer, so no widget destructor runs when statics are torn down at exit.
TViewLogForm& ViewLogForm() {
  Q_ASSERT_X(QCoreApplication::instance() == nullptr || QThread::currentThread() == qApp->thread(),
             "ViewLogForm", "the viewer is made on the GUI thread");
  static TViewLogForm* form = [] {
    auto* created = CreateForm<TViewLogForm>();
    created->setWindowState(Qt::WindowMaximized);
    return created;
  }();
  return *form;
}

QUARV_REGISTER_FORM_CLASS(TViewLogForm,
                          [](QWidget* owner) -> QWidget* { return CreateForm<TViewLogForm>(owner); });

}  // namespace quarv
