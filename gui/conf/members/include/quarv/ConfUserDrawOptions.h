#pragma once

// TConfUserDrawOptions: the draw options of the conference member list and
// of the member-video picker: the user rows' options with the four fonts of
// a member's name (the chair in blue, me bold, the others plain, absent
// members grey). Not the conferences tab's TConfDrawOptions, which draws
// conference rows.
//
// GUI thread only.

#include "quarv/UserDrawOptions.h"

namespace quarv {

class TUser;

class TConfUserDrawOptions : public TUserDrawOptions {
 public:
  // The fonts' colours (0x00BBGGRR).
  static constexpr TColor kChairColor = static_cast<TColor>(0xEA7500);
  static constexpr TColor kMemberColor = static_cast<TColor>(0x333333);
  static constexpr TColor kAbsentColor = static_cast<TColor>(0x999999);

  explicit TConfUserDrawOptions(QWidget* owningControl = nullptr);

  // The four fonts again from the base font (after it changed).
  void UpdateFonts();
  // Absent: not entered; else the chair's, mine or a member's.
  const TQuarvFont& GetFont(const TUser* user, bool entered) const;

  TQuarvFont ChairFont;
  TQuarvFont MeFont;
  TQuarvFont MemberFont;
  TQuarvFont AbsentFont;
};

}  // namespace quarv
