#pragma once

// Parses one whole XML text into one judo tree: the reader of every XML text
// in the system. Each call has its own expat parser, so calls on different
// threads are independent.

#include <memory>

#include "xml/ElementStream.h"

class BufferParser : public judo::ElementStreamEventListener {
 public:
  // Parses text up to its first NUL (a null text reads as empty) and returns
  // the root with the whole document below it: pieces of text directly inside
  // the root are text nodes of their own, deeper text is merged per element.
  // Throws judo::ElementStream::exception::ParserError when the text is
  // rejected and judo::ElementStream::exception::IncompleteParse when it ends
  // before the root closes (the empty text included); nothing is left behind.
  static std::unique_ptr<judo::Element> Parse(const char* text);

 private:
  BufferParser();

  void OnDocumentStart(std::unique_ptr<judo::Element> root) override;
  void OnElement(std::unique_ptr<judo::Element> element) override;
  void OnCDATA(std::unique_ptr<judo::CDATA> text) override;
  void OnDocumentEnd() override;

  bool m_complete = false;
  std::unique_ptr<judo::Element> m_root;
  // Last, so it goes first: it still points at this listener.
  judo::ElementStream m_stream;
};
