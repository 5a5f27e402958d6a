/*
 * Turns user pointers into simple-user XML in two steps: a TRefUserList collects them, then fills
 * the payload.
 */
#include "SenderXml.h"

#include "quarv/FadexUser.h"
#include "quarv/User.h"
#include "quarv/UserList.h"

namespace quarv {

QString SimpleUsersXml(const QList<TUser*>& users) {
  TRefUserList list;
  for (TUser* user : users) {
    if (user) list.Add(user);
  }
  TFadexSimpleUserList payload;
  list.SaveToFadexSimpleUserList(payload);
  return payload.SaveToXmlText(false);
}

}  // namespace quarv
