/*
 * Splits key paths into steps and tests whether names and text may go into XML. ParsePath cuts at
 * each "/" and hands what follows the first "|" of a step to ParseDecimal; the two predicates
 * stand alone. Parsing rejects nothing, so a negative index or an empty name reaches the caller,
 * who must judge it.
 */
#include "ConfigPath.h"

#include <climits>
#include <cstdint>

namespace setrix {

std::vector<PathStep> ParsePath(std::string_view path) {
  std::vector<PathStep> steps;
  std::size_t start = 0;
  // For "a/" start equals size() once; substr is still valid there and gives an empty step. After
  // that start is size() + 1, which ends the loop.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view step = path.substr(start, end - start);
    start = end + 1;
    if (step.empty()) continue;
    PathStep parsed;
    std::size_t bar = step.find('|');
    if (bar == std::string_view::npos) {
      parsed.name = std::string(step);
    } else {
      parsed.name = std::string(step.substr(0, bar));
      // "b|" and "b|x" both give index 0, yet count as indexed.
      parsed.index = ParseDecimal(step.substr(bar + 1));
      parsed.indexed = true;
    }
    steps.push_back(std::move(parsed));
  }
  return steps;
}

int ParseDecimal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Stopping at INT_MAX + 1 keeps long digit runs from overflowing the 64-bit value, and still
    // lets a negated value reach INT_MIN exactly.
    if (value > static_cast<std::int64_t>(INT_MAX) + 1) value = static_cast<std::int64_t>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

bool IsWritableName(std::string_view name) {
  if (name.empty()) return false;
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (!letter(name[0])) return false;
  for (char c : name) {
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '-' && c != '.') return false;
  }
  return true;
}

bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    int extra = 0;
    std::uint32_t code = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
      code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      code = c & 0x07;
    } else {
      // 0x80 to 0xBF only continue a character, 0xC0 and 0xC1 could only start overlong forms, and
      // 0xF5 upwards would exceed U+10FFFF.
      return false;
    }
    if (i + static_cast<std::size_t>(extra) >= text.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: C3 A9 gives (3 << 6) | 0x29 = 0xE9.
      code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values beyond U+10FFFF.
    if ((extra == 2 && code < 0x800) || (extra == 3 && code < 0x10000) || code > 0x10FFFF ||
        (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
    i += static_cast<std::size_t>(extra) + 1;
  }
  return true;
}

}  // namespace setrix
