/*
 * Keeps a phone's number and name together with a user to draw it as: the known user with that
 * number, or else one the phone makes and owns.
 */
#include "quarv/SipPhone.h"

#include "quarv/AllDataList.h"
#include "quarv/User.h"

namespace quarv {

namespace {

// The base-info kind of a phone-only user.
constexpr uint8_t kPhoneOnlyAccount = 3;

}  // namespace

TSipPhone::TSipPhone(const TAllUserList* users) : m_users(users) { Relink(); }

TSipPhone::~TSipPhone() = default;

void TSipPhone::SetDisplayName(const QString& name) {
  if (name == m_displayName) return;
  m_displayName = name;
  Relink();
}

void TSipPhone::SetPhoneNumber(const QString& number) {
  if (number == m_phoneNumber) return;
  m_phoneNumber = number;
  Relink();
}

// Runs after each real change of number or name, and may free the previous own user, so a user
// pointer taken before a setter call must not be kept.
void TSipPhone::Relink() {
  TUser* known = m_users != nullptr && !m_phoneNumber.isEmpty()
                     ? m_users->FindUserByPhoneNumber(m_phoneNumber)
                     : nullptr;
  if (known != nullptr) {
    m_ownUser.reset();
    m_user = known;
    return;
  }
  auto own = std::make_unique<TUser>();
  own->BaseInfo().AccountType = kPhoneOnlyAccount;
  own->BaseInfo().Nickname = m_displayName;
  own->BaseInfo().Telephone = m_phoneNumber;
  own->IMUserInfo().SetStatus(usOnline);
  m_ownUser = std::move(own);
  m_user = m_ownUser.get();
}

}  // namespace quarv
