#pragma once

// TOpenNewVideoListBox: the member list box of the member-video picker. It
// lists the entered members who still have a camera to choose: one in use
// whose id is not among Excluded (the devices already shown); in the
// add-to-mixer mode mixed videos are never offered. Excluded devices are
// drawn as open. The cursor shows what a click would do: the hand over a
// line that can be chosen, not-allowed elsewhere on the rows.
//
// GUI thread only.

#include <QStringList>

#include "quarv/ConfUserListBox.h"

namespace quarv {

class TOpenNewVideoListBox : public TConfUserListBox {
  Q_OBJECT

 public:
  explicit TOpenNewVideoListBox(QWidget* parent = nullptr);

  QStringList Excluded;
  // Choosing for a mixed video: its own kind of member is left out.
  bool MixerMode = false;

  // The filtered members, then those with nothing to choose taken out.
  void Rebuild(bool sort) override;
  bool Eligible(const TUser& user) const;
  bool Choosable(const TUser& user, const TFadexVideoDevice* device) const;

 protected:
  void UpdateCursor(const QPoint& pos) override;
};

}  // namespace quarv
