#pragma once

// TBaseContent: one piece of a message balloon's content, in message order
// (plain data; the balloon lays the pieces out and draws them).
//
// GUI thread only.

namespace quarv {

class TBaseContent {
 public:
  virtual ~TBaseContent() = default;
};

}  // namespace quarv
