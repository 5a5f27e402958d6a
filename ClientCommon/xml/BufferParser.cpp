/*
 * Collects stream events into one tree: the root arrives first, later elements and text are
 * appended to it, and Parse returns it only after the end event.
 */
#include "xml/BufferParser.h"

#include <cstring>

BufferParser::BufferParser() : m_stream(this) {}

std::unique_ptr<judo::Element> BufferParser::Parse(const char* text) {
  BufferParser parser;
  if (text != nullptr) parser.m_stream.Push(text, std::strlen(text));
  // Push never marks its chunk as final, so text that is merely cut off raises no expat error;
  // this flag reveals it.
  if (!parser.m_complete) throw judo::ElementStream::exception::IncompleteParse{};
  return std::move(parser.m_root);
}

void BufferParser::OnDocumentStart(std::unique_ptr<judo::Element> root) { m_root = std::move(root); }

void BufferParser::OnElement(std::unique_ptr<judo::Element> element) {
  m_root->AppendChild(std::move(element));
}

void BufferParser::OnCDATA(std::unique_ptr<judo::CDATA> text) { m_root->AppendChild(std::move(text)); }

void BufferParser::OnDocumentEnd() { m_complete = true; }
