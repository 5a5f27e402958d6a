#pragma once

// The two readers behind palvo::ParseParamXml, apart so that tests and the
// fuzz target can hold them against each other. Not for other callers.

#include <optional>

#include "util/ParamXml.h"

namespace palvo::detail {

// Reads only the exact text that ParamXml writes (apostrophe quotes, no
// whitespace, attributes length then value, the writer's own escapes, valid
// UTF-8) without building a tree; nullopt for any other text, which then
// goes to the reference reader. When it answers, the answer is the
// reference's: the same arguments, copies and errors.
std::optional<ParamXmlResult> ParseParamXmlFast(const char* text, bool copy, ParamXmlRoom* place = nullptr);

// The full reader on the XML parser: any well-formed document.
ParamXmlResult ParseParamXmlReference(const char* text, bool copy);

}  // namespace palvo::detail
