/*
 * Shows a modal dialog around a connection options page, with a language button beside the
 * dialog's own buttons. The page is saved only when OK passes its check, whereas a language choice
 * is stored and applied at once, so Cancel doesn't undo it. The language menu is rebuilt on every
 * click and translation, and its ticks come from the folder name stored in AppInfo.
 */
#include "quarv/LoginOptionsFrm.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "quarv/AppInfo.h"
#include "quarv/FormClassRegistry.h"
#include "quarv/GuiServices.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvTranslator.h"
#include "quarv/SysOptionsBasicConnectFram.h"

namespace quarv {

TLoginOptionsForm::TLoginOptionsForm(QWidget* owner) : TBaseDialogForm(owner) {
  setObjectName(QStringLiteral("LoginOptionsForm"));
  SetBorderStyle(bsDialog);
  resize(442, 341);

  // The page joins the client panel's layout.
  auto* layout = new QVBoxLayout(pnlBkClient);
  layout->setContentsMargins(0, 0, 0, 0);
  m_page = CreateFrame<TSysOptionsBasicConnectFrame>(pnlBkClient);
  m_page->LoadOptions();

  lblDisplayLanguage = new QPushButton(pnlBkButtons);
  lblDisplayLanguage->setObjectName(QStringLiteral("lblDisplayLanguage"));
  lblDisplayLanguage->setFlat(true);
  lblDisplayLanguage->setAutoDefault(false);
  lblDisplayLanguage->setCursor(Qt::PointingHandCursor);
  lblDisplayLanguage->setStyleSheet(QStringLiteral("QPushButton { color: #0092D7; border: none; }"));
  ppDisplayLanguage = new QMenu(this);
  ppDisplayLanguage->setObjectName(QStringLiteral("ppDisplayLanguage"));
  connect(lblDisplayLanguage, &QPushButton::clicked, this, &TLoginOptionsForm::PopupLanguageMenu);
  connect(ppDisplayLanguage, &QMenu::aboutToShow, this, &TLoginOptionsForm::UpdateLanguageTicks);
  connect(ppDisplayLanguage, &QMenu::triggered, this, &TLoginOptionsForm::ChooseLanguage);
  // Needs the button and the menu to exist already, as it fills one and places the other.
  BuildLanguageMenu();
  setTabOrder(m_page->edtServPort, btnOk);
  setTabOrder(btnOk, btnCancel);
  setTabOrder(btnCancel, lblDisplayLanguage);
  m_page->cbxServAddr->setFocus();
}

TLoginOptionsForm::~TLoginOptionsForm() = default;

bool TLoginOptionsForm::Execute(QWidget* owner) {
  TLoginOptionsForm* form = CreateForm<TLoginOptionsForm>(owner);
  const int result = form->ShowModal();
  delete form;
  return result == mrOk;
}

void TLoginOptionsForm::Translate() {
  setWindowTitle(QStringLiteral("设置"));
  lblDisplayLanguage->setText(QStringLiteral("界面显示语言"));
  // Must be set before BuildLanguageMenu below, which puts this text into the first menu entry.
  ResLanguageAuto.SetText(QStringLiteral("自动"));
  ppDisplayLanguage->clear();
  TBaseDialogForm::Translate();
  m_page->Translate();
  BuildLanguageMenu();
}

// OK checks the page and, when it passes, saves it before the dialog ends.
bool TLoginOptionsForm::CanApply() {
  if (!m_page->CheckOptionsAndShow(this)) return false;
  m_page->SaveOptions();
  return true;
}

// Each listed entry has the form code=caption: "en=English" would give an item showing English
// that carries "en" as its data. With fewer than two languages the menu stays empty and the button
// is hidden; two languages give three items, counting the automatic one.
void TLoginOptionsForm::BuildLanguageMenu() {
  ppDisplayLanguage->clear();
  QStringList languages;
  GetLanguageList(languages, QStringLiteral("Palvo"));
  if (languages.size() > 1) {
    QAction* automatic = ppDisplayLanguage->addAction(QStringLiteral("<%1>").arg(ResLanguageAuto.Text()));
    automatic->setCheckable(true);
    // Empty data marks the automatic choice.
    automatic->setData(QString());
    for (const QString& entry : languages) {
      QAction* item = ppDisplayLanguage->addAction(entry.section(QLatin1Char('='), 1));
      item->setCheckable(true);
      item->setData(entry.section(QLatin1Char('='), 0, 0));
    }
  }
  lblDisplayLanguage->setVisible(ppDisplayLanguage->actions().size() > 1);
  UpdateLanguageTicks();
  // The caption or visibility may have changed, so the button is sized and placed again without a
  // real resize.
  resizeEvent(nullptr);
}

void TLoginOptionsForm::UpdateLanguageTicks() {
  const QString stored = AppInfo().GetDisplayLangFolderName();
  const QList<QAction*> items = ppDisplayLanguage->actions();
  bool found = false;
  for (QAction* item : items) {
    const QString code = item->data().toString();
    // The automatic item's empty code is excluded here, so it can be ticked only by the fallback
    // after the loop.
    const bool match = !code.isEmpty() && code.compare(stored, Qt::CaseInsensitive) == 0;
    item->setChecked(match);
    found = found || match;
  }
  // A stored name that is empty or not in the list ticks the first item, which is the automatic
  // one.
  if (!found && !items.isEmpty()) items.first()->setChecked(true);
}

void TLoginOptionsForm::ChooseLanguage(QAction* item) {
  // Copied up front because Translate, called in the loop below, can clear the menu and thereby
  // delete this action.
  const QString code = item->data().toString();
  AppInfo().SetDisplayLangFolderName(code);
  AppInfo().Save();
  LoadLanguage(code, QStringLiteral("Palvo"), TPalvofn::GetDefaultLanguage());
  ResetStringTables();
  // Runs after the language is loaded and the string tables are reset, so open forms pick up the
  // new texts.
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (auto* form = qobject_cast<TBaseForm*>(window)) form->Translate();
  }
  UpdateLanguageTicks();
}

void TLoginOptionsForm::PopupLanguageMenu() {
  BuildLanguageMenu();
  const QPoint at = lblDisplayLanguage->mapToGlobal(QPoint(0, lblDisplayLanguage->height()));
  // A popup handler, when one is set, replaces the menu's own blocking exec.
  if (GuiServices().RunPopupMenu) {
    GuiServices().RunPopupMenu(ppDisplayLanguage, at);
  } else {
    ppDisplayLanguage->exec(at);
  }
}

void TLoginOptionsForm::resizeEvent(QResizeEvent* event) {
  // BuildLanguageMenu passes null to request placement alone, and the base class must not receive
  // that.
  if (event != nullptr) TBaseDialogForm::resizeEvent(event);
  lblDisplayLanguage->adjustSize();
  // Centres the button vertically: a panel 41 high and a button 21 high give a top of 10.
  lblDisplayLanguage->move(kRightMargin, (pnlBkButtons->height() - lblDisplayLanguage->height()) / 2);
}

QUARV_REGISTER_FORM_CLASS(TLoginOptionsForm,
                          [](QWidget* owner) -> QWidget* { return CreateForm<TLoginOptionsForm>(owner); });

}  // namespace quarv
