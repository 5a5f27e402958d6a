#pragma once

// Removals from a judo document. judo::Element offers no way to take a
// child or an attribute out, so a removal writes the document's text without
// the node and parses that text again: the result equals the old document
// but for the removed node. The element writer puts each start tag up to the
// first ">" (values are escaped) and each attribute as " name='value'", which
// is what the rewrite relies on.
//
// chain holds the elements from the root (chain.front()) down to the target
// (chain.back()), each a child of the one before. Any thread; the document
// is only read.

#include <memory>
#include <string_view>
#include <vector>

#include "xml/Element.h"

namespace setrix {

// A new document without the target element (which must not be the root);
// null when the text does not parse back.
std::unique_ptr<judo::Element> WithoutElement(const std::vector<const judo::Element*>& chain);

// A new document whose target lacks the attribute name; null when the text
// does not parse back.
std::unique_ptr<judo::Element> WithoutAttribute(const std::vector<const judo::Element*>& chain,
                                                std::string_view name);

}  // namespace setrix
