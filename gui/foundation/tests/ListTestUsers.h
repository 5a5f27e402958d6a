/*
 * Supplies list rows whose painting a test can check by pixel colour, by draw count or by the last
 * draw structure received. MakeUsers creates and owns the rows, and Refs hands out plain pointers
 * to them, so the vector must outlive whatever uses those pointers. Each Draw returns the row's
 * button rectangle as a hit area.
 */
#pragma once

// Users for the list tests: painted as a coloured row, with an optional
// action button at a fixed client rectangle, returned by every paint.

#include <QPainter>
#include <QWidget>
#include <memory>
#include <vector>

#include "quarv/NormalUserListBox.h"

namespace quarv::test {

class TTestUser : public TListUser {
 public:
  TTestUser(int64_t id, QString name, TUserStatusEnum status = usOnline, int accountType = 1)
      : m_id(id), m_name(std::move(name)), m_status(status), m_accountType(accountType) {}

  int64_t UserID() const override { return m_id; }
  QString GetDisplayName() const override { return m_name; }
  QString Sign() const override { return sign; }
  TUserStatusEnum IMStatus() const override { return m_status; }
  int AccountType() const override { return m_accountType; }
  QString MobileNumber() const override { return mobile; }
  QString TelephoneNumber() const override { return telephone; }
  TRowHits Draw(QPainter& g, const TUserGroupDrawStruct& ds) override {
    ++draws;
    lastStruct = ds;
    // The cast gives null when the painter works on something other than a widget, such as an
    // image; the probe colours are then used even with the palette switched on.
    const auto* widget = drawWithPalette ? dynamic_cast<const QWidget*>(g.device()) : nullptr;
    if (widget) {
      // The colours of the skin in force, for screenshots.
      const QPalette& palette = widget->palette();
      // A row neither selected nor hot gets no fill here, so the background already there shows
      // through.
      if (ds.Selected || ds.Hot)
        g.fillRect(ds.Rect, palette.color(ds.Selected ? QPalette::Highlight : QPalette::AlternateBase));
      g.setPen(palette.color(ds.Selected ? QPalette::HighlightedText : QPalette::Text));
    } else {
      // One pixel row stays unpainted at the top and bottom: a 20 pixel high row is filled from 1
      // to 18. Selected wins over hot.
      g.fillRect(ds.Rect.adjusted(0, 1, 0, -1), ds.Selected ? kSelected : (ds.Hot ? kHot : kPlain));
      g.setPen(Qt::black);
    }
    g.drawText(ds.Rect.adjusted(ds.TextLeft, 0, 0, 0), Qt::AlignVCenter, m_name);
    TRowHits hits;
    hits.Buttons[0] = buttonRect;
    return hits;
  }
  // Screenshots paint with the widget's palette instead of the probe colours.
  static inline bool drawWithPalette = false;
  // Follows buttonRect, so a test only sets the rectangle to give a row its button.
  unsigned GetDestObjectButtons() const override { return buttonRect.isEmpty() ? 0u : 1u; }

  static constexpr QRgb kSelected = 0xFF3366CC;
  static constexpr QRgb kHot = 0xFFDDEEFF;
  static constexpr QRgb kPlain = 0xFFF4F4F4;

  QString sign;
  QString mobile;
  QString telephone;
  QRect buttonRect;
  int draws = 0;
  TUserGroupDrawStruct lastStruct;

 private:
  int64_t m_id;
  QString m_name;
  TUserStatusEnum m_status;
  int m_accountType;
};

using TTestUsers = std::vector<std::unique_ptr<TTestUser>>;

inline TTestUsers MakeUsers(const QStringList& names) {
  TTestUsers users;
  // Ids count up from 100 in the order of the names: the third user is 102.
  int64_t id = 100;
  for (const QString& name : names) users.push_back(std::make_unique<TTestUser>(id++, name));
  return users;
}

inline QList<TListUser*> Refs(const TTestUsers& users) {
  QList<TListUser*> list;
  for (const auto& u : users) list.append(u.get());
  return list;
}

}  // namespace quarv::test
