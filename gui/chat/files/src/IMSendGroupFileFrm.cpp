/*
 * Manages a queue of files sent to single members of a group and shows it as a table. AddFiles
 * stores a record per member and file in the database and in the window context's list, and a
 * timer calls SendNext to start waiting records one at a time. Bus messages, matched by file id,
 * then carry a record on through SetState, which updates memory, database and view. The model
 * holds no rows of its own, so a change in the number of records needs Reload, while changed
 * contents need RefreshRows. SendGroupFileForm and FreeSendGroupFileForm manage one shared
 * instance.
 */
#include "quarv/IMSendGroupFileFrm.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPointer>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "quarv/CmdSenders.h"
#include "quarv/FadexFile.h"
#include "quarv/FileTransCmdSender.h"
#include "quarv/FileTransMsgs.h"
#include "quarv/FormClassRegistry.h"
#include "quarv/GroupFileTransTable.h"
#include "quarv/GuiServices.h"
#include "quarv/GuiTimer.h"
#include "quarv/IMMainFrm.h"
#include "quarv/IconsForm.h"
#include "quarv/MovableCtrls.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvFilefn.h"
#include "quarv/QuarvStrfn.h"
#include "quarv/QuarvSysfn.h"
#include "quarv/QuarvSystem.h"
#include "quarv/SkinObject.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"
#include "quarv/UserDB.h"
#include "quarv/UserDBClasses.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// The order is shared with the column widths and with the captions in Translate, so a new column
// has to be added in all three places. gfcCount stays last, as it serves as the number of columns.
enum TGroupFileColumn { gfcFileName, gfcRecipient, gfcGroup, gfcSendTime, gfcState, gfcCount };
// There are four widths for five columns: the state column is the last section and stretches over
// the remaining space.
constexpr int kGroupFileColumnWidths[] = {200, 100, 120, 100};
constexpr int kGroupFileButtonsHeight = 34;
// The sending line of an offline file.
constexpr int kGroupFileLineType = 2;

TGroupFileTransRecordList& GroupFileRecords() { return WindowCtx().GroupFileTransRecords(); }

// Gives null while the context has no user database, so callers test the result before each use.
TGroupFileTransTable* GroupFileTable() {
  TUserDB* db = WindowCtx().MyUserDB();
  return db != nullptr ? &db->GroupFileTransTable() : nullptr;
}

int64_t NowUtcSeconds() { return QDateTime::currentSecsSinceEpoch(); }

// These states can still be canceled. The others, error codes stored by OnFailure included, count
// as finished and may be sent again.
bool IsActiveGroupFileState(int64_t state) {
  return state == gftsWaitFor || state == gftsSending || state == gftsPaused;
}

// Returned by reference, so that callers can set or clear the stored pointer itself.
TIMSendGroupFileForm*& GroupFileFormInstance() {
  static TIMSendGroupFileForm* form = nullptr;
  return form;
}

}  // namespace

// The records as the table's rows, read from the list at every call.
class TGroupFileTransModel : public QAbstractTableModel {
 public:
  explicit TGroupFileTransModel(TIMSendGroupFileForm* form) : QAbstractTableModel(form), m_form(form) {}

  // The table is flat: a valid parent is a cell, and cells have no children.
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : m_form->RowCount(); }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : gfcCount; }
  QVariant data(const QModelIndex& index, int role) const override {
    return index.isValid() ? m_form->CellData(index.row(), index.column(), role) : QVariant();
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    // Until captions are set the list is empty, and the size test then answers with an empty value
    // instead of reading past the end.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= m_headers.size())
      return QVariant();
    return m_headers.at(section);
  }
  // The captions are the translator's to set.
  bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role) override {
    // The first accepted call pads the list to five empty captions, so sections may be set in any
    // order. Setting section 3 first, for example, fills slots 0 to 4 and then replaces slot 3.
    if (orientation != Qt::Horizontal || role != Qt::EditRole || section < 0 || section >= gfcCount)
      return false;
    while (m_headers.size() < gfcCount) m_headers << QString();
    m_headers[section] = value.toString();
    Q_EMIT headerDataChanged(Qt::Horizontal, section, section);
    return true;
  }
  // For added or removed rows. A model reset makes the view drop its selection and current cell.
  void Reset() {
    beginResetModel();
    endResetModel();
  }
  // For changed cell contents with the same number of rows, which keeps the selection. An empty
  // table emits nothing, since its last row would be -1.
  void Changed() {
    if (rowCount(QModelIndex()) > 0)
      Q_EMIT dataChanged(index(0, 0), index(rowCount(QModelIndex()) - 1, gfcCount - 1));
  }

 private:
  TIMSendGroupFileForm* m_form;
  QStringList m_headers;
};

