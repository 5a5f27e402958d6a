#pragma once

// The editor of one quick reply (at most 50 characters).
//
// GUI thread only.

#include "quarv/EditAutoReplyFrm.h"

namespace quarv {

class TEditFastReplyForm : public TEditAutoReplyForm {
  Q_OBJECT

 public:
  static constexpr int kMaxContentLength = 50;

  explicit TEditFastReplyForm(QWidget* owner = nullptr);
  ~TEditFastReplyForm() override;

  static bool Execute(QWidget* owner, QString& text);

  QUARV_PUBLISHED_TEXT(ResFastReplyCannotBeEmpty, QStringLiteral("快捷回复内容不能为空。"));

 protected:
  QString EmptyMessage() const override { return ResFastReplyCannotBeEmpty.Text(); }
  void SetDefaultTexts() override;
};

}  // namespace quarv
