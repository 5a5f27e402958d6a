#pragma once

// The crowd information page everybody sees: number, creator, name,
// announcement (members only) and summary. The creator of one of my crowds
// edits the name, announcement and summary; saving applies them to the
// crowd at once and sends the crowd to the server.
//
// GUI thread only.

#include "quarv/BaseCrowdInfoFram.h"
#include "quarv/PublishedText.h"

class QLabel;
class QLineEdit;

namespace quarv {

class TLimitLengthDemo;

class TCrowdInfoBasicFrame : public TBaseCrowdInfoFrame {
  Q_OBJECT

 public:
  static constexpr int kMaxNameLength = 30;
  static constexpr int kMaxTextLength = 100;

  explicit TCrowdInfoBasicFrame(QWidget* owner = nullptr);

  static QString GetTitle();
  void Translate() override;
  void LoadOptions() override;
  void SaveOptions() override;
  bool CheckOptions(QWidget*& focusControl, QString& message) override;
  bool IsModified() const override;

  QLabel* lblCrowdID;
  QLineEdit* edtCrowdID;
  QLabel* lblCreator;
  QLineEdit* edtCreator;
  QLabel* lblCrowdName;
  QLineEdit* edtCrowdName;
  QLabel* lblAnnouncement;
  TLimitLengthDemo* memAnnouncement;
  QLabel* lblSummary;
  TLimitLengthDemo* memSummary;

  QUARV_PUBLISHED_TEXT(ResNeedCrowdName, QStringLiteral("群名称不能为空，请重新输入。"));
  QUARV_PUBLISHED_TEXT(ResCrowdInfoTitle, QStringLiteral("群资料"));
};

}  // namespace quarv
