#pragma once

// Turns XML text into judo trees on expat, reporting a document to a
// listener in coarse events: the root when it opens, each complete child of
// the root, each piece of text directly inside the root, the root's end.
//
// Outside text must not be able to expand entities: any document type
// declaration stops the parse with an error, and parameter entities are
// never read. Nesting deeper than kMaxDepth stops it too, because the tree
// is written, copied and released recursively.
//
// A stream and the tree it builds belong to the thread that pushes the text;
// the listener is called on that thread, inside Push.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "xml/Element.h"

struct XML_ParserStruct;

namespace judo {

class ElementStreamEventListener {
 public:
  virtual ~ElementStreamEventListener() = default;
  // The root has opened: its name and attributes, no children yet.
  virtual void OnDocumentStart(std::unique_ptr<Element> root) = 0;
  // A child of the root has closed, with its whole subtree.
  virtual void OnElement(std::unique_ptr<Element> element) = 0;
  // A piece of text directly inside the root. Dropped unless overridden.
  virtual void OnCDATA(std::unique_ptr<CDATA> text);
  // The root has closed.
  virtual void OnDocumentEnd() = 0;
};

class ElementStream {
 public:
  // Deeper than any document the system writes; see the header comment.
  static constexpr int kMaxDepth = 256;

  struct exception {
    // The text was rejected. code is expat's error number and message its
    // text (XML_ErrorString). A document type declaration and too deep
    // nesting are refused by us: code is then XML_ERROR_ABORTED and message
    // one of kDoctypeRefused and kTooDeep.
    struct ParserError {
      std::int32_t code;
      std::string message;
    };
    // The text ended before the root closed.
    struct IncompleteParse {};
  };

  static constexpr const char* kDoctypeRefused = "document type declaration not allowed";
  static constexpr const char* kTooDeep = "elements nested too deeply";

  // The listener is not owned and must outlive the stream.
  explicit ElementStream(ElementStreamEventListener* listener);
  virtual ~ElementStream();
  ElementStream(const ElementStream&) = delete;
  ElementStream& operator=(const ElementStream&) = delete;

  // Starts over with a fresh parser: the next Push begins a new document.
  void InitParser();

  // Hands length bytes to the parser as a chunk that is never the last one;
  // the listener has been called for everything complete in it. Throws
  // exception::ParserError (then the stream is spent until InitParser), or
  // whatever the listener threw.
  void Push(const char* data, std::size_t length);

  bool RootClosed() const { return m_rootClosed; }

 private:
  static void OnStartElement(void* self, const char* name, const char** attributes);
  static void OnEndElement(void* self, const char* name);
  static void OnCharacterData(void* self, const char* text, int length);
  static void OnStartDoctype(void* self, const char* name, const char* sysid, const char* pubid,
                             int hasInternalSubset);

  void StartElement(const char* name, const char** attributes);
  void EndElement();
  void CharacterData(const char* text, std::size_t length);
  // Stops the parse from inside a callback; Push then throws.
  void Fail(const char* message);
  void FailWith(std::exception_ptr error);
  void ReleaseParser();
  void ClearOpen();

  ElementStreamEventListener* m_listener;
  XML_ParserStruct* m_parser = nullptr;
  // The open child of the root, nobody else's yet; m_open[0] is it.
  std::unique_ptr<Element> m_child;
  // Open elements below the root, innermost last. The root is never here:
  // size 0 means inside the root and outside any child.
  std::vector<Element*> m_open;
  bool m_rootOpened = false;
  bool m_rootClosed = false;
  // Set when a callback stopped the parse.
  bool m_stopped = false;
  const char* m_refusal = nullptr;
  std::exception_ptr m_callbackError;
};

}  // namespace judo
