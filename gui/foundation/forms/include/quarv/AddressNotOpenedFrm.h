#pragma once

// Told when no browser showed a web address (TQuarvWinfn::OpenWebAddress):
// the address in a read-only box, a button that copies it, and OK. The
// user opens it in a browser of their own.
//
// GUI thread only.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "quarv/BaseDialogFrm.h"
#include "quarv/PublishedText.h"

namespace quarv {

class TAddressNotOpenedForm : public TBaseDialogForm {
  Q_OBJECT

 public:
  static constexpr int kWidth = 420;
  static constexpr int kHeight = 150;

  explicit TAddressNotOpenedForm(QWidget* owner = nullptr);

  // Modal, owned by the owner's window.
  static void Execute(QWidget* owner, const QString& address);

  void SetAddress(const QString& address);
  // Puts the address on the clipboard and says so on the button.
  void CopyAddress();
  void Translate() override;

  QLabel* lblPrompt;
  QLineEdit* edtAddress;
  QPushButton* btnCopy;

  QUARV_PUBLISHED_TEXT(ResCopied, QStringLiteral("已复制"));
};

}  // namespace quarv
