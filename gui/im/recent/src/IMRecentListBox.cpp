/*
 * Draws the list of recent conversations and turns mouse input into selection, button clicks,
 * drags, hints and the user card. Rows are not stored: a row number is looked up in m_items under
 * the current contact filter, view type and filter text, so a change to one of them needs
 * RefreshRows before rows are painted or hit. DoPaintRow stores the rectangles of the avatar and
 * buttons it drew, and the press and move handlers test the pointer against those. m_drawOptions
 * holds the selection and the hot row, which decide a row's height and whether its buttons show.
 */
#include "quarv/IMRecentListBox.h"

#include <QMouseEvent>

#include "quarv/Crowd.h"
#include "quarv/Discussion.h"
#include "quarv/DragObject.h"
#include "quarv/IconsForm.h"
#include "quarv/MovableCtrls.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoPictures.h"
#include "quarv/PalvoUtils.h"
#include "quarv/PubGroup.h"
#include "quarv/RowPainters.h"
#include "quarv/StockBrushes.h"
#include "quarv/User.h"
#include "quarv/UserCardPopupFrm.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// The room between the parts of a row and between two action buttons.
constexpr int kRlGap = 8;
constexpr int kRlButtonGap = 4;
// How far a blinking avatar moves right and down.
constexpr int kRlBlinkOffset = 2;
// Where a row's content starts inside the row.
constexpr int kRlRowIndent = 4;

TBaseAvatarObject* RlAvatarObjectOf(TDrawObject* object) { return dynamic_cast<TBaseAvatarObject*>(object); }

// Lays the buttons out from the left in descending ordinal, centred in the
// band, puts their rectangles into the row's hits and draws the normal
// (left) or hot (right) half of each picture.
void RlDrawButtons(QPainter& g, TDestObjectButtons buttons, int left, const QRect& band, const QPoint& cursor,
                   TRowHits& hits) {
  const TQuarvBitmapList& pictures = IconsForm().GetDestObjectButtons();
  int x = left;
  for (int ordinal = TBaseAvatarObject::kButtonCount - 1; ordinal >= 0; --ordinal) {
    const auto button = static_cast<TDestObjectButton>(ordinal);
    // A button whose ordinal has no picture is skipped before its rectangle is stored, so it takes
    // no room and gets no hit area.
    if (!(buttons & ButtonBit(button)) || ordinal >= pictures.GetCount()) continue;
    const TQuarvBitmap* picture = pictures.GetItem(ordinal);
    if (picture == nullptr || picture->IsEmpty()) continue;
    const int width = picture->GetWidth() / 2;
    const int height = picture->GetHeight();
    const QRect rect(x, band.top() + (band.height() - height) / 2, width, height);
    hits.Buttons[static_cast<size_t>(ordinal)] = rect;
    g.drawImage(rect, picture->GetGPImage(), QRect(rect.contains(cursor) ? width : 0, 0, width, height));
    // With half pictures 20 pixels wide, the first button sits at left and the next at left + 24.
    x += width + kRlButtonGap;
  }
}

}  // namespace

TIMRecentListBox::TIMRecentListBox(QWidget* parent)
    : TIMObjectListBox(parent), m_drawOptions(new TRecentDrawOptions(this)) {
  setObjectName(QStringLiteral("IMRecentListBox"));
  m_drawOptions->SetCanMultiSelect(false);
  setAccessibleName(QStringLiteral("Recent conversations"));
}

TIMRecentListBox::~TIMRecentListBox() {
  // The card may show one of these rows' users.
  TUserCardPopupForm::CloseCard();
  delete m_drawOptions;
}

// Must run after m_items, the filter text or the view type changes. The count is taken with the
// same filter values that GetRowItem uses, so each row number below it finds an item; a stale
// count would leave rows without one.
void TIMRecentListBox::RefreshRows() {
  SetRowCount(m_items.GetFilteredCount(kContactFilter, m_filterString, m_drawOptions->ViewType));
  Resize();
  viewport()->update();
}

TRecentItem* TIMRecentListBox::GetRowItem(int row) const {
  // GetFilteredItem takes the view type before the keyword, the reverse of GetFilteredCount. The
  // lookup scans the list from the start and gives null past the last match.
  return m_items.GetFilteredItem(row, kContactFilter, m_drawOptions->ViewType, m_filterString);
}

