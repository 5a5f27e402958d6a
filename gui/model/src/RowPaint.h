#pragma once

// The common rules of the model objects' rows: one line of text per box,
// vertically centred, cut with an ellipsis and clipped at the row's right
// edge; 8-pixel gaps; the selected and hot brushes; avatars that blink two
// pixels while a reminder is pending; action buttons drawn from the left
// (normal) or right (under the mouse) half of their pictures.
//
// GUI thread only.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>

#include "quarv/BaseAvatarObject.h"

namespace quarv {

class TBaseDrawOptions;
class TDrawObject;
class TQuarvBitmapList;
struct TTextNodeDrawStruct;

namespace rowpaint {

// The gap between the parts of a row.
constexpr int kGap = 8;
// How far a blinking avatar moves right and down.
constexpr int kBlinkOffset = 2;
// The room between two action buttons.
constexpr int kButtonGap = 4;

// The 40-pixel avatars: the options ask for big rows, or for a big
// selected row and the row is selected.
bool IsBigMode(const TBaseDrawOptions& options, bool selected);
// While a skin is applied the rows take their colours from the owning
// list's palette, which the skin's style sheet sets: the selection ground,
// a hot ground half-way between the list's ground and the selection's, and
// the text and selected-text colours wherever the rows' font keeps a
// system colour. Without a skin (or an owning list) the built-in brushes
// and the font's own colour hold.
//
// The whole row in the selected ground, else the hot one, else nothing.
void FillBackground(QPainter& g, const QRect& row, const TBaseDrawOptions& options, bool selected, bool hot);
// The colour of a row's main text.
QColor TextColor(const TBaseDrawOptions& options, bool selected);
// Whether an object's avatar or name is in its blink phase: flashing is
// shown, the object's phase is on and a private-chat reminder waits for it.
bool BlinkPhaseOn(const TBaseDrawOptions& options, bool flashOn, const TDrawObject* object);

// The bands of a row.
QRect UpperThird(const QRect& row);
QRect MiddleThird(const QRect& row);
QRect LowerThird(const QRect& row);
QRect UpperHalf(const QRect& row);
QRect LowerHalf(const QRect& row);

// One line in the box from left to the box's right edge (never past
// clipRight), centred vertically in the box; the width drawn.
int DrawTextLine(QPainter& g, const QString& text, const QFont& font, const QColor& color, const QRect& box,
                 int clipRight, Qt::Alignment horizontal = Qt::AlignLeft);
// The width a line of text takes.
int TextWidth(QPainter& g, const QString& text, const QFont& font);

// The avatar at x, centred vertically in the row, moved by the blink; its rectangle.
QRect DrawAvatarPicture(QPainter& g, const QImage& picture, int x, const QRect& row, int size, bool blink);
// A badge of the given size over the avatar's lower-right corner.
void DrawBadge(QPainter& g, const QImage& badge, const QRect& source, const QRect& avatar, int size);

// Lays the buttons out from left, in descending ordinal, centred in the
// band, draws them and puts their rectangles into the row's hits.
void DrawActionButtons(QPainter& g, TDestObjectButtons buttons, const TQuarvBitmapList& pictures, int left,
                       const QRect& band, const QPoint& cursor, TRowHits& hits);

// A group node of the trees: the group background picture when selected
// (16-pixel ends, the middle stretched), the expand arrow in its column,
// then the text, whose first nameLength characters are the group's name.
// The blink hides the name only: what follows it (the counts) stays where
// it stands, so the row never shows its arrow alone.
void DrawGroupRow(QPainter& g, const TTextNodeDrawStruct& ds, const QString& text, int nameLength, bool bold,
                  bool showName);

// A crowd or discussion row: background, the coloured avatar (blinking,
// with the muted badge), the name with its secondary text, the buttons;
// where the avatar and the buttons went.
TRowHits DrawGroupChatRow(QPainter& g, TBaseAvatarObject& object, const TTextNodeDrawStruct& ds,
                          const QString& name, const QString& secondary, bool muted, bool flashOn);

}  // namespace rowpaint
}  // namespace quarv
