/*
 * Builds the common dialog: a client panel for the content above a bar with OK, Cancel and Apply.
 * The buttons have no layout of their own; ArrangeButtons places them by hand, and an event filter
 * on the bar calls it again when the bar or a button changes. OK and Apply ask CanApply before
 * DoApply emits the signal. OK and Cancel then end the dialog, through the modal result or, after
 * MakeModeless, through close().
 */
#include "quarv/BaseDialogFrm.h"

#include <QKeyEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "quarv/FormClassRegistry.h"
#include "quarv/SkinHooks.h"

namespace quarv {

namespace {

// The least room either side of a button's text.
constexpr int kButtonTextMargin = 8;

// The client area of the design.
constexpr int kDesignWidth = 455;
constexpr int kDesignHeight = 348;
constexpr int kBevelHeight = 2;

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QLatin1String(name));
  button->resize(TBaseDialogForm::kButtonWidth, TBaseDialogForm::kButtonHeight);
  skinseam::Attach(button, QStringLiteral("BUTTON"));
  return button;
}

}  // namespace

TBaseDialogForm::TBaseDialogForm(QWidget* owner) : TBaseForm(owner) {
  setObjectName(QStringLiteral("BaseDialogForm"));
  setWindowTitle(QStringLiteral("BaseDialogForm"));
  SetBorderStyle(bsSingle);
  SetBorderIcons(true, true, false);
  SetPosition(poScreenCenter);
  resize(kDesignWidth, kDesignHeight);

  pnlBkClient = new TMvsPanel(this);
  pnlBkClient->setObjectName(QStringLiteral("pnlBkClient"));
  pnlBkClient->setContentsMargins(kClientBorder, kClientBorder, kClientBorder, kClientBorder);
  skinseam::Attach(pnlBkClient, QStringLiteral("CHECKBOX"));

  pnlBkButtons = new TMvsPanel(this);
  pnlBkButtons->setObjectName(QStringLiteral("pnlBkButtons"));
  pnlBkButtons->setFixedHeight(kBarHeight);
  skinseam::Attach(pnlBkButtons, QStringLiteral("STATUSBAR"));
  pnlBkButtons->installEventFilter(this);

  bvlButtons = new TMvsBevel(pnlBkButtons);
  bvlButtons->setObjectName(QStringLiteral("bvlButtons"));
  bvlButtons->setFrameShape(QFrame::HLine);
  bvlButtons->setGeometry(0, 0, kDesignWidth, kBevelHeight);
  bvlButtons->hide();

  btnOk = MakeButton(pnlBkButtons, "btnOk", QStringLiteral("确定"));
  btnOk->setDefault(true);
  btnCancel = MakeButton(pnlBkButtons, "btnCancel", QStringLiteral("取消"));
  btnApply = MakeButton(pnlBkButtons, "btnApply", QStringLiteral("应用"));
  btnApply->setEnabled(false);
  connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
  connect(btnApply, &QPushButton::clicked, this, [this] { btnApplyClick(); });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(pnlBkClient, 1);
  layout->addWidget(pnlBkButtons);

  m_repaintTimer = new TGuiTimer(this);
  m_repaintTimer->SetSingleShot(true);
  m_repaintTimer->SetInterval(kRepaintDelayMs);
  connect(m_repaintTimer, &TGuiTimer::Timeout, this, [this] { RepaintButtons(); });

  // SetButtons returns early for an unchanged layout, so the initial one has to be arranged here.
  ArrangeButtons();
}

void TBaseDialogForm::SetButtons(int layout) {
  if (layout == m_buttons) return;
  m_buttons = layout;
  ArrangeButtons();
}

