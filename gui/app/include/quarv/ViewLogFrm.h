#pragma once

// The API log viewer ("Log Viewer"): every API call and callback of this run
// with its payload, kept in memory for inspection while the program runs.
// A virtual table view over the item list (time, type, content), the
// selected item's text and payload below it, "Clear" and "Auto Scroll".
//
// At most kMaxItems + 1 items are kept: the event after that restarts the
// list (it is emptied, not trimmed).
//
// AddLog runs on any thread (the callbacks' threads too): the list is
// touched only under the viewer's lock, and the view learns of new items
// through a queued call. Everything else is GUI thread only; ViewLogForm()
// creates the process's viewer on first use, on the GUI thread.

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <atomic>
#include <mutex>

#include "quarv/BaseFrm.h"
#include "quarv/LogItemList.h"
#include "quarv/QMsgMonitor.h"

namespace quarv {

class TLogItemModel;

class TViewLogForm : public TBaseForm {
  Q_OBJECT

 public:
  // The list restarts when it holds more than this.
  static constexpr int kMaxItems = 10000;
  // The line between an item's text and its payload.
  static inline const QString kPayloadSeparator = QString(37, QLatin1Char('-'));

  explicit TViewLogForm(QWidget* owner = nullptr);
  ~TViewLogForm() override;

  // Any thread. Records one event; size bytes at data become its payload.
  void AddLog(TLogTypeEnum type, const QString& text, qsizetype size, const void* data);

  // GUI thread.
  void btnClearClick();
  int ItemCount() const;
  // The text shown for the item at row: its content, then for a payload
  // the separator line and the payload's lines.
  QString ItemText(int row) const;

  QTableView* lvLogs;
  QPlainTextEdit* memContent;
  QSplitter* Splitter;
  QWidget* pnlToolBar;
  QPushButton* btnClear;
  QCheckBox* cbAutoScroll;

 private:
  friend class TLogItemModel;
  Q_INVOKABLE void LogsChanged();
  void lvLogsChange();

  mutable std::mutex m_lock;
  TLogItemList m_items;  // under m_lock
  std::atomic<bool> m_updatePending{false};
  TLogItemModel* m_model;
};

// The process's viewer; created on first use (GUI thread).
TViewLogForm& ViewLogForm();

}  // namespace quarv
