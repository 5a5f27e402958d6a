#include "DocumentEdit.h"

#include <string>

#include "xml/BufferParser.h"

namespace setrix {
namespace {

// "<name a='1' b='2'>" or "<name a='1'/>", exactly as the element writer puts it.
std::string StartTag(const std::string& written) { return written.substr(0, written.find('>') + 1); }

std::string DropAttribute(std::string tag, std::string_view name) {
  std::string needle = " ";
  needle += name;
  needle += "='";
  std::size_t at = tag.find(needle);
  if (at == std::string::npos) return tag;
  // A quote inside a value is written as &apos;, so the next one ends it.
  std::size_t close = tag.find('\'', at + needle.size());
  if (close == std::string::npos) return tag;
  return tag.erase(at, close + 1 - at);
}

// Writes chain[depth] and below; the target loses itself or its attribute.
void Rewrite(const std::vector<const judo::Element*>& chain, std::size_t depth, bool dropElement,
             std::string_view attribute, std::string& out) {
  const judo::Element& element = *chain[depth];
  const std::string written = element.ToString();
  const std::string tag = StartTag(written);
  if (depth + 1 == chain.size()) {
    out += DropAttribute(tag, attribute);
    out.append(written, tag.size(), std::string::npos);
    return;
  }
  out += tag;
  const bool parentOfTarget = depth + 2 == chain.size();
  for (const judo::Node* child : element) {
    if (child == chain[depth + 1]) {
      if (!(dropElement && parentOfTarget)) Rewrite(chain, depth + 1, dropElement, attribute, out);
    } else {
      child->AppendTo(out);
    }
  }
  out += "</";
  out += element.GetName();
  out += '>';
}

std::unique_ptr<judo::Element> Reparse(const std::string& text) {
  try {
    return BufferParser::Parse(text.c_str());
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

std::unique_ptr<judo::Element> WithoutElement(const std::vector<const judo::Element*>& chain) {
  if (chain.size() < 2) return nullptr;
  std::string text;
  Rewrite(chain, 0, true, {}, text);
  return Reparse(text);
}

std::unique_ptr<judo::Element> WithoutAttribute(const std::vector<const judo::Element*>& chain,
                                                std::string_view name) {
  if (chain.empty()) return nullptr;
  std::string text;
  Rewrite(chain, 0, false, name, text);
  return Reparse(text);
}

}  // namespace setrix
