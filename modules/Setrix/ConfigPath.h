#pragma once

// Key paths of the configuration: steps separated by "/", empty steps
// skipped ("a//b" and "/a/b" mean "a/b"). A step is an element name, or a
// name, "|" and a decimal index read as C atoi does (0 when not a number).
// The index is the position among the children of that name, counted from
// 0; a step without index means index 0. Any thread; no state.

#include <string>
#include <string_view>
#include <vector>

namespace setrix {

struct PathStep {
  std::string name;
  int index = 0;
  bool indexed = false;
};

std::vector<PathStep> ParsePath(std::string_view path);

// A decimal number as C "%d" reads it: leading white space and a sign
// allowed, digits up to the first other byte, 0 without digits. Values
// beyond the int range saturate.
int ParseDecimal(std::string_view text);

// Whether name can be written as an XML element or attribute name: an ASCII
// letter or "_", then letters, digits, "_", "-" or ".".
bool IsWritableName(std::string_view name);

// Whether text is well-formed UTF-8 (what an XML file may carry).
bool IsValidUtf8(std::string_view text);

}  // namespace setrix