// Relies on the order of the layout constants: each higher one keeps the buttons of the lower ones
// and adds one on the right. OK is in all of them.
void TBaseDialogForm::ArrangeButtons() {
  btnCancel->setHidden(m_buttons < kButtonsOkCancel);
  btnApply->setHidden(m_buttons < kButtonsOkCancelApply);
  // From the right: Apply, Cancel, OK, as far as they are shown.
  std::vector<QPushButton*> shown;
  if (m_buttons >= kButtonsOkCancelApply) shown.push_back(btnApply);
  if (m_buttons >= kButtonsOkCancel) shown.push_back(btnCancel);
  shown.push_back(btnOk);
  // Each of the designed size, wider where the skin asks (its minimum) or
  // where the text does not fit (the style's size for it).
  int right = pnlBkButtons->width() - kRightMargin;
  for (QPushButton* button : shown) {
    int width = std::max(kButtonWidth, button->minimumWidth());
    // With the margin of 8, a text 90 pixels wide needs 90 + 2 * 8 = 106. If the width so far is
    // less, the style's size hint replaces it, provided that is larger.
    if (button->fontMetrics().horizontalAdvance(button->text()) + 2 * kButtonTextMargin > width)
      width = std::max(width, button->sizeHint().width());
    const int height = std::max({kButtonHeight, button->minimumHeight()});
    button->setGeometry(right - width, kButtonTop, width, height);
    // The next button ends kButtonSpacing to the left of this one, so a widened button pushes its
    // neighbours along instead of covering them.
    right -= width + kButtonSpacing;
  }
}

bool TBaseDialogForm::eventFilter(QObject* watched, QEvent* event) {
  // The buttons keep their distance from the bar's right edge.
  // A new text or skin asks for new sizes (LayoutRequest).
  if (watched == pnlBkButtons &&
      (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
    // The bevel is placed by hand too and would otherwise keep the design width of 455.
    bvlButtons->resize(pnlBkButtons->width(), kBevelHeight);
    ArrangeButtons();
  }
  return TBaseForm::eventFilter(watched, event);
}

// Switches OK and Cancel from setting a modal result to calling close(), as there is no modal loop
// to read a result.
void TBaseDialogForm::MakeModeless(bool withApply) {
  SetButtons(withApply ? kButtonsOkCancelApply : kButtonsOkCancel);
  m_modeless = true;
  SetBorderStyle(bsSingle);
  SetBorderIcons(true, true, false);
}

void TBaseDialogForm::DoApply() { Q_EMIT Apply(); }

// A false result makes Apply do nothing and keeps the dialog open on OK.
bool TBaseDialogForm::CanApply() { return true; }

void TBaseDialogForm::RepaintButtons() {
  skinseam::Refresh(pnlBkButtons);
  pnlBkButtons->update();
  btnOk->update();
  btnCancel->update();
}

void TBaseDialogForm::btnOkClick() {
  if (!CanApply()) return;
  // isHidden looks at the button's own state, not at its parents, so OK emits Apply exactly in the
  // layout that has an Apply button, even while that button is disabled.
  if (!btnApply->isHidden()) DoApply();
  if (m_modeless) {
    close();
  } else {
    SetModalResult(mrOk);
  }
}

void TBaseDialogForm::btnCancelClick() {
  if (m_modeless) {
    close();
  } else {
    SetModalResult(mrCancel);
  }
}

void TBaseDialogForm::btnApplyClick() {
  if (CanApply()) DoApply();
}

void TBaseDialogForm::DoClose(TCloseAction& action) {
  // Set before the base call, so that an OnClose handler finds caFree and can still change it.
  // Left as it is, it makes ShowModal delete the form after the loop.
  action = caFree;
  TBaseForm::DoClose(action);
}

void TBaseDialogForm::DoShow() {
  TBaseForm::DoShow();
  // The flag is not reset on hiding, so the delayed repaint belongs to the first show alone.
  if (m_repaintStarted) return;
  m_repaintStarted = true;
  m_repaintTimer->Start();
}

void TBaseDialogForm::keyPressEvent(QKeyEvent* event) {
  // Escape presses Cancel while Cancel can be pressed; a dialog with OK
  // alone closes as Cancel would, applying nothing.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    if (btnCancel->isVisibleTo(this)) {
      // A shown but disabled Cancel swallows the key, whatever EscapeCloses says; that setting
      // counts only when Cancel is hidden.
      if (btnCancel->isEnabled()) btnCancel->click();
    } else if (EscapeCloses) {
      btnCancelClick();
    }
    event->accept();
    return;
  }
  TBaseForm::keyPressEvent(event);
}

QUARV_REGISTER_FORM_CLASS(TBaseDialogForm,
                          [](QWidget* owner) -> QWidget* { return CreateForm<TBaseDialogForm>(owner); });

}  // namespace quarv
