#pragma once

// The editor of one automatic reply (at most 100 characters). The quick
// reply editor is the same dialog with its own limit and texts.
//
// GUI thread only.

#include <QString>

#include "quarv/BaseDialogFrm.h"
#include "quarv/PublishedText.h"

class QLabel;

namespace quarv {

class TLimitLengthDemo;

class TEditAutoReplyForm : public TBaseDialogForm {
  Q_OBJECT

 public:
  static constexpr int kMaxContentLength = 100;

  explicit TEditAutoReplyForm(QWidget* owner = nullptr);
  ~TEditAutoReplyForm() override;

  void Translate() override;
  // An empty text (after trimming) is refused with EmptyMessage and the
  // focus on the memo.
  bool CanApply() override;

  // Modal, the memo preset with the text. On OK: true and the text trimmed;
  // otherwise false and the text unchanged.
  static bool Execute(QWidget* owner, QString& text);

  QLabel* lblContent;
  TLimitLengthDemo* memContent;

  QUARV_PUBLISHED_TEXT(ResAutoReplyCannotBeEmpty, QStringLiteral("自动回复内容不能为空。"));

 protected:
  TEditAutoReplyForm(QWidget* owner, int maxLength);
  virtual QString EmptyMessage() const { return ResAutoReplyCannotBeEmpty.Text(); }
  // The built-in texts the language file then replaces.
  virtual void SetDefaultTexts();

  template <class T>
  static bool ExecuteAs(QWidget* owner, QString& text) {
    T* form = CreateForm<T>(owner);
    form->SetText(text);
    const bool ok = form->ShowModal() == mrOk;
    if (ok) text = form->Text();
    delete form;
    return ok;
  }
  // The memo's text, cut to the limit; the memo's text trimmed.
  void SetText(const QString& text);
  QString Text() const;
};

}  // namespace quarv
