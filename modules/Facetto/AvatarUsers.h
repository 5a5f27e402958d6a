#pragma once

// The user documents of 179 as the avatars module reads them: the IM
// module's user or contact lists, elements named "user" anywhere in a tree
// of groups, each with "id", "bsystemavatar", "avatarname" and
// "avatarlocation". A document whose root is a "user" is that one user (the
// own record); otherwise every "user" below the root counts, found through
// the other elements at any depth, but not inside a "user".
//
// Read with expat as a stream, since a list holds every user of the
// organisation and comes with every login: no tree is built. The same
// limits as the project's XML reader: no document type declaration, at most
// 256 levels.
//
// Any thread; no state.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace facetto {

struct AvatarUser {
  std::int64_t id = 0;  // 0 when "id" is missing or not a decimal number
  bool systemAvatar = false;
  std::string name;
  std::string location;
};

struct AvatarUserList {
  bool ok = false;          // the whole document was read
  bool rootIsUser = false;  // the document is one user
  std::vector<AvatarUser> users;
};

// Reads the document; a damaged one gives ok false and no users.
AvatarUserList ReadAvatarUsers(std::string_view xml);

}  // namespace facetto
