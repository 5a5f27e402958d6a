/*
 * Drives expat and turns its callbacks into trees and listener events. Push feeds the text; the
 * static callbacks recover the stream from the user data and forward to StartElement, EndElement
 * and CharacterData, which track the open path in m_open. A child of the root grows in m_child and
 * is handed over when its end tag arrives. Fail and FailWith record an error and stop expat, and
 * Push throws it once XML_Parse has returned.
 */
#include "xml/ElementStream.h"

#include <expat.h>

#include <algorithm>
#include <climits>
#include <new>

namespace judo {

void ElementStreamEventListener::OnCDATA(std::unique_ptr<CDATA>) {}

ElementStream::ElementStream(ElementStreamEventListener* listener) : m_listener(listener) { InitParser(); }

ElementStream::~ElementStream() { ReleaseParser(); }

void ElementStream::ReleaseParser() {
  if (m_parser != nullptr) {
    XML_ParserFree(m_parser);
    m_parser = nullptr;
  }
}

void ElementStream::ClearOpen() {
  // These pointers lead into the tree m_child owns, so they go first.
  m_open.clear();
  m_child.reset();
}

void ElementStream::InitParser() {
  ReleaseParser();
  ClearOpen();
  m_rootOpened = false;
  m_rootClosed = false;
  m_stopped = false;
  m_refusal = nullptr;
  m_callbackError = nullptr;
  m_parser = XML_ParserCreate("utf-8");
  if (m_parser == nullptr) throw std::bad_alloc();
  XML_SetUserData(m_parser, this);
  XML_SetElementHandler(m_parser, &ElementStream::OnStartElement, &ElementStream::OnEndElement);
  XML_SetCharacterDataHandler(m_parser, &ElementStream::OnCharacterData);
  XML_SetStartDoctypeDeclHandler(m_parser, &ElementStream::OnStartDoctype);
  XML_SetParamEntityParsing(m_parser, XML_PARAM_ENTITY_PARSING_NEVER);
}

void ElementStream::Push(const char* data, std::size_t length) {
  // XML_Parse counts in int; longer text goes in several chunks.
  constexpr std::size_t kMaxChunk = INT_MAX;
  // Runs once even for length 0, so empty input still reaches expat as an empty chunk.
  do {
    std::size_t chunk = std::min(length, kMaxChunk);
    XML_Status status = XML_Parse(m_parser, data, static_cast<int>(chunk), XML_FALSE);
    // Checked before the status, because a stopped parse reports an error as well and would hide
    // the listener's own exception. It is cleared first so that it is thrown only once.
    if (m_callbackError) {
      std::exception_ptr error = m_callbackError;
      m_callbackError = nullptr;
      std::rethrow_exception(error);
    }
    if (status != XML_STATUS_OK) {
      XML_Error code = XML_GetErrorCode(m_parser);
      const char* message = XML_ErrorString(code);
      if (code == XML_ERROR_ABORTED && m_refusal != nullptr) message = m_refusal;
      throw exception::ParserError{static_cast<std::int32_t>(code), message ? message : ""};
    }
    data += chunk;
    length -= chunk;
  } while (length > 0);
}

// The pointer is kept, not copied, so message must live until Push reads it; both callers pass
// constants.
void ElementStream::Fail(const char* message) {
  m_refusal = message;
  m_stopped = true;
  XML_StopParser(m_parser, XML_FALSE);
}

void ElementStream::FailWith(std::exception_ptr error) {
  m_callbackError = error;
  m_stopped = true;
  XML_StopParser(m_parser, XML_FALSE);
}

// Exceptions must not unwind through expat: each callback catches, stops the
// parser, and Push rethrows once XML_Parse has returned.

void ElementStream::OnStartElement(void* self, const char* name, const char** attributes) {
  auto* stream = static_cast<ElementStream*>(self);
  // Expat may still deliver a callback after XML_StopParser, so each one checks the flag itself.
  if (stream->m_stopped) return;
  try {
    stream->StartElement(name, attributes);
  } catch (...) {
    stream->FailWith(std::current_exception());
  }
}

void ElementStream::OnEndElement(void* self, const char*) {
  auto* stream = static_cast<ElementStream*>(self);
  if (stream->m_stopped) return;
  try {
    stream->EndElement();
  } catch (...) {
    stream->FailWith(std::current_exception());
  }
}

void ElementStream::OnCharacterData(void* self, const char* text, int length) {
  auto* stream = static_cast<ElementStream*>(self);
  if (stream->m_stopped || length <= 0) return;
  try {
    stream->CharacterData(text, static_cast<std::size_t>(length));
  } catch (...) {
    stream->FailWith(std::current_exception());
  }
}

void ElementStream::OnStartDoctype(void* self, const char*, const char*, const char*, int) {
  auto* stream = static_cast<ElementStream*>(self);
  if (!stream->m_stopped) stream->Fail(kDoctypeRefused);
}

void ElementStream::StartElement(const char* name, const char** attributes) {
  if (!m_rootOpened) {
    // The root goes to the listener at once and never enters m_open, so a later start tag met with
    // m_open empty is a direct child of the root.
    m_rootOpened = true;
    m_listener->OnDocumentStart(std::make_unique<Element>(name, attributes));
    return;
  }
  // The root is not counted: 256 levels below it pass and the 257th is refused.
  if (m_open.size() >= static_cast<std::size_t>(kMaxDepth)) {
    Fail(kTooDeep);
    return;
  }
  if (m_open.empty()) {
    m_child = std::make_unique<Element>(name, attributes);
    m_open.push_back(m_child.get());
  } else {
    Element* parent = m_open.back();
    m_open.push_back(nullptr);  // room first, so a failed push leaks nothing
    // If this throws, the null stays in m_open, but FailWith sets m_stopped and no later callback
    // reads it.
    m_open.back() = parent->AddElement(name, attributes);
  }
}

void ElementStream::EndElement() {
  // Expat rejects mismatched end tags itself, so with nothing open this one belongs to the root.
  if (m_open.empty()) {
    m_rootClosed = true;
    m_listener->OnDocumentEnd();
  } else if (m_open.size() == 1) {
    // Emptied before the child is given away, since the listener may destroy what m_open[0] points
    // to.
    m_open.clear();
    m_listener->OnElement(std::move(m_child));
  } else {
    m_open.pop_back();
  }
}

void ElementStream::CharacterData(const char* text, std::size_t length) {
  // Expat hands over text already decoded (CDATA sections raw), so nothing is
  // unescaped here: the content of a CDATA section stays as written.
  if (!m_open.empty()) {
    // Expat may split one run of text over several calls; AddCDATA joins the pieces.
    m_open.back()->AddCDATA(text, length, false);
  } else if (m_rootOpened && !m_rootClosed) {
    // Here each piece becomes its own node, so one run of text may reach the listener in parts.
    m_listener->OnCDATA(std::make_unique<CDATA>(text, length, false));
  }
}

}  // namespace judo