TDrawObject* TIMRecentListBox::GetSelectedObject() const {
  const auto* item = dynamic_cast<TRecentItem*>(m_drawOptions->GetSelected());
  return item != nullptr ? item->DestObject : nullptr;
}

void TIMRecentListBox::SetFilterString(const QString& text) {
  if (text == m_filterString) return;
  m_filterString = text;
  RefreshRows();
  // RefreshRows comes first, because row 0 must already mean the first match of the new text. With
  // no match the selection is left as it was.
  if (TRecentItem* first = GetRowItem(0)) {
    m_drawOptions->SetSelected(first);
    SetItemIndex(0);
  }
}

QString TIMRecentListBox::RowText(int row) const {
  const TRecentItem* item = GetRowItem(row);
  return item != nullptr ? item->GetRecentName() : QString();
}

// The selection can make a row big, so row heights depend on it; that is why DoCurrentRowChanged
// and PressRow call Resize after selecting.
bool TIMRecentListBox::IsBigRow(const TRecentItem* item) const {
  return m_drawOptions->AvatarSize() == aseBig ||
         (m_drawOptions->AvatarSelBig() && m_drawOptions->IsSelected(item));
}

int TIMRecentListBox::GetRowHeight(int row) {
  const TRecentItem* item = GetRowItem(row);
  if (item == nullptr) return 0;
  return IsBigRow(item) ? kBigRowHeight : kSmallRowHeight;
}

void TIMRecentListBox::DoAfterPaintRows(QPainter& g, const QRect& clientRect, int fromRow, int toRow) {
  TBaseDrawListBox::DoAfterPaintRows(g, clientRect, fromRow, toRow);
  // Tests the whole list, not the filtered rows: a filter text that matches nothing does not bring
  // up this message.
  if (m_items.Count() > 0) return;
  g.save();
  g.setFont(m_drawOptions->Font().GetGPFont());
  g.setPen(StockBrushes().GrayBrush().color());
  g.drawText(clientRect, Qt::AlignCenter | Qt::TextSingleLine, ImStr().WithoutContactUser);
  g.restore();
}