TIMSendGroupFileForm::TIMSendGroupFileForm(QWidget* owner) : TBaseForm(owner) {
  setObjectName(QStringLiteral("IMSendGroupFileForm"));
  resize(kWidth, kHeight);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  // Each action is named here because the button loop below derives the button names from the
  // action names.
  auto newAction = [this](const char* name, void (TIMSendGroupFileForm::*execute)()) {
    auto* action = new QAction(this);
    action->setObjectName(QLatin1String(name));
    connect(action, &QAction::triggered, this, execute);
    return action;
  };
  acPause = newAction("acPause", &TIMSendGroupFileForm::acPauseExecute);
  acResume = newAction("acResume", &TIMSendGroupFileForm::acResumeExecute);
  acCancel = newAction("acCancel", &TIMSendGroupFileForm::acCancelExecute);
  acSendAgain = newAction("acSendAgain", &TIMSendGroupFileForm::acSendAgainExecute);
  acDelete = newAction("acDelete", &TIMSendGroupFileForm::acDeleteExecute);
  acSelectAll = newAction("acSelectAll", &TIMSendGroupFileForm::acSelectAllExecute);

  pnlButtons = new TMvsPanel(this);
  pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
  pnlButtons->setFixedHeight(kGroupFileButtonsHeight);
  auto* buttons = new QHBoxLayout(pnlButtons);
  buttons->setContentsMargins(4, 2, 4, 2);
  QWidget* previous = nullptr;
  // acSelectAll is left out of the button row and appears in the context menu alone.
  for (QAction* action : {acPause, acResume, acCancel, acSendAgain, acDelete}) {
    auto* button = new QToolButton(pnlButtons);
    // Drops the "ac" prefix: "acPause" becomes "btnPause".
    button->setObjectName(QStringLiteral("btn") + action->objectName().mid(2));
    // The button takes its text and enabled state from the action, so Translate and UpdateActions
    // serve buttons and menu alike.
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setFocusPolicy(Qt::TabFocus);
    buttons->addWidget(button);
    if (previous != nullptr) setTabOrder(previous, button);
    previous = button;
  }
  buttons->addStretch(1);
  layout->addWidget(pnlButtons);

  m_model = new TGroupFileTransModel(this);
  lvGroupFileTrans = new QTableView(this);
  lvGroupFileTrans->setObjectName(QStringLiteral("lvGroupFileTrans"));
  lvGroupFileTrans->setModel(m_model);
  lvGroupFileTrans->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvGroupFileTrans->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lvGroupFileTrans->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvGroupFileTrans->setShowGrid(true);
  lvGroupFileTrans->setWordWrap(false);
  lvGroupFileTrans->setIconSize(QSize(32, 32));
  lvGroupFileTrans->verticalHeader()->hide();
  lvGroupFileTrans->verticalHeader()->setDefaultSectionSize(36);
  lvGroupFileTrans->horizontalHeader()->setStretchLastSection(true);
  lvGroupFileTrans->horizontalHeader()->setHighlightSections(false);
  // Stops before gfcState, which has no entry in the width array.
  for (int column = 0; column < gfcState; ++column)
    lvGroupFileTrans->setColumnWidth(column, kGroupFileColumnWidths[column]);
  lvGroupFileTrans->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(lvGroupFileTrans, 1);
  if (previous != nullptr) setTabOrder(previous, lvGroupFileTrans);

  ppGroupFile = new QMenu(this);
  ppGroupFile->setObjectName(QStringLiteral("ppGroupFile"));
  ppGroupFile->addActions({acPause, acResume, acCancel, acSendAgain});
  ppGroupFile->addSeparator();
  ppGroupFile->addActions({acDelete, acSelectAll});
  connect(lvGroupFileTrans, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    // Record states can change while the menu is closed, so the actions are brought up to date
    // before it opens.
    UpdateActions();
    const QPoint global = lvGroupFileTrans->viewport()->mapToGlobal(pos);
    // A popup runner set in the GUI services takes precedence; otherwise the menu runs its own
    // loop.
    if (const auto& run = GuiServices().RunPopupMenu) {
      run(ppGroupFile, global);
    } else {
      ppGroupFile->exec(global);
    }
  });
  // Must follow setModel, which gives the view a new selection model; a connection to an earlier
  // one would not see later selections.
  connect(lvGroupFileTrans->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &TIMSendGroupFileForm::UpdateActions);

  m_timer = new TGuiTimer(this);
  m_timer->SetInterval(kSendIntervalMs);
  connect(m_timer, &TGuiTimer::Timeout, this, &TIMSendGroupFileForm::SendNext);
  m_timer->Start();

  TQMsgMonitor& bus = WindowCtx().Bus();
  // Registered after the widgets and the model exist, because the handlers refresh the table and
  // the actions.
  bus.AddListener(this, &TIMSendGroupFileForm::OnBegin);
  bus.AddListener(this, &TIMSendGroupFileForm::OnProgress);
  bus.AddListener(this, &TIMSendGroupFileForm::OnEnd);
  bus.AddListener(this, &TIMSendGroupFileForm::OnCanceled);
  bus.AddListener(this, &TIMSendGroupFileForm::OnFailure);
  bus.AddListener(this, &TIMSendGroupFileForm::OnRecvResult);
  UpdateActions();
}

