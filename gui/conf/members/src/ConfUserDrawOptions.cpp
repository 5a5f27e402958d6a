/*
 * Holds the four member fonts of the conference list, made from the base font, and picks one per
 * member.
 */
#include "quarv/ConfUserDrawOptions.h"

#include "quarv/User.h"

namespace quarv {

TConfUserDrawOptions::TConfUserDrawOptions(QWidget* owningControl) : TUserDrawOptions(owningControl) {
  SetAvatarSelBig(false);
  UpdateFonts();
}

void TConfUserDrawOptions::UpdateFonts() {
  for (TQuarvFont* font : {&ChairFont, &MeFont, &MemberFont, &AbsentFont}) font->Assign(&Font());
  ChairFont.SetColor(kChairColor);
  ChairFont.SetBold(true);
  MeFont.SetColor(kMemberColor);
  MeFont.SetBold(true);
  MemberFont.SetColor(kMemberColor);
  MemberFont.SetBold(false);
  // Copied only after MemberFont lost its bold, so the two differ in colour alone.
  AbsentFont.Assign(&MemberFont);
  AbsentFont.SetColor(kAbsentColor);
}

const TQuarvFont& TConfUserDrawOptions::GetFont(const TUser* user, bool entered) const {
  // Absence is tested first: a chair who has not entered gets AbsentFont.
  if (!entered || user == nullptr) return AbsentFont;
  if (user->IsConfChair()) return ChairFont;
  if (user->IsMe()) return MeFont;
  return MemberFont;
}

}  // namespace quarv
