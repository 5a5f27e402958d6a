#pragma once

// The text forms of palvo-driver: splitting a command line into arguments and
// quoting values for the output (main.cpp describes both).
// Any thread; no state.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace palvo::driver {

struct Token {
  std::string text;
  bool null = false;  // the bare word null
};

// Splits a command line at blanks; "..." keeps blanks and takes the escapes
// \" \\ \n \r \t \xHH. nullopt, with error set, for an unclosed quote or a
// bad escape.
std::optional<std::vector<Token>> SplitLine(std::string_view line, std::string& error);

// The value between double quotes, with the same escapes for '"', '\', line
// breaks, tabs and every other byte below 0x20 and 0x7F.
std::string Quote(std::string_view bytes);

// Whole-text number parsing: nullopt for anything but a decimal in range.
std::optional<long long> ParseInteger(const std::string& text, long long min, long long max);
// 0, 1, false, true.
std::optional<bool> ParseBool(const std::string& text);

}  // namespace palvo::driver
