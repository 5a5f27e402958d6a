#pragma once

// The call history of the SIP phone window: one 60-pixel row per call,
// newest calls moved or inserted at the top. The rows are painted by the
// data model's phone painter; my user id for new records comes from the
// services object. Type-ahead searches the parties' names and numbers.
//
// GUI thread only.

#include <QDateTime>

#include "quarv/BaseDrawListBox.h"
#include "quarv/Phone.h"

namespace quarv {

class TPhoneListBox : public TBaseDrawListBox {
  Q_OBJECT

 public:
  static constexpr int kRowHeight = 60;

  explicit TPhoneListBox(QWidget* parent = nullptr);
  ~TPhoneListBox() override;

  TPhoneDrawOptions& DrawOptions() { return *m_drawOptions; }
  const TPhoneList& Phones() const { return m_phones; }
  TPhone* PhoneAt(int row) const;

  void AddPhone(const QString& number, int callLength, const QDateTime& callDate);
  // The row of the history record with that id moved to the top, or a new
  // row (no id yet) inserted there.
  TPhone* AddRecentPhone(const QString& number, const QString& userName, int64_t historyId);
  void UpdateRowCount();
  QString RowText(int row) const override;

 protected:
  int GetRowHeight(int row) override;
  void DoBeforePaintRows(QPainter& g, const QRect& clientRect) override;
  void DoPaintRow(QPainter& g, int row, const QRect& rowRect) override;
  void DoCurrentRowChanged(int row, Qt::KeyboardModifiers modifiers) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  TPhoneList m_phones;
  TPhoneDrawOptions* m_drawOptions;
};

}  // namespace quarv
