#include "LoginOptionsRunner.h"

namespace quarv {

void RunLoginOptions() {}

}  // namespace quarv
