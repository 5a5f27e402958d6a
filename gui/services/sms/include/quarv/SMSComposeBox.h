#pragma once

// The part of the new-message and conversation pages where an SMS is
// written: the counted memo (the SMS count, at most 300), the counter, the
// signature that is always appended and the optional call-back number.
// Both pages check and compose through it, in the same order.
//
// GUI thread only.

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace quarv {

class TLimitLengthDemo;

class TSMSComposeBox : public QWidget {
  Q_OBJECT

 public:
  // The SMS count (ASCII 1, Chinese 2) and its limit.
  static constexpr int kLengthUnit = 3;
  static constexpr int kMaxLength = 300;
  static constexpr int kMaxCallBackNumber = 11;

  explicit TSMSComposeBox(QWidget* parent);

  // The logged-in user's name and mobile number into the option edits.
  void FillFromMe();
  void RefreshCounter();
  void Translate();
  // Online, allowed to send SMS, a text typed, a usable call-back number:
  // the first check that fails shows its text over the owner (and focuses
  // what is to be mended) and answers false.
  bool CheckBeforeSend(QWidget* owner);
  // The memo's text with the signature and the chosen call-back number.
  QString ComposedText() const;
  // The first check that fails, with its text; the memo is focused when empty.
  bool CheckContent(QWidget* owner);

  TLimitLengthDemo* memContent;
  QLabel* lblSMSLength;
  QCheckBox* cbAttachName;
  QLineEdit* edtAttachName;
  QCheckBox* cbAttachPhoneNumber;
  QLineEdit* edtAttachPhoneNumber;
};

}  // namespace quarv
