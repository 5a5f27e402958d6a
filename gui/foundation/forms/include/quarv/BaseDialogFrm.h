#pragma once

// The base of the dialogs: a client panel above a button bar with OK,
// Cancel and Apply, right-aligned. OK asks CanApply, applies when Apply is
// shown, then ends a modal dialog with mrOk or closes a modeless one;
// Cancel ends with mrCancel or closes; closing always frees the dialog.
//
// GUI thread only.

#include <QPushButton>
#include <type_traits>

#include "quarv/BaseFrm.h"
#include "quarv/GuiTimer.h"
#include "quarv/MovableCtrls.h"

namespace quarv {

class TBaseDialogForm : public TBaseForm {
  Q_OBJECT

 public:
  // The button layouts.
  static constexpr int kButtonsOk = 0;
  static constexpr int kButtonsOkCancel = 1;
  static constexpr int kButtonsOkCancelApply = 2;
  // The bar's geometry.
  static constexpr int kBarHeight = 35;
  static constexpr int kButtonWidth = 75;
  static constexpr int kButtonHeight = 26;
  static constexpr int kButtonTop = 5;
  static constexpr int kRightMargin = 12;
  static constexpr int kButtonSpacing = 8;
  static constexpr int kClientBorder = 8;
  // The skinned buttons repaint this long after the first show (on the
  // services object's clock).
  static constexpr int kRepaintDelayMs = 200;

  explicit TBaseDialogForm(QWidget* owner = nullptr);

  int Buttons() const { return m_buttons; }
  // Nothing happens when the layout is the current one.
  void SetButtons(int layout);
  bool Modeless() const { return m_modeless; }

  // Opens a dialog of class T modeless: with reuse, an open one of exactly
  // that class; else a new one owned by the application, with Apply when an
  // apply handler is given (it runs on each Apply while the context lives),
  // a single border and no maximise button. With show, it is shown.
  // Answers the dialog.
  template <class T>
  static T* ShowModeless(bool reuse, bool show, QObject* context = nullptr,
                         std::function<void()> onApply = {}) {
    static_assert(std::is_base_of_v<TBaseDialogForm, T>, "ShowModeless opens dialogs");
    T* form = reuse ? TQuarvVclfn::FindForm<T>() : nullptr;
    if (!form) {
      form = CreateForm<T>(nullptr);
      const bool withApply = context && onApply;
      form->MakeModeless(withApply);
      if (withApply) connect(form, &TBaseDialogForm::Apply, context, std::move(onApply));
    }
    if (show) form->show();
    return form;
  }

  virtual void DoApply();
  // True unless a subclass finds its input wrong.
  virtual bool CanApply();
  // Refreshes the skin of the button bar and repaints it and its buttons.
  virtual void RepaintButtons();

  void btnOkClick();
  void btnCancelClick();
  void btnApplyClick();

  TMvsPanel* pnlBkButtons;
  TMvsBevel* bvlButtons;
  QPushButton* btnOk;
  QPushButton* btnCancel;
  QPushButton* btnApply;
  TMvsPanel* pnlBkClient;

 Q_SIGNALS:
  // The dialog's changes are to be applied (DoApply).
  void Apply();

 protected:
  // Closing frees the dialog; OnClose may still change that.
  void DoClose(TCloseAction& action) override;
  void DoShow() override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void MakeModeless(bool withApply);
  void ArrangeButtons();

  int m_buttons = kButtonsOkCancel;
  bool m_modeless = false;
  TGuiTimer* m_repaintTimer = nullptr;
  bool m_repaintStarted = false;
};

}  // namespace quarv
