/*
 * Holds the painting steps shared by list rows: backgrounds, text, avatars, badges, buttons and
 * two complete row layouts. DrawGroupRow paints a group header, DrawGroupChatRow a chat row in a
 * big or a small layout. The row functions clip to the row, paint the background first and then
 * work from left to right, each part starting where the one before it ended. Colours come from the
 * application's brushes and the font, or from the owning widget's palette while a style sheet is
 * set. The chat row also returns the rectangles it used, for hit testing.
 */
#include "RowPaint.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPalette>
#include <QWidget>
#include <algorithm>

#include "quarv/AppInfo.h"
#include "quarv/BaseDrawOptions.h"
#include "quarv/IconsForm.h"
#include "quarv/ModelContext.h"
#include "quarv/PalvoPictures.h"
#include "quarv/QuarvBitmapList.h"
#include "quarv/StockBrushes.h"
#include "quarv/TextNodeDrawStruct.h"

namespace quarv::rowpaint {

// A row is big when big avatars are set for the whole list, or when only the selected row is
// enlarged and this is that row.
bool IsBigMode(const TBaseDrawOptions& options, bool selected) {
  return options.AvatarSize() == aseBig || (options.AvatarSelBig() && selected);
}

namespace {

// The owning list while a skin's style sheet colours it, else null.
const QWidget* SkinnedOwner(const TBaseDrawOptions& options) {
  // The cast gives null when the application object is missing or is not a QApplication; callers
  // then use the unskinned colours.
  const auto* app = qobject_cast<const QApplication*>(QCoreApplication::instance());
  if (app == nullptr || app->styleSheet().isEmpty()) return nullptr;
  return options.OwningControl();
}

}  // namespace

void FillBackground(QPainter& g, const QRect& row, const TBaseDrawOptions& options, bool selected, bool hot) {
  // A plain row paints nothing, so what lies beneath stays visible.
  if (!selected && !hot) return;
  const QWidget* owner = SkinnedOwner(options);
  if (owner == nullptr) {
    g.fillRect(row, selected ? AppInfo().GetSelectedItemBrush() : AppInfo().GetHotItemBrush());
    return;
  }
  const QPalette& palette = owner->palette();
  const QColor selection = palette.color(QPalette::Highlight);
  // Selection wins when a row is both selected and hot.
  if (selected) {
    g.fillRect(row, selection);
    return;
  }
  const QColor ground = palette.color(QPalette::Base);
  // The hot colour is halfway between ground and selection, per channel: 255 and 55 give 155.
  g.fillRect(row, QColor((ground.red() + selection.red()) / 2, (ground.green() + selection.green()) / 2,
                         (ground.blue() + selection.blue()) / 2));
}

QColor TextColor(const TBaseDrawOptions& options, bool selected) {
  const TQuarvFont& font = options.Font();
  const QWidget* owner = SkinnedOwner(options);
  // A colour the rows' font was given on purpose stays in every skin.
  if (owner == nullptr || (font.Color() & kSystemColorFlag) != kSystemColorFlag)
    return font.GetBrush().color();
  QColor color = owner->palette().color(selected ? QPalette::HighlightedText : QPalette::Text);
  // The palette knows nothing of the font's transparency, so it is carried over here.
  color.setAlpha(font.Alpha());
  return color;
}

bool BlinkPhaseOn(const TBaseDrawOptions& options, bool flashOn, const TDrawObject* object) {
  return options.CanFlashShow && flashOn && ModelCtx().HasPrivateChatReminder(object);
}

QRect UpperThird(const QRect& row) { return QRect(row.left(), row.top(), row.width(), row.height() / 3); }

QRect MiddleThird(const QRect& row) {
  return QRect(row.left(), row.top() + row.height() / 3, row.width(), row.height() / 3);
}

// Takes the rows that integer division leaves over. For a height of 50 the upper two thirds get 16
// each, and this one starts at 32 and gets 18. QRect::bottom() is the last row inside, hence the +
// 1.
QRect LowerThird(const QRect& row) {
  const int top = row.top() + 2 * (row.height() / 3);
  return QRect(row.left(), top, row.width(), row.bottom() + 1 - top);
}

QRect UpperHalf(const QRect& row) { return QRect(row.left(), row.top(), row.width(), row.height() / 2); }

// The odd pixel row goes to the lower half: a height of 25 splits into 12 and 13.
QRect LowerHalf(const QRect& row) {
  const int top = row.top() + row.height() / 2;
  return QRect(row.left(), top, row.width(), row.bottom() + 1 - top);
}

// Measured for the painter's device, since the same font can have another width on a device with
// another resolution.
int TextWidth(QPainter& g, const QString& text, const QFont& font) {
  return QFontMetrics(font, g.device()).horizontalAdvance(text);
}

// Draws one line, shortened with an ellipsis if needed, and returns the width it took, so that
// callers can place the next part. Returns 0 when there is no room or no text.
int DrawTextLine(QPainter& g, const QString& text, const QFont& font, const QColor& color, const QRect& box,
                 int clipRight, Qt::Alignment horizontal) {
  QRect room = box;
  // clipRight is the first column outside, while QRect::right() is the last one inside: a
  // clipRight of 100 allows drawing up to column 99.
  room.setRight(std::min(box.right(), clipRight - 1));
  if (room.width() <= 0 || text.isEmpty()) return 0;
  const QFontMetrics metrics(font, g.device());
  // A text that fits is never cut (the elider rounds differently).
  const QString shown = metrics.horizontalAdvance(text) <= room.width()
                            ? text
                            : metrics.elidedText(text, Qt::ElideRight, room.width());
  g.save();
  // Intersecting keeps the caller's clip to the row in force.
  g.setClipRect(room, Qt::IntersectClip);
  g.setFont(font);
  g.setPen(color);
  g.drawText(room, static_cast<int>(horizontal | Qt::AlignVCenter | Qt::TextSingleLine), shown);
  g.restore();
  return std::min(metrics.horizontalAdvance(shown), room.width());
}

// Returns the rectangle even for a null picture, so the layout and the hit area do not depend on
// the image being there.
QRect DrawAvatarPicture(QPainter& g, const QImage& picture, int x, const QRect& row, int size, bool blink) {
  QRect rect(x, row.top() + (row.height() - size) / 2, size, size);
  // Blinking shifts the picture, and the returned rectangle moves with it.
  if (blink) rect.translate(kBlinkOffset, kBlinkOffset);
  if (!picture.isNull()) {
    g.save();
    g.setRenderHint(QPainter::SmoothPixmapTransform, true);
    g.drawImage(rect, picture);
    g.restore();
  }
  return rect;
}

void DrawBadge(QPainter& g, const QImage& badge, const QRect& source, const QRect& avatar, int size) {
  if (badge.isNull() || size <= 0) return;
  // Aligns the badge with the avatar's lower right corner: for an avatar covering 0 to 39 and a
  // size of 10, it covers 30 to 39.
  const QRect target(avatar.right() + 1 - size, avatar.bottom() + 1 - size, size, size);
  g.save();
  g.setRenderHint(QPainter::SmoothPixmapTransform, true);
  g.drawImage(target, badge, source);
  g.restore();
}

// Draws the requested buttons from left to right, highest ordinal first, and records each
// rectangle under its ordinal.
void DrawActionButtons(QPainter& g, TDestObjectButtons buttons, const TQuarvBitmapList& pictures, int left,
                       const QRect& band, const QPoint& cursor, TRowHits& hits) {
  // Buttons skipped below keep an empty rectangle, which no cursor position can hit.
  hits.Buttons.fill(QRect());
  int x = left;
  for (int ordinal = TBaseAvatarObject::kButtonCount - 1; ordinal >= 0; --ordinal) {
    const auto button = static_cast<TDestObjectButton>(ordinal);
    // The ordinal is also the index into the pictures, so a short list has no picture for the
    // higher ones. Skipped buttons do not advance x and leave no gap.
    if (!(buttons & ButtonBit(button)) || ordinal >= pictures.GetCount()) continue;
    const TQuarvBitmap* picture = pictures.GetItem(ordinal);
    if (!picture || picture->IsEmpty()) continue;
    // The normal state is the left half of the picture, the hot state the right one.
    const int width = picture->GetWidth() / 2;
    const int height = picture->GetHeight();
    const QRect rect(x, band.top() + (band.height() - height) / 2, width, height);
    hits.Buttons[static_cast<size_t>(ordinal)] = rect;
    const bool hot = rect.contains(cursor);
    g.drawImage(rect, picture->GetGPImage(), QRect(hot ? width : 0, 0, width, height));
    x += width + kButtonGap;
  }
}

// The first nameLength characters of text form the part that can blink; showName false leaves them
// out and draws the rest.
void DrawGroupRow(QPainter& g, const TTextNodeDrawStruct& ds, const QString& text, int nameLength, bool bold,
                  bool showName) {
  // The unscaled ends of the group background picture.
  constexpr int kGroupBackEnd = 16;
  g.save();
  g.setClipRect(ds.Rect, Qt::IntersectClip);
  if (ds.Selected) {
    const TQuarvBitmap& back = Pictures().IMMainForm().GroupBk().GetBitmap();
    if (!back.IsEmpty()) back.DrawNineGrid(g, QRectF(ds.Rect), kGroupBackEnd, 0, kGroupBackEnd, 0);
  }
  const TQuarvBitmap& opened = Pictures().App().GroupOpenedArrow().GetBitmap();
  const TQuarvBitmap& closed = Pictures().App().GroupClosedArrow().GetBitmap();
  const TQuarvBitmap& arrow = ds.Expanded ? opened : closed;
  // Reserves the width of the wider arrow, so the text does not move when the group is opened or
  // closed, nor when it has no arrow.
  const int column = std::max(opened.GetWidth(), closed.GetWidth());
  const int columnLeft = ds.TextLeft + kGap;
  if (!arrow.IsEmpty() && ds.HasChildren) {
    arrow.Draw(g, QPointF(columnLeft + (column - arrow.GetWidth()) / 2,
                          ds.Rect.top() + (ds.Rect.height() - arrow.GetHeight()) / 2));
  }
  const int left = columnLeft + column + kGap + kGap;
  if (ds.DrawOptions) {
    QFont font = ds.DrawOptions->Font().GetGPFont();
    font.setBold(bold);
    const int right = ds.Rect.right() + 1;
    // The selected group row lies on its picture, not on the selection ground.
    const QColor color = TextColor(*ds.DrawOptions, false);
    if (showName) {
      DrawTextLine(g, text, font, color, QRect(left, ds.Rect.top(), right - left, ds.Rect.height()), right);
    } else if (nameLength < text.size()) {
      // Measures the hidden name to keep the remaining text in its usual place; the bold setting
      // must already be applied for the width to match.
      const int after = left + QFontMetrics(font, g.device()).horizontalAdvance(text.left(nameLength));
      DrawTextLine(g, text.mid(nameLength), font, color,
                   QRect(after, ds.Rect.top(), right - after, ds.Rect.height()), right);
    }
  }
  g.restore();
}

// Needs ds.DrawOptions to be set, as it is dereferenced without a test; DrawGroupRow accepts null
// and then omits the text.
TRowHits DrawGroupChatRow(QPainter& g, TBaseAvatarObject& object, const TTextNodeDrawStruct& ds,
                          const QString& name, const QString& secondary, bool muted, bool flashOn) {
  TRowHits hits;
  TBaseDrawOptions& options = *ds.DrawOptions;
  const bool big = IsBigMode(options, ds.Selected);
  g.save();
  g.setClipRect(ds.Rect, Qt::IntersectClip);
  FillBackground(g, ds.Rect, options, ds.Selected, ds.Hot);
  const int size = big ? TBaseAvatarObject::kNormalSize : TBaseAvatarObject::kSmallSize;
  const QImage& picture = (big ? object.GetNormalAvatar() : object.GetSmallAvatar()).GetGPImage();
  // An avatar object need not be a TDrawObject, so the pointer may be null.
  const auto* drawObject = dynamic_cast<const TDrawObject*>(&object);
  const QRect avatar = DrawAvatarPicture(g, picture, ds.TextLeft + kGap, ds.Rect, size,
                                         BlinkPhaseOn(options, flashOn, drawObject));
  hits.Avatar = avatar;
  if (muted) {
    const TQuarvBitmap& badge = IconsForm().GetMutedBadge();
    // In the small layout the badge shrinks to three quarters: a width of 16 becomes 12.
    const int badgeSize = big ? badge.GetWidth() : badge.GetWidth() * 3 / 4;
    DrawBadge(g, badge.GetGPImage(), badge.GetBoundsRect(), avatar, badgeSize);
  }
  const int left = avatar.right() + 1 + kGap;
  const int right = ds.Rect.right() + 1;
  const QFont font = options.Font().GetGPFont();
  const QColor color = TextColor(options, ds.Selected);
  const QColor grey = StockBrushes().GrayBrush().color();
  // The secondary text gives way when the options show fresh text.
  const bool showSecondary = !options.ShowFreshText() && !secondary.isEmpty();
  if (big) {
    // Depends on the secondary text existing, not on its being drawn, so the name keeps its place
    // in the upper third when fresh text is shown.
    const QRect band = secondary.isEmpty() ? UpperHalf(ds.Rect) : UpperThird(ds.Rect);
    DrawTextLine(g, name, font, color, QRect(left, band.top(), right - left, band.height()), right);
    if (showSecondary)
      DrawTextLine(g, secondary, font, grey, QRect(left, ds.Rect.top(), right - left, ds.Rect.height()),
                   right);
    // Buttons belong to the big layout only; a small row returns no button rectangles from here.
    if (ds.Buttons != 0 && ds.ButtonPictures) {
      const QRect buttons = secondary.isEmpty() ? LowerHalf(ds.Rect) : LowerThird(ds.Rect);
      DrawActionButtons(g, ds.Buttons, *ds.ButtonPictures, left, buttons, ds.CursorPos, hits);
    }
  } else {
    const int width =
        DrawTextLine(g, name, font, color, QRect(left, ds.Rect.top(), right - left, ds.Rect.height()), right);
    if (showSecondary) {
      // Follows the name by its drawn width. If the name filled the row, no room is left and
      // DrawTextLine draws nothing.
      const int after = left + width + kGap;
      DrawTextLine(g, secondary, font, grey, QRect(after, ds.Rect.top(), right - after, ds.Rect.height()),
                   right);
    }
  }
  g.restore();
  return hits;
}

}  // namespace quarv::rowpaint