void TIMRecentListBox::DoPaintRow(QPainter& g, int row, const QRect& rowRect) {
  TRecentItem* item = GetRowItem(row);
  if (item == nullptr) return;
  // One pixel stays free above and below, so a 60 pixel row paints into 58.
  const QRect rect(rowRect.x(), rowRect.y() + 1, rowRect.width(), rowRect.height() - 2);
  const bool hot = m_drawOptions->HotObject() == item;
  const bool selected = m_drawOptions->IsSelected(item);
  const bool big = IsBigRow(item);
  // Buttons only on the hot row drawn 60 pixels high.
  const bool withButtons = hot && rowRect.height() >= kBigRowHeight;
  const WindowContext& app = WindowCtx();

  g.save();
  g.setClipRect(rect, Qt::IntersectClip);
  TRowPainters::FillRowGround(g, rect, *m_drawOptions, selected, hot);

  int x = rect.left() + kRlRowIndent;
  TUser* user = item->User();
  TBaseAvatarObject* avatarObject = RlAvatarObjectOf(item->DestObject);
  TDestObjectButtons buttons = 0;
  TRowHits hits;
  if (user != nullptr) {
    TUserGroupDrawStruct ds;
    ds.Rect = rect;
    // TextLeft goes in as the start of the row's content and is read back after DrawAvatar as the
    // place from which the name is laid out.
    ds.TextLeft = x;
    ds.DrawOptions = m_drawOptions;
    ds.Selected = selected;
    ds.Hot = hot;
    ds.Overlay = IconsForm().GetStatusIcon(user->UEType(), user->IMStatus());
    // Only user rows record an avatar rectangle, so the card in mouseMoveEvent is tied to them.
    hits.Avatar = user->DrawAvatar(g, ds, big);
    x = ds.TextLeft;
    if (withButtons && !user->IsMe()) buttons = user->GetDestObjectButtons();
  } else {
    QImage picture;
    bool flashOn = false;
    if (TPubGroup* group = item->PubGroup()) {
      picture = (big ? Pictures().PubGroup().DefAvatarBig() : Pictures().PubGroup().DefAvatarSmall())
                    .GetBitmap()
                    .GetGPImage();
      flashOn = group->FlashOn;
    } else if (avatarObject != nullptr) {
      picture = (big ? avatarObject->GetNormalAvatar() : avatarObject->GetSmallAvatar()).GetGPImage();
      if (const TCrowd* crowd = item->Crowd()) flashOn = crowd->FlashOn;
      if (const TDiscussion* discussion = item->Discussion()) flashOn = discussion->FlashOn;
      if (withButtons) buttons = avatarObject->GetDestObjectButtons();
    }
    const int size = big ? TBaseAvatarObject::kNormalSize : TBaseAvatarObject::kSmallSize;
    QRect avatar(x + kRlGap, rect.top() + (rect.height() - size) / 2, size, size);
    // The shift needs three things at once: flashing allowed, the partner's FlashOn set and a
    // reminder waiting for it. Moving the rectangle here also moves x, so the name shifts with the
    // avatar.
    if (m_drawOptions->CanFlashShow && flashOn && app.HasPrivateChatReminder(item->DestObject))
      avatar.translate(kRlBlinkOffset, kRlBlinkOffset);
    if (!picture.isNull()) TPalvofn::DrawAvatar(g, picture, QRectF(avatar));
    // The place is kept even when there is no picture to draw.
    x = avatar.right() + 1;
  }

  // The time, right-aligned; the texts end before it.
  QFont font = m_drawOptions->Font().GetGPFont();
  const QColor color = TRowPainters::RowTextColor(*m_drawOptions, selected);
  const QString time = item->DateTime > 0 ? TPalvofn::FormatChatTime(item->DateTime) : QString();
  const QFontMetrics metrics(font);
  const int timeWidth = metrics.horizontalAdvance(time);
  g.setFont(font);
  g.setPen(color);
  g.drawText(QRect(rect.right() - kRlGap - timeWidth, rect.top(), timeWidth + 1, rect.height()),
             Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, time);
  // Two gaps are taken off, one at the row's edge and one between text and time. With right at 199
  // and a time 40 wide, the time starts at 151 and the text area ends at 143.
  const int textRight = rect.right() - timeWidth - 2 * kRlGap;
  const int textLeft = x + kRlGap;
  const int textWidth = std::max(0, textRight - textLeft);
  const QString name = metrics.elidedText(item->GetRecentName(), Qt::ElideRight, textWidth);
  if (!big) {
    g.drawText(QRect(textLeft, rect.top(), textWidth, rect.height()), Qt::AlignLeft | Qt::AlignVCenter, name);
  } else {
    const QFont& grayFont = font;
    const QFontMetrics grayMetrics(grayFont);
    const int nameHeight = metrics.height();
    const int textHeight = grayMetrics.height();
    // The free height is split into three gaps: above the name, between the lines and below. In 58
    // pixels with two lines of 16, the gap is 8, the name starts at 8 and the summary at 32.
    const int gap = (rect.height() - nameHeight - textHeight) / 3;
    g.drawText(QRect(textLeft, rect.top() + gap, textWidth, nameHeight), Qt::AlignLeft | Qt::AlignVCenter,
               name);
    const QRect lower(textLeft, rect.top() + gap + nameHeight + gap, textWidth, textHeight);
    if (buttons != 0 && avatarObject != nullptr) {
      // The buttons take the summary's line while they show.
      RlDrawButtons(g, buttons, textLeft,
                    QRect(textLeft, rect.top() + rect.height() / 2, textWidth, rect.height() / 2), MousePos(),
                    hits);
    } else {
      g.setFont(grayFont);
      g.setPen(StockBrushes().GrayBrush().color());
      g.drawText(lower, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                 grayMetrics.elidedText(item->Text.simplified(), Qt::ElideRight, textWidth));
    }
  }
  g.restore();
  // Stored for rows without buttons too, as the avatar rectangle is needed there, and a press or
  // move sees only what painting has stored.
  StoreRowHits(item, hits);
}

TDrawObject* TIMRecentListBox::RowSelectable(int row) const { return GetRowItem(row); }

bool TIMRecentListBox::ActionButtonAt(int row, const QPoint& pos, int& button) const {
  const TRecentItem* item = GetRowItem(row);
  // Works on the rectangles stored by painting, so only buttons that were drawn can be found. On
  // false, button is left unchanged.
  const int found = item != nullptr ? RowHits().ButtonAt(item, pos) : -1;
  if (found < 0) return false;
  button = found;
  return true;
}