TIMSendGroupFileForm::~TIMSendGroupFileForm() {
  // First of all, so that no bus message reaches handlers whose table and model are being deleted.
  WindowCtx().Bus().RemoveListener(this);
  // The model reads this form: the list lets go of it before the form is gone.
  delete lvGroupFileTrans;
  delete m_model;
  // The form class registry can create other instances, and the end of one of those must not clear
  // the shared pointer.
  if (GroupFileFormInstance() == this) GroupFileFormInstance() = nullptr;
}

void TIMSendGroupFileForm::Translate() {
  setWindowTitle(QStringLiteral("部门中发送文件管理"));
  acPause->setText(QStringLiteral("暂停发送"));
  acResume->setText(QStringLiteral("继续发送"));
  acCancel->setText(QStringLiteral("取消发送"));
  acSendAgain->setText(QStringLiteral("重新发送"));
  acSelectAll->setText(QStringLiteral("全选"));
  acDelete->setText(QStringLiteral("删除"));
  lvGroupFileTrans->setAccessibleName(QStringLiteral("发送记录"));
  // Listed in the order of TGroupFileColumn, as the loop below uses the column number as the
  // index.
  const QStringList captions{QStringLiteral("文件名"), QStringLiteral("接收人"), QStringLiteral("所在部门"),
                             QStringLiteral("发送时间"), QStringLiteral("状态")};
  for (int column = 0; column < gfcCount; ++column)
    m_model->setHeaderData(column, Qt::Horizontal, captions.at(column));
  TBaseForm::Translate();
  // State texts are looked up when a cell is read, so the rows are redrawn to pick up the new
  // language.
  RefreshRows();
}

int TIMSendGroupFileForm::RowCount() const { return GroupFileRecords().GetCount(); }

TGroupFileTransRecord* TIMSendGroupFileForm::RecordAt(int row) const {
  TGroupFileTransRecordList& records = GroupFileRecords();
  // A row outside the list gives null, which protects callers holding a row number from before a
  // deletion.
  return row >= 0 && row < records.GetCount() ? records.GetItem(row) : nullptr;
}

QList<int> TIMSendGroupFileForm::SelectedRows() const {
  QList<int> rows;
  for (const QModelIndex& index : lvGroupFileTrans->selectionModel()->selectedRows()) rows << index.row();
  // The selection model promises no order. acDeleteExecute depends on ascending rows to delete
  // from the end.
  std::sort(rows.begin(), rows.end());
  return rows;
}

