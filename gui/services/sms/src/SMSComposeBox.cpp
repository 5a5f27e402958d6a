/*
 * The editing part of an SMS: the text with its live counter, the sender's name and an optional
 * callback number. Each edit of the memo refreshes the counter, while the signature is only added
 * when ComposedText is called. CheckBeforeSend tests whether the user may send at all and
 * CheckContent whether the input is usable; ComposedText repeats neither test, so both belong
 * before it.
 */
#include "quarv/SMSComposeBox.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "quarv/LimitLengthDemo.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvSystem.h"
#include "quarv/SMSStore.h"
#include "quarv/SkinObject.h"
#include "quarv/User.h"
#include "quarv/WindowContext.h"

namespace quarv {

TSMSComposeBox::TSMSComposeBox(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("SMSComposeBox"));
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  memContent = new TLimitLengthDemo(this);
  memContent->setObjectName(QStringLiteral("memContent"));
  memContent->SetLengthUnit(kLengthUnit);
  memContent->SetMaxLength(kMaxLength);
  memContent->setTabChangesFocus(true);
  grid->addWidget(memContent, 0, 0, 1, 4);
  lblSMSLength = new QLabel(this);
  lblSMSLength->setObjectName(QStringLiteral("lblSMSLength"));
  grid->addWidget(lblSMSLength, 1, 0, 1, 4);
  cbAttachName = new QCheckBox(this);
  cbAttachName->setObjectName(QStringLiteral("cbAttachName"));
  // The name is a fixed part of the signature: the box is ticked and disabled, and ComposedText
  // does not read it.
  cbAttachName->setChecked(true);
  cbAttachName->setEnabled(false);
  edtAttachName = new QLineEdit(this);
  edtAttachName->setObjectName(QStringLiteral("edtAttachName"));
  edtAttachName->setReadOnly(true);
  edtAttachName->setEnabled(false);
  cbAttachPhoneNumber = new QCheckBox(this);
  cbAttachPhoneNumber->setObjectName(QStringLiteral("cbAttachPhoneNumber"));
  edtAttachPhoneNumber = new QLineEdit(this);
  edtAttachPhoneNumber->setObjectName(QStringLiteral("edtAttachPhoneNumber"));
  edtAttachPhoneNumber->setMaxLength(kMaxCallBackNumber);
  grid->addWidget(cbAttachName, 2, 0);
  grid->addWidget(edtAttachName, 2, 1);
  grid->addWidget(cbAttachPhoneNumber, 2, 2);
  grid->addWidget(edtAttachPhoneNumber, 2, 3);
  grid->setRowStretch(0, 1);
  connect(memContent, &QPlainTextEdit::textChanged, this, &TSMSComposeBox::RefreshCounter);
  FillFromMe();
  // Called directly because the signal only comes with an edit, and the count for the empty memo
  // must be written too.
  RefreshCounter();
}

// Without a logged-in user the fields keep what they hold. The number is only a proposal that can
// be overtyped, unlike the read-only name.
void TSMSComposeBox::FillFromMe() {
  if (const TUser* me = WindowCtx().Me()) {
    edtAttachName->setText(me->GetDisplayName());
    edtAttachPhoneNumber->setText(me->BaseInfo().Mobile);
  }
}

void TSMSComposeBox::RefreshCounter() {
  lblSMSLength->setText(WideFormat(SMSStr().TextLengthFmt, memContent->TextLength()));
}

void TSMSComposeBox::Translate() {
  cbAttachName->setText(QStringLiteral("签名："));
  cbAttachPhoneNumber->setText(QStringLiteral("手机号："));
  memContent->setAccessibleName(QStringLiteral("短信内容"));
  edtAttachName->setAccessibleName(QStringLiteral("签名"));
  edtAttachPhoneNumber->setAccessibleName(QStringLiteral("手机号"));
  // The counter is the memo's, not a text of the page: filled after translating.
  lblSMSLength->clear();
}

bool TSMSComposeBox::CheckBeforeSend(QWidget* owner) {
  if (!TPalvoFormfn::CheckOnline(owner)) return false;
  const TUser* me = WindowCtx().Me();
  // An SMSID of 0 means no right to send. A missing user is refused with the same message.
  if (me == nullptr || me->BaseInfo().SMSID == 0) {
    SkinObject().ShowInfo(owner, SMSStr().NeedRightsForSendText);
    return false;
  }
  return true;
}

// Stops at the first problem, tells the user and puts the focus in the field concerned. Only a
// truly empty memo is refused; one holding just blanks passes.
bool TSMSComposeBox::CheckContent(QWidget* owner) {
  if (memContent->toPlainText().isEmpty()) {
    SkinObject().ShowInfo(owner, SMSStr().ContentCannotBeEmpty);
    memContent->setFocus();
    return false;
  }
  const QString number = edtAttachPhoneNumber->text();
  // The number matters only when it will be attached: unticked, any content passes, and ticked but
  // empty passes too, because MakeSMSText then leaves the number out.
  if (cbAttachPhoneNumber->isChecked() && !number.isEmpty() && !TPalvofn::IsMobileNumber(number)) {
    SkinObject().ShowInfo(owner, ImStr().MobileFormatError);
    edtAttachPhoneNumber->setFocus();
    return false;
  }
  return true;
}

QString TSMSComposeBox::ComposedText() const {
  return MakeSMSText(memContent->toPlainText(), cbAttachPhoneNumber->isChecked(),
                     edtAttachPhoneNumber->text());
}

}  // namespace quarv
