#pragma once

// The cabinet list's message texts: a translated format that does not match
// its arguments shows as it stands.
//
// GUI thread only.

#include <exception>

#include "quarv/QuarvSystem.h"

namespace quarv::filecablist {

template <class... Args>
QString Format(const QString& format, const Args&... args) {
  try {
    return WideFormat(format, args...);
  } catch (const std::exception&) {
    return format;
  }
}

}  // namespace quarv::filecablist
