/*
 * Shows one category's option pages as a column of buttons and makes each page only when its
 * button is first activated. SetCategory builds the column from the category's frame classes, with
 * button i standing for frame class i. A press, a key or Activate leads to ShowActivePage, which
 * creates the page in PagePanel if needed, keeps it in the button's Page and brings it to the
 * front. Checking, saving and the test for changes go through GetPage and so pass over pages that
 * were never opened.
 */
#include "quarv/ConfigNavigatorFram.h"

#include <QKeyEvent>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "quarv/ImageList.h"
#include "quarv/PalvoUtils.h"

namespace quarv {

TConfigNavigatorFrame::TConfigNavigatorFrame(QWidget* owner, QWidget* pagePanel, const TImageList* imageList)
    : TBaseFrame(owner), PagePanel(pagePanel), m_imageList(imageList) {
  auto* layout = new QVBoxLayout(pnlFrameClient);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  pnlTop = new TMvsPanel(pnlFrameClient);
  pnlTop->setObjectName(QStringLiteral("pnlTop"));
  pnlTop->setFixedHeight(kTopHeight);
  layout->addWidget(pnlTop);
  layout->addStretch(1);
}

TConfigNavigatorFrame::~TConfigNavigatorFrame() = default;

void TConfigNavigatorFrame::ClearButtons() {
  for (int i = Buttons.Count() - 1; i >= 0; --i) {
    TNavBtn* button = Buttons.Items(i);
    // The page is created for PagePanel, not for the button, so it is deleted separately, and
    // before the button that holds the pointer to it. For a page never made the pointer is null
    // and the delete does nothing.
    delete button->Page.data();
    delete button;
  }
  for (QLabel* separator : m_separators) delete separator;
  m_separators.clear();
  Buttons.Clear();
  Buttons.SetActiveIndex(-1);
}

void TConfigNavigatorFrame::SetCategory(TOptionsFrameClassCategory* category) {
  // The old buttons and their pages go first, so unsaved edits on those pages are lost; a null
  // category then leaves the column empty.
  ClearButtons();
  Category = category;
  if (category == nullptr) return;
  auto* layout = static_cast<QVBoxLayout*>(pnlFrameClient->layout());
  for (int i = 0; i < category->FrameClasses.Count(); ++i) {
    const TOptionsFrameClass* frameClass = category->FrameClasses.Items(i);
    auto* button = new TNavBtn(pnlFrameClient);
    // Unnamed: its text is the page class's title.
    button->setFixedHeight(kButtonHeight);
    button->setText(frameClass->getTitle());
    button->setAccessibleName(button->text());
    if (m_imageList != nullptr) button->setIcon(m_imageList->GetIcon(category->ImageIndexes.value(i, -1)));
    button->installEventFilter(this);
    // Only the left button (and the keyboard's space) acts.
    connect(button, &QPushButton::pressed, this, [this, button] {
      // The position is looked up at the time of the press, and a button no longer in the list is
      // ignored.
      const int index = Buttons.IndexOf(button);
      if (index >= 0) SetActivePage(index);
    });
    auto* separator = new QLabel(pnlFrameClient);
    separator->setFixedHeight(1);
    m_separators.push_back(separator);
    // Before the stretch at the end.
    layout->insertWidget(layout->count() - 1, button);
    // The count has grown by one with the button, so the separator lands right below it: with only
    // the top panel and the stretch there are 2 items, the button goes to 1, the count becomes 3
    // and the separator goes to 2.
    layout->insertWidget(layout->count() - 1, separator);
    Buttons.Add(button);
  }
}

void TConfigNavigatorFrame::Activate() {
  // An earlier choice is kept; the first button is taken only when none is active. An empty
  // category shows nothing.
  if (Buttons.Count() > 0 && Buttons.ActiveIndex() < 0) Buttons.SetActiveIndex(0);
  ShowActivePage();
}

void TConfigNavigatorFrame::SetActivePage(int index) {
  Buttons.SetActiveIndex(index);
  ShowActivePage();
}

void TConfigNavigatorFrame::ShowActivePage() {
  const int index = Buttons.ActiveIndex();
  if (index < 0 || index >= Buttons.Count() || Category == nullptr) return;
  TNavBtn* button = Buttons.Items(index);
  if (button->Page.isNull()) {
    TPalvofn::BeginUpdate(PagePanel);
    TBaseOptionsFrame* page = Category->FrameClasses.Items(index)->create(PagePanel);
    button->Page = page;
    // Sent once the button holds the page, so that a listener calling GetPage finds it, and before
    // the page is brought to the front.
    Q_EMIT PageCreated(this, page);
    TPalvofn::EndUpdate();
  }
  TBaseOptionsFrame* page = button->Page.data();
  if (auto* stack = qobject_cast<QStackedLayout*>(PagePanel->layout())) {
    // QStackedLayout switches only to a widget it already holds, so the page must be in the stack
    // by now.
    stack->setCurrentWidget(page);
  } else {
    page->show();
    page->raise();
  }
}

// Null has two meanings here: the index is out of range, or the page has not been made yet.
TBaseOptionsFrame* TConfigNavigatorFrame::GetPage(int index) const {
  if (index < 0 || index >= Buttons.Count()) return nullptr;
  return Buttons.Items(index)->Page.data();
}

int TConfigNavigatorFrame::IndexOfFrameClass(const TOptionsFrameClass* frameClass) const {
  return Category == nullptr ? -1 : Category->FrameClasses.IndexOf(frameClass);
}

bool TConfigNavigatorFrame::AnyPageModified() const {
  for (int i = 0; i < Buttons.Count(); ++i) {
    if (const TBaseOptionsFrame* page = GetPage(i); page != nullptr && page->IsModified()) return true;
  }
  return false;
}

// Stops at the first made page that fails and gives its index, with the control and message that
// page reported; when all pass, pageIndex is -1.
bool TConfigNavigatorFrame::CheckPages(int& pageIndex, QWidget*& focusControl, QString& message) {
  for (int i = 0; i < Buttons.Count(); ++i) {
    TBaseOptionsFrame* page = GetPage(i);
    if (page == nullptr) continue;
    // Cleared for each page, so that nothing left by an earlier page is taken for this one's
    // report.
    focusControl = nullptr;
    message.clear();
    if (!page->CheckOptions(focusControl, message)) {
      pageIndex = i;
      return false;
    }
  }
  pageIndex = -1;
  return true;
}

void TConfigNavigatorFrame::SaveAllPages() {
  for (int i = 0; i < Buttons.Count(); ++i) {
    if (TBaseOptionsFrame* page = GetPage(i)) page->SaveOptions();
  }
}

// The arrow keys move between the buttons and show the page; Enter shows
// the focused button's page.
bool TConfigNavigatorFrame::eventFilter(QObject* watched, QEvent* event) {
  auto* button = qobject_cast<TNavBtn*>(watched);
  if (button != nullptr && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    const int index = Buttons.IndexOf(button);
    int target = -1;
    if (key == Qt::Key_Up || key == Qt::Key_Left) target = index - 1;
    if (key == Qt::Key_Down || key == Qt::Key_Right) target = index + 1;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) target = index;
    // With three buttons, Down on the last gives 3, which is out of range, so neither focus nor
    // page changes.
    if (target >= 0 && target < Buttons.Count()) {
      Buttons.Items(target)->setFocus(Qt::TabFocusReason);
      SetActivePage(target);
      return true;
    }
    // An arrow at either end is swallowed as well; passed on, it would reach QPushButton's own
    // arrow key handling, which can move the focus elsewhere.
    if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right) return true;
  }
  return TBaseFrame::eventFilter(watched, event);
}

}  // namespace quarv