void TIMSendGroupFileForm::SelectRows(const QList<int>& rows) {
  QItemSelection selection;
  for (int row : rows) {
    // Rows outside the list are skipped, and the rest are collected so the selection is replaced
    // in one step.
    if (row >= 0 && row < RowCount())
      selection.select(m_model->index(row, 0), m_model->index(row, gfcCount - 1));
  }
  lvGroupFileTrans->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  // NoUpdate moves the current cell without disturbing the selection just made.
  if (!rows.isEmpty())
    lvGroupFileTrans->selectionModel()->setCurrentIndex(m_model->index(rows.first(), 0),
                                                        QItemSelectionModel::NoUpdate);
  UpdateActions();
}

int64_t TIMSendGroupFileForm::BytesOf(const TGroupFileTransRecord& record) const {
  // Counts as 0 until the first message for this file id arrives.
  return m_bytes.value(record.FileID, 0);
}

QString TIMSendGroupFileForm::StateText(const TGroupFileTransRecord& record) const {
  switch (record.TransState) {
    case gftsWaitFor:
      return ResWaitFor.Text();
    case gftsSending: {
      // An empty file shows 0 %: nothing to measure against.
      const int64_t percent = record.FileBytes > 0 ? BytesOf(record) * 100 / record.FileBytes : 0;
      // The clamp keeps the display within 0 to 100 if the reported bytes exceed the size noted
      // when the file was queued.
      return WideFormat(ResTransingFmt.Text(), static_cast<int>(std::clamp<int64_t>(percent, 0, 100)));
    }
    case gftsPaused:
      return ResPaused.Text();
    case gftsSent:
      return ResSendSuccess.Text();
    case gftsCanceled:
      return ResSendCanceled.Text();
    case gftsRemoteReceived:
      return ResRemoteRecved.Text();
    case gftsRemoteRefused:
      return ResRemoteRefused.Text();
    // OnFailure stores the error code itself as the state, so values not listed above read as a
    // failure.
    default:
      return ResSendFailure.Text();
  }
}

// An invalid colour means no override, and CellData turns it into an empty value. Canceled,
// refused and failed records fall through to red.
QColor TIMSendGroupFileForm::StateColor(int64_t transState) {
  switch (transState) {
    case gftsWaitFor:
    case gftsSending:
    case gftsPaused:
    case gftsSent:
      // The skin's text colour.
      return QColor();
    case gftsRemoteReceived:
      return QColor::fromRgb(kReceivedColor);
    default:
      return QColor(Qt::red);
  }
}

bool TIMSendGroupFileForm::IsBoldState(int64_t transState) {
  return transState == gftsSending || transState == gftsPaused;
}

int TIMSendGroupFileForm::IconIndexOf(const TGroupFileTransRecord& record) const {
  // Cells are read on every repaint, so the icon index is looked up once per file id and kept
  // until acDeleteExecute removes it.
  const auto it = m_icons.constFind(record.FileID);
  if (it != m_icons.constEnd()) return *it;
  const int index = IconsForm().sil32.GetFileIconIndex(QFileInfo(record.FileName).fileName());
  m_icons.insert(record.FileID, index);
  return index;
}

QVariant TIMSendGroupFileForm::CellData(int row, int column, int role) const {
  const TGroupFileTransRecord* record = RecordAt(row);
  // The view may ask for a row that has just left the list; it then gets an empty value.
  if (record == nullptr) return QVariant();
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      switch (column) {
        case gfcFileName:
          return QFileInfo(record->FileName).fileName();
        case gfcRecipient:
          return record->ToUserNickName;
        case gfcGroup:
          return record->GroupName;
        case gfcSendTime:
          // A waiting record's SaveDate is the time it was queued, not sent, so a dash is shown
          // until SendNext stores the start time.
          if (record->TransState == gftsWaitFor) return QStringLiteral("-");
          return TPalvofn::FormatChatTime(TQuarvSysfn::UtcUnixToLocal(record->SaveDate));
        case gfcState:
          return StateText(*record);
        default:
          return QVariant();
      }
    case Qt::DecorationRole:
      if (column != gfcFileName) return QVariant();
      return QPixmap::fromImage(IconsForm().sil32.GetImage(IconIndexOf(*record)));
    case Qt::ToolTipRole:
      // The cell shows the bare file name, and the tooltip gives the full stored path.
      return column == gfcFileName ? record->FileName : QVariant();
    case Qt::ForegroundRole: {
      const QColor colour = StateColor(record->TransState);
      return colour.isValid() ? QVariant(colour) : QVariant();
    }
    case Qt::FontRole: {
      QFont font = QApplication::font("QMenu");
      font.setBold(IsBoldState(record->TransState));
      return font;
    }
    default:
      return QVariant();
  }
}

