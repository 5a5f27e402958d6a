#pragma once

namespace quarv {

// Base of every object an owner-drawn row or node shows (a user, a group, a
// phone call, a file ...). The lists only keep references to them.
class TDrawObject {
 public:
  virtual ~TDrawObject() = default;
};

}  // namespace quarv
