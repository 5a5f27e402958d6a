#pragma once

// The vote editor: the subject and the questions as plain text (one title
// line, "[&]" marking a multiple-choice question, a line per choice, an
// empty line between questions), with the help beside the memo. OK closes
// only when the subject is not blank and the questions parse into 1 to 100
// questions of 2 to 12 choices each. The dialog closes as cancelled when
// the user loses the presenter role or the conference window goes.
//
// GUI thread only.

#include <QString>
#include <QStringList>

#include "quarv/BaseDialogFrm.h"
#include "quarv/PublishedText.h"

class QLabel;
class QLineEdit;

namespace quarv {

class TConfPermissionGrantedMsg;
class TLimitLengthDemo;
class TUIConfMainFormDestroyedMsg;

class TVoteEditForm : public TBaseDialogForm {
  Q_OBJECT

 public:
  static constexpr int kMaxTitleLength = 200;
  static constexpr int kMaxQuestionsLength = 10240;

  explicit TVoteEditForm(QWidget* owner = nullptr);
  ~TVoteEditForm() override;

  void Translate() override;
  bool CanApply() override;

  // Modal over the owner (which must be given) with the caption, the memo
  // holding the questions and the subject box the title. On OK: true, the
  // memo's lines in questions and the subject as typed in title; otherwise
  // false and both unchanged. Stays on top while the conference shows its
  // data area full screen.
  static bool Execute(QWidget* owner, const QString& caption, QStringList& questions, QString& title);

  QLabel* lblVoteTitle;
  QLineEdit* edtVoteTitle;
  QLabel* lblQuestions;
  TLimitLengthDemo* memQuestions;
  QWidget* pnlRight;
  QLabel* lblVoteEditHint;

  QUARV_PUBLISHED_TEXT(ResVoteTitleCannotBeBlank, QStringLiteral("投票主题不能为空。"));
  QUARV_PUBLISHED_TEXT(ResQuestionListCannotBeBlank, QStringLiteral("投票题目不能为空。"));
  QUARV_PUBLISHED_TEXT(ResQuestionTitleCannotBeBlank, QStringLiteral("题目的标题不能为空。"));
  QUARV_PUBLISHED_TEXT(ResVoteQuestionMaxCountFmt,
                       QStringLiteral("一个投票最多支持 %d 道题目，请重新输入。"));
  QUARV_PUBLISHED_TEXT(ResQuestionChoiceMinCountFmt,
                       QStringLiteral("每道题最少需要 %d 个选项，请重新输入。"));
  QUARV_PUBLISHED_TEXT(ResQuestionChoiceMaxCountFmt,
                       QStringLiteral("每道题最多支持 %d 个选项，请重新输入。"));
  QUARV_PUBLISHED_TEXT(
      ResVoteEditHint,
      QStringLiteral("设置说明：\r\n\r\n1. 一组文字的第一行为题目的标题；\r\n\r\n2. "
                     "标题之后的文字为选择项，每一行为一项；\r\n\r\n3. 题目结束标志为空行；\r\n\r\n"
                     "4. 单选题：标题行后无标识符；\r\n\r\n5. 多选题：标题行后有标识符[&]。"));

 private:
  void OnPermissionGranted(TConfPermissionGrantedMsg& msg);
  void OnConfMainFormDestroyed(TUIConfMainFormDestroyedMsg& msg);
  // Shows the text in an information box and puts the focus on the control.
  bool Refuse(const QString& text, QWidget* focus);
};

}  // namespace quarv
