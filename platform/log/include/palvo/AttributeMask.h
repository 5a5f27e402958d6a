#pragma once

// Masks the values of one named attribute in an XML text, for values that
// are secret only in one message (a push address may carry its stream key).
// The text need not parse: a log line of a refused document still hides it.
//
// Any thread.

#include <string>
#include <string_view>

namespace palvo::log {

// Every name="v" or name='v' (blanks allowed around "=", the name matched
// case-insensitively and not as the tail of a longer name) becomes
// name="<mask>"; a value without its closing quote is masked to the end.
std::string MaskAttribute(std::string_view text, std::string_view name, std::string_view mask);

}  // namespace palvo::log
