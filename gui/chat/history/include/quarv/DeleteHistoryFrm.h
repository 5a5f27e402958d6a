#pragma once

// TDeleteHistoryForm: how to delete a conversation's history: all of it, or
// the messages before one of six cut-off days (the day before today, a
// week, a month, three months, half a year or a year ago).
//
// GUI thread only.

#include <QDate>

#include "quarv/BaseDialogFrm.h"
#include "quarv/PublishedText.h"

class QComboBox;
class QLabel;
class QRadioButton;

namespace quarv {

class TDeleteHistoryForm : public TBaseDialogForm {
  Q_OBJECT

 public:
  explicit TDeleteHistoryForm(QWidget* owner = nullptr);
  ~TDeleteHistoryForm() override;

  void Translate() override;

  // Modal for the owner: true on OK with the choice 0 for all, or the
  // range's index + 1.
  static bool Execute(QWidget* owner, int& choice);
  // The choice the dialog shows now.
  int Choice() const;
  // The days before today of a range index (0 to 5).
  static int RangeDays(int index);
  // The local time up to which a range deletes: 23:59:59 of its cut-off day.
  static QDateTime CutOff(int index, const QDate& today);

  QLabel* lblPrompt = nullptr;
  QRadioButton* rbDeleteAll = nullptr;
  QRadioButton* rbDeleteRange = nullptr;
  QComboBox* cbxRanges = nullptr;
  QLabel* lblRangeEnd = nullptr;

  QUARV_PUBLISHED_TEXT(ResABeofreToday, QStringLiteral("今天之前"));
  QUARV_PUBLISHED_TEXT(ResAWeekAgo, QStringLiteral("一周之前"));
  QUARV_PUBLISHED_TEXT(ResAMonthAgo, QStringLiteral("一个月之前"));
  QUARV_PUBLISHED_TEXT(ResThreeMonthsAgo, QStringLiteral("三个月之前"));
  QUARV_PUBLISHED_TEXT(ResHalfYearAgo, QStringLiteral("半年之前"));
  QUARV_PUBLISHED_TEXT(ResAYearAgo, QStringLiteral("一年之前"));

 private:
  void FillRanges();
};

}  // namespace quarv
