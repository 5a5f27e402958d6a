#include "quarv/IMWindows.h"

namespace quarv {

// The update reminder and notes.
void RegisterUpdateWindows(TGuiServices&) {}

}  // namespace quarv
