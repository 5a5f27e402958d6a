#pragma once

// The base of the modules' command serializers (the IM, audio and vote
// modules' request builders). The derived classes carry their composing
// operations as static members and are never instantiated by the modules;
// the base only gives them one virtual destructor.

class CBaseCmdSerializer {
 public:
  virtual ~CBaseCmdSerializer() = default;
};
