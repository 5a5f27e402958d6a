#pragma once

// The login settings dialog: the connection page (login server address and
// port) and, in the button bar, the display language. Opened from the
// login window's settings button, or alone by the "/Setup" mode. A chosen
// language takes effect at once in every open window.
//
// GUI thread only.

#include <QMenu>

#include "quarv/BaseDialogFrm.h"
#include "quarv/PublishedText.h"

class QPushButton;

namespace quarv {

class TSysOptionsBasicConnectFrame;

class TLoginOptionsForm : public TBaseDialogForm {
  Q_OBJECT

 public:
  explicit TLoginOptionsForm(QWidget* owner = nullptr);
  ~TLoginOptionsForm() override;

  // Shows the dialog modally (owner may be null) and frees it; true when
  // closed with OK.
  static bool Execute(QWidget* owner);

  void Translate() override;
  // Checks the page (a failure is shown and its control focused) and saves it.
  bool CanApply() override;

  // Rebuilds the language menu from the shipped language folders; the
  // label shows only when there is a choice.
  void BuildLanguageMenu();
  // Ticks the item of the stored language, else the automatic one.
  void UpdateLanguageTicks();
  // The language of the item (its hint; empty: automatic) becomes the
  // stored one and is loaded; every open form translates itself.
  void ChooseLanguage(QAction* item);

  TSysOptionsBasicConnectFrame* Page() const { return m_page; }

  QPushButton* lblDisplayLanguage;
  QMenu* ppDisplayLanguage;

  QUARV_PUBLISHED_TEXT(ResLanguageAuto, QStringLiteral("自动"));

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void PopupLanguageMenu();

  TSysOptionsBasicConnectFrame* m_page;
};

}  // namespace quarv
