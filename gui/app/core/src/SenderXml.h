#pragma once

// XML arguments that several senders build.

#include <QList>
#include <QString>

namespace quarv {

class TUser;

// The users as a simple-user list (id, nickname, comment name) without the
// XML declaration; null entries are left out.
QString SimpleUsersXml(const QList<TUser*>& users);

}  // namespace quarv
