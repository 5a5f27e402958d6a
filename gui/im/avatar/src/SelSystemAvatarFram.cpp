/*
 * Offers the avatars of a folder as a grid of picture buttons. The folder is read once, in the
 * constructor, and one button is made for each avatar, so an index means the same in m_avatars and
 * m_buttons. LayoutButtons places the buttons then and whenever the viewport is resized. A click
 * keeps the chosen picture and index and emits Select.
 */
#include "quarv/SelSystemAvatarFram.h"

#include <QAction>
#include <QEvent>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QMargins>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "quarv/FormClassRegistry.h"
#include "quarv/PalvoUtils.h"
#include "quarv/SkinHooks.h"

namespace quarv {

QUARV_REGISTER_FORM_CLASS(TSelSystemAvatarFrame,
                          [](QWidget* owner) { return CreateFrame<TSelSystemAvatarFrame>(owner); });

TSelSystemAvatarFrame::TSelSystemAvatarFrame(QWidget* owner, const QString& folder) : TBaseFrame(owner) {
  setObjectName(QStringLiteral("SelSystemAvatarFrame"));
  sbxAvatars = new QScrollArea(pnlFrameClient);
  sbxAvatars->setObjectName(QStringLiteral("sbxAvatars"));
  sbxAvatars->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // LayoutButtons sizes the grid itself; a resizable widget would be stretched by the scroll area
  // instead.
  sbxAvatars->setWidgetResizable(false);
  skinseam::Attach(sbxAvatars, QStringLiteral("WHITEPANEL"));
  // Made without a parent because setWidget below takes ownership.
  m_grid = new QWidget;
  m_grid->setObjectName(QStringLiteral("pnlAvatarGrid"));
  skinseam::Attach(m_grid, QStringLiteral("WHITEPANEL"));
  sbxAvatars->setWidget(m_grid);
  sbxAvatars->viewport()->installEventFilter(this);
  auto* layout = new QVBoxLayout(pnlFrameClient);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(sbxAvatars);

  m_avatars.LoadFolder(folder.isEmpty() ? TPalvofn::GetAvatarsFolder() : folder);
  QWidget* previous = nullptr;
  for (int i = 0; i < m_avatars.GetCount(); ++i) {
    auto* button = new QToolButton(m_grid);
    button->setObjectName(QStringLiteral("btnAvatar%1").arg(i));
    button->setFixedSize(kButtonSide, kButtonSide);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setProperty("tag", i);
    skinseam::Attach(button, QStringLiteral("AvatarButton"));
    QImage face(kButtonSide, kButtonSide, QImage::Format_ARGB32_Premultiplied);
    face.fill(Qt::transparent);
    const TQuarvBitmap& picture = m_avatars.Avatar(i)->BitmapEx();
    // An unreadable picture still gets a button with a clear face; leaving it out would shift the
    // indexes after it.
    if (!picture.IsEmpty())
      TPalvofn::DrawAvatarOnBitmap(picture.GetGPImage(), face,
                                   QMargins(kAvatarMargin, kAvatarMargin, kAvatarMargin, kAvatarMargin));
    // The avatar's name is data, not a text of the language file: it sits in
    // an unnamed action, whose texts the translator leaves alone. The
    // button shows the picture and tells the name as its hint and to screen readers.
    const QString name = QFileInfo(m_avatars.Avatar(i)->FileName).completeBaseName();
    auto* avatar = new QAction(QIcon(QPixmap::fromImage(face)), name, button);
    avatar->setToolTip(name);
    avatar->setCheckable(true);
    button->setDefaultAction(avatar);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setIconSize(QSize(kButtonSide, kButtonSide));
    connect(avatar, &QAction::triggered, this, [this, i] { AvatarButtonClick(i); });
    if (previous != nullptr) setTabOrder(previous, button);
    previous = button;
    m_buttons << button;
  }
  LayoutButtons();
}

TSelSystemAvatarFrame::~TSelSystemAvatarFrame() = default;

// Walks from the first button, wrapping when the next would pass the right margin. With, say,
// margin 5, step 60 and side 50, a width of 130 holds buttons at 5 and 65; the third starts a new
// row. The first never wraps, so even a very narrow width gets one column.
QPoint TSelSystemAvatarFrame::ButtonPos(int index, int clientWidth) {
  int x = kMargin;
  int y = kMargin;
  for (int i = 0; i < index; ++i) {
    x += kButtonStep;
    if (clientWidth - kMargin < x + kButtonSide) {
      x = kMargin;
      y += kButtonStep;
    }
  }
  return {x, y};
}

void TSelSystemAvatarFrame::LayoutButtons() {
  // The room a vertical scroll bar takes is kept free whether it shows or not.
  const int clientWidth =
      sbxAvatars->contentsRect().width() - sbxAvatars->verticalScrollBar()->sizeHint().width();
  int bottom = 0;
  for (int i = 0; i < m_buttons.size(); ++i) {
    const QPoint at = ButtonPos(i, clientWidth);
    m_buttons[i]->move(at);
    bottom = at.y() + kButtonSide;
  }
  // The last button is always in the lowest row, so its bottom sets the height. With no buttons
  // only the margin remains.
  m_grid->resize(std::max(clientWidth, kMargin + kButtonSide), bottom + kMargin);
}

bool TSelSystemAvatarFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == sbxAvatars->viewport() && event->type() == QEvent::Resize) LayoutButtons();
  return TBaseFrame::eventFilter(watched, event);
}

void TSelSystemAvatarFrame::RefreshButtons() {
  // isVisible is false while a parent is hidden, so this does nothing unless the frame is shown
  // first.
  for (QToolButton* button : m_buttons)
    if (button->isVisible()) skinseam::Refresh(button);
}

void TSelSystemAvatarFrame::AvatarButtonClick(int index) {
  if (index < 0 || index >= m_avatars.GetCount()) return;
  const TGraphic* graphic = m_avatars.Avatar(index)->Graphic();
  // A file that no longer reads is not offered as a choice.
  if (graphic != nullptr) {
    m_selectedPicture.Assign(graphic);
    m_selectedIndex = index;
  }
  // One avatar shows chosen at a time.
  for (int i = 0; i < m_buttons.size(); ++i) m_buttons[i]->defaultAction()->setChecked(i == m_selectedIndex);
  if (graphic == nullptr) return;
  Q_EMIT Select();
}

}  // namespace quarv