// Also renews the actions, because a new state changes what is allowed on a selected record even
// when the selection stays the same.
void TIMSendGroupFileForm::RefreshRows() {
  static_cast<TGroupFileTransModel*>(m_model)->Changed();
  lvGroupFileTrans->viewport()->update();
  UpdateActions();
}

// Needed after inserting or deleting records, as the view otherwise keeps its old row count.
void TIMSendGroupFileForm::Reload() {
  static_cast<TGroupFileTransModel*>(m_model)->Reset();
  UpdateActions();
}

void TIMSendGroupFileForm::AddFiles(TGroupType groupType, const QString& groupName, const QStringList& files,
                                    const QList<TUser*>& members, int64_t groupId) {
  TGroupFileTransRecordList& records = GroupFileRecords();
  TGroupFileTransTable* table = GroupFileTable();
  const int64_t me = WindowCtx().MyUserID();
  // From the last to the first, each put at the top: the list then shows
  // them in the given order.
  for (auto member = members.crbegin(); member != members.crend(); ++member) {
    if (*member == nullptr) continue;
    // With members A, B and files 1, 2 the inserts run B2, B1, A2, A1, and the list reads A1, A2,
    // B1, B2. The whole batch lands above older records.
    for (auto file = files.crbegin(); file != files.crend(); ++file) {
      auto record = New<TGroupFileTransRecord>();
      record->OwnerUserID = me;
      record->GroupType = groupType;
      record->GroupID = groupId;
      record->GroupName = groupName;
      record->ToUserID = (*member)->GetUserID();
      record->ToUserNickName = (*member)->GetDisplayName();
      // The same file sent to two members gets two ids, so bus messages can tell the transfers
      // apart.
      record->FileID = TQuarvStrfn::NewGuidNoBraces();
      record->FileName = *file;
      record->FileBytes = TQuarvFilefn::GetFileSize(*file);
      record->TransState = gftsWaitFor;
      record->SaveDate = NowUtcSeconds();
      // Without a database, or when the insert fails, the record is dropped here and never reaches
      // the list, so nothing is queued that is not also stored.
      if (table == nullptr || !table->Insert(*record)) continue;
      // The list takes the record over from the smart pointer.
      records.Insert(0, record.release());
    }
  }
  Reload();
}

void TIMSendGroupFileForm::SendNext() {
  TGroupFileTransRecordList& records = GroupFileRecords();
  // One paused record anywhere holds back the entire queue, so this check runs over the full list
  // before anything is started. Records already sending do not hold it back.
  for (int i = 0; i < records.GetCount(); ++i) {
    if (records.GetItem(i)->TransState == gftsPaused) return;
  }
  // The scan starts at the top, so a newly added batch goes ahead of older waiting records. One
  // record is started per timer tick.
  for (int i = 0; i < records.GetCount(); ++i) {
    TGroupFileTransRecord& record = *records.GetItem(i);
    if (record.TransState != gftsWaitFor) continue;
    TFadexFile file;
    file.id = record.FileID;
    file.name = record.FileName;
    WindowCtx().CmdSenders().FileTrans().InviteImFile(file, record.ToUserID, kGroupFileLineType);
    // Replaces the queueing time with the start time, in memory and in the database, before the
    // state change makes the table show it.
    record.SaveDate = NowUtcSeconds();
    if (TGroupFileTransTable* table = GroupFileTable()) table->SetSaveDate(record.ID, record.SaveDate);
    // Leaving the waiting state is what stops the next tick from inviting the same file again.
    SetState(record, gftsSending);
    return;
  }
}

