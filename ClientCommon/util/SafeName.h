#pragma once

// Names from outside and names of shipped data.
//
// Every name that comes from outside (server, peer, archive, chat, URL) goes
// through SafeLocalFileName before it becomes part of a local path, so that a
// peer cannot climb out of the target folder or drop a hidden configuration
// file into a home folder. Shipped data names were written on a system that
// ignores case; they are matched through EqualsIgnoreCase / FindFileIgnoreCase.
// Any thread.

#include <optional>
#include <string>
#include <string_view>

namespace palvo::util {

// The last component of the name, splitting on both "/" and "\". Refused
// (std::nullopt): "", "." and "..", and names holding a control character
// (C0, DEL or a UTF-8 encoded C1). A leading "." becomes "_".
std::optional<std::string> SafeLocalFileName(std::string_view outsideName);

// Equal under ASCII case folding; other bytes must match exactly.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// The path of the entry under folder whose name matches name without regard
// to ASCII case; an exact match wins, otherwise the first match in byte
// order. name may hold several components separated by "/" or "\"; ".."
// components are refused. std::nullopt when nothing matches.
std::optional<std::string> FindFileIgnoreCase(const std::string& folder, std::string_view name);

}  // namespace palvo::util

namespace palvo::util {

// The local file name of a received chat binary (a picture or a voice
// message): the id through SafeLocalFileName, then the extension when it is
// a dot and 1 to 8 ASCII letters or digits. std::nullopt for any other id or
// extension: the caller writes and looks up nothing.
std::optional<std::string> ReceivedBinaryFileName(std::string_view id, std::string_view extension);

}  // namespace palvo::util
