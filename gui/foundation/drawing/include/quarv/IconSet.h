#pragma once

// The icons the GUI draws from: SVG files under "Images/Icons" of the
// shipped data, found by name in the size folder that suits the size asked
// ("16", "22", "32": the icon theme's own drawings for those sizes) or in
// "palvo" (pictures drawn for Palvo), and rendered through Qt SVG at any
// size and device pixel ratio, so they stay sharp on dense screens.
//
// An image list is filled from a name file (ImageList/TIconsForm_<list>.lst):
// one picture a line, an icon name and an optional look:
//   hover  on a light rounded background (the hot look of a button)
//   down   on a darker one (the pressed or chosen look)
//   dim    faded (a requested, not yet granted state)
//   pair   twice as wide: the plain look, then the hover look beside it
// "-" leaves the picture empty; lines starting with "#" are comments.
//
// The theme draws its plain strokes in one text colour; the colours set here
// (by the skin) replace it, and give the hover and down looks their
// backgrounds, so the icons read on light and dark skins alike.
//
// GUI thread (QGuiApplication) only.

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QSize>
#include <QString>

namespace quarv {

class TImageList;

struct TIconColors {
  QColor text;       // the strokes drawn in the theme's text colour
  QColor hoverBack;  // behind the hover look
  QColor downBack;   // behind the down look
  bool operator==(const TIconColors&) const = default;
};

class TIconSet {
 public:
  // The theme's own colours until a skin sets others.
  static TIconColors DefaultColors();
  static const TIconColors& Colors();
  // False when nothing changed (the rendered pictures stay valid).
  static bool SetColors(const TIconColors& colors);
  // The SVG file of an icon for a size; empty when the set has none.
  static QString IconFile(const QString& name, int size);
  // A picture of the entry ("name[ look]") at the size (logical pixels) and
  // device pixel ratio; transparent when the icon is missing.
  static QImage Render(const QString& entry, const QSize& size, qreal devicePixelRatio = 1.0);
  // An icon of the name, drawn at the size and pixel ratio asked, in the
  // colours in force when it is painted (a skin switch shows in open
  // windows at their next paint); null when missing.
  static QIcon Icon(const QString& name);
  // Replaces the list's pictures by those the name file lists; false (the
  // list unchanged) when the file cannot be read or lists another count.
  static bool LoadList(TImageList& list, const QString& file, int count, qreal devicePixelRatio);
  // The entries of a name file, one per picture; empty when unreadable.
  static QStringList ReadNames(const QString& file);
  // The ratio pictures are rendered at: the densest screen's.
  static qreal DevicePixelRatio();
};

}  // namespace quarv