// Memory changes first because RefreshRows reads the record back for both the cells and the
// actions. With no database, the change lives in memory alone.
void TIMSendGroupFileForm::SetState(TGroupFileTransRecord& record, int64_t state) {
  record.TransState = state;
  if (TGroupFileTransTable* table = GroupFileTable()) table->SetTransState(record.ID, state);
  RefreshRows();
}

TGroupFileTransRecord* TIMSendGroupFileForm::SingleSelected() const {
  const QList<int> rows = SelectedRows();
  // None or several selected rows give null, which switches off the actions that work on a single
  // record.
  return rows.size() == 1 ? RecordAt(rows.first()) : nullptr;
}

void TIMSendGroupFileForm::UpdateActions() {
  const TGroupFileTransRecord* one = SingleSelected();
  // The fallback value decides nothing, since the four tests below also require a record.
  const int64_t state = one != nullptr ? one->TransState : 1;
  acPause->setEnabled(one != nullptr && state == gftsSending);
  acResume->setEnabled(one != nullptr && state == gftsPaused);
  acCancel->setEnabled(one != nullptr && IsActiveGroupFileState(state));
  acSendAgain->setEnabled(one != nullptr && !IsActiveGroupFileState(state));
  const int selected = static_cast<int>(SelectedRows().size());
  acDelete->setEnabled(selected > 0);
  // With three rows, two selected leaves the action on and three selected turns it off.
  acSelectAll->setEnabled(RowCount() > 0 && selected < RowCount());
}

void TIMSendGroupFileForm::acPauseExecute() {
  TGroupFileTransRecord* record = SingleSelected();
  // The state is tested again because a bus message may have changed it since the action was
  // enabled.
  if (record == nullptr || record->TransState != gftsSending) return;
  WindowCtx().CmdSenders().FileTrans().PauseUploadFile(record->FileID);
  SetState(*record, gftsPaused);
}

void TIMSendGroupFileForm::acResumeExecute() {
  TGroupFileTransRecord* record = SingleSelected();
  if (record == nullptr || record->TransState != gftsPaused) return;
  WindowCtx().CmdSenders().FileTrans().ResumeUploadFile(record->FileID);
  // With no other record paused, this also lets SendNext start waiting files again.
  SetState(*record, gftsSending);
}

void TIMSendGroupFileForm::acCancelExecute() {
  TGroupFileTransRecord* record = SingleSelected();
  // Waiting records can be canceled too, which keeps SendNext from picking them up.
  if (record == nullptr || !IsActiveGroupFileState(record->TransState)) return;
  WindowCtx().CmdSenders().FileTrans().CloseSendFile(record->FileID);
  SetState(*record, gftsCanceled);
}

void TIMSendGroupFileForm::acSendAgainExecute() {
  TGroupFileTransRecord* record = SingleSelected();
  if (record == nullptr || IsActiveGroupFileState(record->TransState)) return;
  // The path was stored when the file was queued, and the file may have been moved or deleted
  // since; the record then keeps its finished state.
  if (!QFileInfo(record->FileName).isFile()) {
    SkinObject().ShowInfo(this, WideFormat(ResFileNotFoundFmt.Text(), record->FileName));
    return;
  }
  // Queued again under its own file id; the timer starts it.
  SetState(*record, gftsWaitFor);
}

