#pragma once

// The call history of the SIP phone window: one 60-pixel row per call,
// newest calls moved or inserted at the top. The rows are painted by the
// data model's phone painter (TPhone::SetPainter); the current user's id
// comes from the provider the application core sets.
//
// GUI thread only.

#include <QDateTime>
#include <functional>
#include <memory>
#include <vector>

#include "quarv/BaseDrawListBox.h"
#include "quarv/BaseDrawOptions.h"

namespace quarv {

struct TSipHistoryRecord {
  int64_t Id = 0;  // 0 until the record is stored
  int64_t OwnerId = 0;
  QString PhoneNumber;
  QDateTime CallDate;
  int CallLength = 0;  // seconds
};

class TPhoneDrawOptions : public TBaseDrawOptions {
 public:
  explicit TPhoneDrawOptions(QWidget* owningControl = nullptr);
};

class TPhone : public TDrawObject {
 public:
  using TPainter =
      std::function<void(QPainter& g, const TPhone& phone, TPhoneDrawOptions& options, const QRect& rect, int left, bool hot)>;
  // The data model's row painter; without one the number is written.
  static void SetPainter(TPainter painter);

  void Draw(QPainter& g, TPhoneDrawOptions& options, const QRect& rect, int left, bool hot) const;

  TSipHistoryRecord Record;
  QString UserName;
};

class TPhoneListBox : public TBaseDrawListBox {
  Q_OBJECT

 public:
  static constexpr int kRowHeight = 60;
  static void SetMyUserIdProvider(std::function<int64_t()> provider);

  explicit TPhoneListBox(QWidget* parent = nullptr);
  ~TPhoneListBox() override;

  TPhoneDrawOptions& DrawOptions() { return *m_drawOptions; }
  const std::vector<std::unique_ptr<TPhone>>& Phones() const { return m_phones; }
  TPhone* PhoneAt(int row) const;

  void AddPhone(const QString& number, int callLength, const QDateTime& callDate);
  // The row of the history record with that id moved to the top, or a new
  // row (no id yet) inserted there.
  TPhone* AddRecentPhone(const QString& number, const QString& userName, int64_t historyId);
  void UpdateRowCount();

 protected:
  int GetRowHeight(int row) override;
  void DoBeforePaintRows(QPainter& g, const QRect& clientRect) override;
  void DoPaintRow(QPainter& g, int row, const QRect& rowRect) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  std::vector<std::unique_ptr<TPhone>> m_phones;
  TPhoneDrawOptions* m_drawOptions;
};

}  // namespace quarv
