/*
 * Logs a refused move as an error, copying the object's name first because a string_view need not
 * end in the null %s needs.
 */
#include "base/StateMoves.h"

#include <string>

#include "palvo/Log.h"

namespace Fundara::detail {

void LogRefusedMove(const char* machine, std::string_view object, int from, int to, bool fromFinal) {
  const std::string name(object);
  PALVO_LOG_ERROR("%s %s: state %d to %d refused (%s)", machine, name.c_str(), from, to,
                  fromFinal ? "a final state is never left" : "no such move");
}

}  // namespace Fundara::detail
