/*
 * Keeps a text node's content in decoded form: escaped input is decoded once in the constructor,
 * and both output methods escape it again on writing.
 */
#include "xml/Node.h"

#include "xml/XmlEscape.h"

namespace judo {

namespace {
constexpr std::string_view kTextNodeName = "#CDATA";
}

CDATA::CDATA(const char* text, std::size_t length, bool escaped) : Node(kTextNodeName, KindCDATA) {
  if (escaped) {
    XmlUnescape(m_text, text, length, false);
  } else if (length > 0) {
    m_text.assign(text, length);
  }
}

std::string CDATA::ToString() const { return XmlEscape(m_text); }

void CDATA::AppendTo(std::string& out) const { XmlEscapeAppend(out, m_text); }

}  // namespace judo
