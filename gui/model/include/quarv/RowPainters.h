#pragma once

// The rows the foundation's lists own but the data model paints: calls of
// the call history and files of my personal space. Install puts the
// painters, the action-button hints (the string tables) and the filling of
// personal-space files from document payloads into the services object;
// the application installs them at start, tests in their services scope.
//
// GUI thread only.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>

namespace quarv {

class TBaseDrawOptions;
class TGuiServices;
class TPersonalSpaceFile;
class TPersonalSpaceFileDrawOptions;
class TPhone;
class TPhoneDrawOptions;
class TQuarvBase;

class TRowPainters {
 public:
  static void Install(TGuiServices& services);

  // A call row (60 pixels): the date and the name (or number) on the first
  // line, the duration and the number (under a name) on the second.
  static void PaintPhone(QPainter& g, const TPhone& phone, TPhoneDrawOptions& options, const QRect& rect,
                         int left, bool hot);
  // A file row: check mark and the file type's icon, then name, size and
  // upload date in the list's columns.
  static void PaintPersonalSpaceFile(QPainter& g, TPersonalSpaceFile& file,
                                     TPersonalSpaceFileDrawOptions& options, const QRect& rect, bool hot,
                                     int nameColWidth, int sizeColWidth, const QImage& checkBox);
  // The ground and the main text colour every owner-drawn row shares: the
  // owning list's palette while a skin colours it, else the built-in
  // brushes and the rows' font.
  static void FillRowGround(QPainter& g, const QRect& rect, const TBaseDrawOptions& options, bool selected,
                            bool hot);
  static QColor RowTextColor(const TBaseDrawOptions& options, bool selected);
  // From a TFadexDoc; any other payload changes nothing.
  static void AssignPersonalSpaceFile(TPersonalSpaceFile& file, const TQuarvBase& doc);
};

}  // namespace quarv
