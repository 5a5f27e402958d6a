#pragma once

#include <string>
#include <string_view>

namespace standin {

// Upper-case hexadecimal MD5 of the bytes (the handshake's secret).
std::string Md5UpperHex(std::string_view bytes);

}  // namespace standin
