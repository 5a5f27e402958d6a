/*
 * Builds the modal dialog and turns its answer into a number and a cut-off time. Execute runs the
 * form and hands back Choice, where 0 means everything; for other choices the caller subtracts 1
 * and passes the result to CutOff, which looks up the days through RangeDays. The rows of the
 * combo box and the entries of kRangeDays must therefore stay in step.
 */
#include "quarv/DeleteHistoryFrm.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>

namespace quarv {

namespace {

// Indexed by the combo box row, so the order must follow the texts in FillRanges. Months count as
// 30 days, which makes the year 360.
constexpr int kRangeDays[] = {1, 7, 30, 90, 180, 360};

}  // namespace

TDeleteHistoryForm::TDeleteHistoryForm(QWidget* owner) : TBaseDialogForm(owner) {
  setObjectName(QStringLiteral("DeleteHistoryForm"));
  SetBorderStyle(bsDialog);
  resize(330, 120 + kBarHeight);
  lblPrompt = new QLabel(pnlBkClient);
  lblPrompt->setObjectName(QStringLiteral("lblPrompt"));
  rbDeleteAll = new QRadioButton(pnlBkClient);
  rbDeleteAll->setObjectName(QStringLiteral("rbDeleteAll"));
  rbDeleteAll->setChecked(true);
  rbDeleteRange = new QRadioButton(pnlBkClient);
  rbDeleteRange->setObjectName(QStringLiteral("rbDeleteRange"));
  cbxRanges = new QComboBox(pnlBkClient);
  cbxRanges->setObjectName(QStringLiteral("cbxRanges"));
  lblRangeEnd = new QLabel(pnlBkClient);
  lblRangeEnd->setObjectName(QStringLiteral("lblRangeEnd"));
  auto* layout = new QGridLayout(pnlBkClient);
  layout->setContentsMargins(16, 12, 16, 8);
  layout->addWidget(lblPrompt, 0, 0, 1, 4);
  layout->addWidget(rbDeleteAll, 1, 0, 1, 4);
  layout->addWidget(rbDeleteRange, 2, 0);
  layout->addWidget(cbxRanges, 2, 1);
  layout->addWidget(lblRangeEnd, 2, 2);
  layout->setColumnStretch(3, 1);
  // The range is chosen only for a range deletion.
  cbxRanges->setEnabled(false);
  connect(rbDeleteRange, &QRadioButton::toggled, cbxRanges, &QWidget::setEnabled);
  FillRanges();
  rbDeleteAll->setFocus();
}

TDeleteHistoryForm::~TDeleteHistoryForm() = default;

void TDeleteHistoryForm::Translate() {
  setWindowTitle(QStringLiteral("删除消息记录"));
  lblPrompt->setText(QStringLiteral("请选择如何删除消息记录："));
  rbDeleteAll->setText(QStringLiteral("全部删除"));
  rbDeleteRange->setText(QStringLiteral("只删除"));
  lblRangeEnd->setText(QStringLiteral("的消息记录"));
  cbxRanges->setAccessibleName(QStringLiteral("删除范围"));
  TBaseDialogForm::Translate();
  FillRanges();
}

void TDeleteHistoryForm::FillRanges() {
  // clear() drops the current index to -1, so the row is read first and put back after refilling.
  // The box is still empty on the constructor's call, and max turns its -1 into row 0.
  const int index = std::max(0, cbxRanges->currentIndex());
  cbxRanges->clear();
  cbxRanges->addItems({ResABeofreToday.Text(), ResAWeekAgo.Text(), ResAMonthAgo.Text(),
                       ResThreeMonthsAgo.Text(), ResHalfYearAgo.Text(), ResAYearAgo.Text()});
  cbxRanges->setCurrentIndex(index);
}

int TDeleteHistoryForm::Choice() const {
  return rbDeleteAll->isChecked() ? 0 : cbxRanges->currentIndex() + 1;
}

// An index outside the table gives 0 days, for which CutOff returns the end of today.
int TDeleteHistoryForm::RangeDays(int index) {
  return index >= 0 && index < static_cast<int>(std::size(kRangeDays)) ? kRangeDays[index] : 0;
}

// With today the 10th, index 1 gives 23:59:59 on the 3rd.
QDateTime TDeleteHistoryForm::CutOff(int index, const QDate& today) {
  return QDateTime(today.addDays(-RangeDays(index)), QTime(23, 59, 59));
}

bool TDeleteHistoryForm::Execute(QWidget* owner, int& choice) {
  auto* form = CreateForm<TDeleteHistoryForm>(owner);
  const bool ok = form->ShowModal() == mrOk;
  // On cancel the caller's choice stays untouched. On OK it is read before the form is deleted.
  if (ok) choice = form->Choice();
  delete form;
  return ok;
}

}  // namespace quarv