void TIMSendGroupFileForm::acDeleteExecute() {
  const QList<int> rows = SelectedRows();
  if (rows.isEmpty()) return;
  // The confirmation can let other events run, and one of them may destroy this form. The guarded
  // pointer then turns null and the method leaves without touching members.
  const QPointer<TIMSendGroupFileForm> alive(this);
  if (!SkinObject().Confirm(this, ResConfirmDeleteSelectedRecord.Text()) || !alive) return;
  TGroupFileTransRecordList& records = GroupFileRecords();
  TGroupFileTransTable* table = GroupFileTable();
  // Goes from the highest row down so that the remaining row numbers stay valid: for rows 1 and 3,
  // removing 3 first leaves 1 in place, while removing 1 first would shift 3 to 2.
  for (auto row = rows.crbegin(); row != rows.crend(); ++row) {
    TGroupFileTransRecord* record = RecordAt(*row);
    if (record == nullptr) continue;
    // A transfer under way is closed before its record disappears, as the file id is taken from
    // the record.
    if (record->TransState == gftsSending || record->TransState == gftsPaused)
      WindowCtx().CmdSenders().FileTrans().CloseSendFile(record->FileID);
    if (table != nullptr) table->Delete(record->ID);
    m_bytes.remove(record->FileID);
    m_icons.remove(record->FileID);
    // Comes last, because the steps above still read the record's ids.
    records.Delete(*row);
  }
  Reload();
  lvGroupFileTrans->clearSelection();
  UpdateActions();
}

void TIMSendGroupFileForm::acSelectAllExecute() {
  if (RowCount() == 0) return;
  lvGroupFileTrans->setFocus(Qt::OtherFocusReason);
  lvGroupFileTrans->selectAll();
  UpdateActions();
}

// ---- the file bus messages, by the records' file ids ----

void TIMSendGroupFileForm::OnBegin(TFileTransBeginMsg& msg) {
  // Ids that match no record are ignored here and in the handlers below.
  TGroupFileTransRecord* record = GroupFileRecords().FindByFileID(msg.FileID);
  if (record == nullptr) return;
  // A file sent again keeps its id, so the count left from the earlier attempt is set back to 0.
  m_bytes.insert(msg.FileID, 0);
  SetState(*record, gftsSending);
}

void TIMSendGroupFileForm::OnProgress(TFileTransProgressMsg& msg) {
  if (GroupFileRecords().FindByFileID(msg.FileID) == nullptr) return;
  // Progress is kept in memory by file id and is not written to the database.
  m_bytes.insert(msg.FileID, msg.BytesTransed);
  RefreshRows();
}

void TIMSendGroupFileForm::OnEnd(TFileTransEndMsg& msg) {
  if (TGroupFileTransRecord* record = GroupFileRecords().FindByFileID(msg.FileID))
    SetState(*record, gftsSent);
}

void TIMSendGroupFileForm::OnCanceled(TFileTransCanceledMsg& msg) {
  if (TGroupFileTransRecord* record = GroupFileRecords().FindByFileID(msg.FileID))
    SetState(*record, gftsCanceled);
}

void TIMSendGroupFileForm::OnFailure(TFileTransFailureMsg& msg) {
  if (TGroupFileTransRecord* record = GroupFileRecords().FindByFileID(msg.FileID))
    SetState(*record, msg.ErrorCode);
}

void TIMSendGroupFileForm::OnRecvResult(TUIIMFileRecvResultMsg& msg) {
  // The user database has already set the record's state.
  if (GroupFileRecords().FindByFileID(msg.FileID) != nullptr) RefreshRows();
}

TIMSendGroupFileForm* SendGroupFileForm() {
  // A reference to the stored pointer, so the assignment below fills the shared instance.
  TIMSendGroupFileForm*& form = GroupFileFormInstance();
  if (form == nullptr) {
    // Created on first use without an owner, hence the tie to the main window below. Later calls
    // return the same form until it is freed.
    form = CreateForm<TIMSendGroupFileForm>(nullptr);
    // The window goes with the main window (its records with the session).
    if (TIMMainForm* main = TIMMainForm::Instance())
      QObject::connect(main, &QObject::destroyed, form, [] { FreeSendGroupFileForm(); });
  }
  return form;
}

void FreeSendGroupFileForm() {
  TIMSendGroupFileForm*& form = GroupFileFormInstance();
  // Deleting null does nothing, so the call is harmless when no form was created. A later
  // SendGroupFileForm call builds a new one.
  delete form;
  form = nullptr;
}

// The factory makes a separate form under the given owner and leaves the shared instance pointer
// unset.
QUARV_REGISTER_FORM_CLASS(TIMSendGroupFileForm,
                          [](QWidget* owner) -> QWidget* { return CreateForm<TIMSendGroupFileForm>(owner); });

}  // namespace quarv
