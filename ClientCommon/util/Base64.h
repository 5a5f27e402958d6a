#pragma once

// Base64 of RFC 4648: standard alphabet, "=" padding. Used for the HTTP
// proxy's Basic authorisation.

#include <optional>
#include <string>
#include <string_view>

namespace palvo::util {

std::string Base64Encode(std::string_view bytes);

// Only the canonical form is accepted: a length that is a multiple of 4, the
// standard alphabet, padding only at the end and zero bits under it, no
// white space. Anything else gives std::nullopt.
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace palvo::util
