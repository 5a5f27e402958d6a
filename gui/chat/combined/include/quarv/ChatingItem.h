#pragma once

// TChatingItem: one conversation of the combined chat window's list: the
// chat partner (a TUser, TCrowd, TDiscussion or TPubGroup; not owned) and
// whether a message arrived while another conversation was shown. It also
// paints its row; the list passes the row's state (selected, hot, the
// close button's), so painting never writes into the item or the list.
//
// GUI thread only.

#include <QFont>
#include <QRect>
#include <QString>

class QPainter;

namespace quarv {

class TDrawObject;

// What the list knows of a row when it paints it.
struct TChatingItemDrawState {
  bool Selected = false;
  bool Hot = false;
  // The pointer is over the close button (of the hot row).
  bool CloseHot = false;
  // A press on the list has not been released yet.
  bool MouseDown = false;
  QFont Font;
};

class TChatingItem {
 public:
  static constexpr int kRowHeight = 44;
  // The row is drawn this far inside its rectangle.
  static constexpr int kRowMargin = 2;
  static constexpr int kCloseSize = 16;
  static constexpr int kCloseMargin = 2;
  // The close button's cross ends this far inside its box.
  static constexpr int kCrossInset = 4;
  static constexpr int kSelectedRadius = 6;
  static constexpr int kAvatarLeft = 6;
  static constexpr int kAvatarInset = 4;
  static constexpr int kNameGap = 2;
  // A name box this narrow or narrower draws no text.
  static constexpr int kMinNameWidth = 19;
  static constexpr int kDotSize = 8;
  static constexpr int kDotOffset = 4;

  explicit TChatingItem(TDrawObject* partner) : m_partner(partner) {}

  TDrawObject* Partner() const { return m_partner; }
  bool NewMessage = false;

  // The user's display name, the crowd's name, the discussion's display
  // name or the department's name.
  QString Name() const;
  // The close button's box in a row's rectangle.
  static QRect CloseButtonRect(const QRect& row);
  // Where the name goes in the row, from the avatar's right to the row's.
  static QRect NameRect(const QRect& row);
  void Draw(QPainter& g, const QRect& row, const TChatingItemDrawState& state) const;

 private:
  TDrawObject* m_partner;
};

}  // namespace quarv
