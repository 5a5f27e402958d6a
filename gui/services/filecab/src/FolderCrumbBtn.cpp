/*
 * Draws one folder of a path as a flat button, with a drop-down menu of its subfolders if it has
 * any. A click on the caption and a choice from the menu both end in the FolderClick signal, which
 * carries the folder to open. The menu is built once in the constructor, so later changes to the
 * folder don't show in it. The button keeps plain folder pointers, which must stay valid as long
 * as it can be clicked.
 */
#include "quarv/FolderCrumbBtn.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "quarv/FileCabFolder.h"
#include "quarv/IconsForm.h"
#include "quarv/SkinHooks.h"

namespace quarv {

TFolderCrumbBtn::TFolderCrumbBtn(QWidget* parent, TFileCabFolder* folder)
    : QToolButton(parent), m_folder(folder) {
  // No object name: the caption is the folder's, not a text to translate.
  setText(folder->Name);
  setAccessibleName(folder->Name);
  setToolButtonStyle(Qt::ToolButtonTextOnly);
  setAutoRaise(true);
  setFocusPolicy(Qt::TabFocus);
  skinseam::Attach(this, QStringLiteral("TOOLBUTTON"));
  const int textWidth = fontMetrics().horizontalAdvance(folder->Name);
  // Pointers are copied out so that sorting leaves the order of ChildList untouched.
  std::vector<TFileCabFolder*> subFolders;
  for (int i = 0; i < folder->ChildList.GetCount(); ++i)
    if (folder->ChildList.GetItem(i)->IsFolder())
      subFolders.push_back(static_cast<TFileCabFolder*>(folder->ChildList.GetItem(i)));
  // Without subfolders no menu is made, and the other methods take a null m_dropDownMenu to mean a
  // plain button.
  if (subFolders.empty()) {
    m_crumbWidth = textWidth + kPlainPadding;
  } else {
    m_crumbWidth = textWidth + kDropDownPadding;
    std::stable_sort(subFolders.begin(), subFolders.end(),
                     [](const TFileCabFolder* a, const TFileCabFolder* b) {
                       return QString::localeAwareCompare(a->Name, b->Name) < 0;
                     });
    m_dropDownMenu = new QMenu(this);
    const QIcon closed = IconsForm().sil16.GetIcon(IconsForm().sil16.GetFolderIconIndex(false));
    for (TFileCabFolder* sub : subFolders) {
      QAction* entry = m_dropDownMenu->addAction(closed, sub->Name);
      connect(entry, &QAction::triggered, this, [this, sub] { Q_EMIT FolderClick(this, sub); });
    }
    // ShowDropDown presses the button in by hand, so it has to be released when the menu closes.
    connect(m_dropDownMenu, &QMenu::aboutToHide, this, [this] { setDown(false); });
  }
  setFixedWidth(m_crumbWidth);
  connect(this, &QToolButton::clicked, this, [this] { Q_EMIT FolderClick(this, m_folder); });
}

QRect TFolderCrumbBtn::ArrowRect() const { return QRect(width() - kArrowWidth, 0, kArrowWidth, height()); }

void TFolderCrumbBtn::ShowDropDown() {
  if (m_dropDownMenu == nullptr || m_dropDownMenu->isEmpty()) return;
  setDown(true);
  // Not exec: an entry opens a folder, which makes the crumbs anew.
  m_dropDownMenu->popup(mapToGlobal(QPoint(width() - 2 * kArrowWidth, height())));
}

void TFolderCrumbBtn::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && m_dropDownMenu != nullptr &&
      ArrowRect().contains(event->position().toPoint())) {
    ShowDropDown();
    // Returning before the base class sees the press keeps clicked from firing, so the arrow opens
    // the menu without also opening this folder.
    return;
  }
  QToolButton::mousePressEvent(event);
}

void TFolderCrumbBtn::keyPressEvent(QKeyEvent* event) {
  // Alt+Down opens the menu from the keyboard; other keys keep their usual button behaviour.
  if (m_dropDownMenu != nullptr && event->key() == Qt::Key_Down && event->modifiers() & Qt::AltModifier) {
    ShowDropDown();
    return;
  }
  QToolButton::keyPressEvent(event);
}

void TFolderCrumbBtn::paintEvent(QPaintEvent* event) {
  QToolButton::paintEvent(event);
  if (m_dropDownMenu == nullptr) return;
  QPainter g(this);
  g.setRenderHint(QPainter::Antialiasing);
  const QRect arrow = ArrowRect().adjusted(2, 2, -2, -2);
  QColor line = palette().color(QPalette::ButtonText);
  line.setAlpha(60);
  g.setPen(line);
  g.drawLine(arrow.topLeft(), arrow.bottomLeft());
  // A small downward arrow in the text colour.
  const QPointF centre = QRectF(arrow).center();
  QPainterPath path;
  // The triangle is 7 wide and 4 high: around a centre of (10, 10) its corners are (6.5, 8.5),
  // (13.5, 8.5) and (10, 12.5).
  path.moveTo(centre.x() - 3.5, centre.y() - 1.5);
  path.lineTo(centre.x() + 3.5, centre.y() - 1.5);
  path.lineTo(centre.x(), centre.y() + 2.5);
  path.closeSubpath();
  g.fillPath(path, palette().color(QPalette::ButtonText));
}

}  // namespace quarv
