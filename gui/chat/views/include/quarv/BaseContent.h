#pragma once

// TBaseContent: one piece of a message balloon's content, in message order
// (plain data; the balloon lays the pieces out and draws them).
//
// GUI thread only.

namespace quarv {

// What a piece is, so that layout and painting need no type queries.
enum class TContentKind { LineBreak, Char, Tab, Graphic, AudioPlayer };

class TBaseContent {
 public:
  explicit TBaseContent(TContentKind kind) : m_kind(kind) {}
  virtual ~TBaseContent() = default;

  TContentKind Kind() const { return m_kind; }
  // Placed in the flow (everything but a line break).
  bool IsRect() const { return m_kind != TContentKind::LineBreak; }

 private:
  TContentKind m_kind;
};

}  // namespace quarv
