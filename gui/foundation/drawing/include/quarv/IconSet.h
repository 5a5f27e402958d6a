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
// GUI thread (QGuiApplication) only.

#include <QIcon>
#include <QImage>
#include <QSize>
#include <QString>

namespace quarv {

class TImageList;

class TIconSet {
 public:
  // The SVG file of an icon for a size; empty when the set has none.
  static QString IconFile(const QString& name, int size);
  // A picture of the spec ("name[ look]") at the size (logical pixels) and
  // device pixel ratio; transparent when the icon is missing.
  static QImage Render(const QString& spec, const QSize& size, qreal devicePixelRatio = 1.0);
  // An icon that renders the SVG at every size asked; null when missing.
  static QIcon Icon(const QString& name);
  // Replaces the list's pictures by those the name file lists; false (the
  // list unchanged) when the file cannot be read or lists another count.
  static bool LoadList(TImageList& list, const QString& file, int count, qreal devicePixelRatio);
  // The specs of a name file, one per picture; empty when unreadable.
  static QStringList ReadNames(const QString& file);
  // The ratio pictures are rendered at: the densest screen's.
  static qreal DevicePixelRatio();
};

}  // namespace quarv