void TIMRecentListBox::DoCurrentRowChanged(int row, Qt::KeyboardModifiers modifiers) {
  (void)modifiers;
  if (TRecentItem* item = GetRowItem(row)) m_drawOptions->SetSelected(item);
  // The newly selected row may have become big and the former one small.
  Resize();
}

void TIMRecentListBox::mousePressEvent(QMouseEvent* event) {
  if (HasNoItems()) {
    // An empty list moves the main window.
    DragFormByControl(this, event->buttons(), event->globalPosition().toPoint());
    return;
  }
  TBaseDrawListBox::mousePressEvent(event);
  ArmMenu();
  TUserCardPopupForm::CloseCard();
  // A press closes the card and keeps it away until the pointer has left the avatar; otherwise the
  // next move on the same avatar would open it again.
  m_cardEnabled = false;
  const QPoint pos = event->position().toPoint();
  const int row = RowAtPos(pos.x(), pos.y());
  TRecentItem* item = row >= 0 ? GetRowItem(row) : nullptr;
  if (item == nullptr) {
    m_drawOptions->SetSelected(nullptr);
    viewport()->update();
    return;
  }
  PressRow(row, event->button(), pos);
}

// Needs a row that has an item, which mousePressEvent checks first. A left press on an action
// button reports that button; other presses on a user other than oneself hand the selected users
// to the drag object.
void TIMRecentListBox::PressRow(int row, Qt::MouseButton button, const QPoint& pos) {
  TRecentItem* item = GetRowItem(row);
  m_drawOptions->SetSelected(item);
  int action = -1;
  // Tested against the painted rectangles, before Resize gives the newly selected row its new
  // height.
  const bool onButton = button == Qt::LeftButton && ActionButtonAt(row, pos, action);
  if (onButton) {
    m_drawOptions->Select(item);
    SetPressedButtonRect(RowHits().Of(item).Button(action));
    Q_EMIT DestObjectButtonClick(item->DestObject, action);
  } else if (TUser* user = item->User(); user != nullptr && !user->IsMe()) {
    QList<TUser*> users;
    for (TDrawObject* selected : m_drawOptions->Selection()) {
      const auto* selectedItem = dynamic_cast<TRecentItem*>(selected);
      if (TUser* selectedUser = selectedItem != nullptr ? selectedItem->User() : nullptr)
        users << selectedUser;
    }
    WindowCtx().DragObject().DragUsers(this, pos, users);
  }
  Resize();
  viewport()->update();
}

void TIMRecentListBox::mouseMoveEvent(QMouseEvent* event) {
  TBaseDrawListBox::mouseMoveEvent(event);
  const QPoint pos = event->position().toPoint();
  SetMousePos(pos);
  const int row = RowAtPos(pos.x(), pos.y());
  TRecentItem* item = row >= 0 ? GetRowItem(row) : nullptr;
  if (item == nullptr) {
    ClearHotRow();
    m_cardEnabled = true;
    return;
  }
  m_drawOptions->SetHotObject(item);
  const int button = ActionButtonUnder(row, pos);
  QString hint;
  if (button >= 0) {
    m_cardEnabled = true;
  } else if (TUser* user = item->User()) {
    if (const QRect avatar = RowHits().Of(item).Avatar; avatar.contains(pos)) {
      // Moves within one avatar come here again and again; ShowCard returns at once when its card
      // already shows this user.
      if (m_cardEnabled) TUserCardPopupForm::ShowCard(user, this, window(), avatar);
    } else {
      m_cardEnabled = true;
      hint = user->GetDisplayName();
      if (!user->Sign().isEmpty()) hint += QStringLiteral("\r\n") + user->Sign();
    }
  } else if (const TCrowd* crowd = item->Crowd()) {
    hint = crowd->CrowdName;
    const QString more = crowd->IsMyCrowd() ? crowd->Announcement() : crowd->Summary;
    if (!more.isEmpty()) hint += QStringLiteral("\r\n") + more;
    m_cardEnabled = true;
  } else if (const TPubGroup* group = item->PubGroup()) {
    hint = group->Name;
    m_cardEnabled = true;
  } else {
    m_cardEnabled = true;
  }
  ShowRowHint(hint, button);
}

}  // namespace quarv
