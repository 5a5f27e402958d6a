#pragma once

// The login a test sends the signalling role in place of the client: built
// as the IM module builds it, so that the role takes it.

#include <cstdint>
#include <string>

#include "ProtoUtil.h"
#include "message.pb.h"

namespace standin {

// A login of a registered user (guest false) or of a guest, with every field
// the client writes: UE type 1 (PC), the account type, the password always,
// the account unless empty and the user id unless 0.
inline QuarvMessage LoginEnvelope(const std::string& account, const std::string& password, bool guest = false,
                                  std::int64_t userId = 0) {
  QuarvMessage login = palvo::proto::MakeEnvelope(EMESSAGETYPE_LOGIN, BT_IM);
  login.mutable_mloginmsg()->set_eloginopertype(ELOGINOPERTYPE_LOGIN);
  MUserBaseMessage* user = login.mutable_mloginmsg()->mutable_muserbasemsg();
  user->set_euetype(EUETYPE_PC);
  user->set_eaccounttype(guest ? EACCOUNTTYPE_ANONYMOUS : EACCOUNTTYPE_REGISTER);
  if (userId != 0) user->set_nuserid(userId);
  if (!account.empty()) user->set_saccount(account);
  user->set_spassword(password);
  return login;
}

}  // namespace standin
