#pragma once

// The login settings dialog run modally without an owner ("/Setup").

namespace quarv {

void RunLoginOptions();

}  // namespace quarv
