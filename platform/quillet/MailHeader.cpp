/*
 * Turns a raw header block into a displayable sender, subject and date. DecodeHeaderBlock first
 * has ExtractHeaderFields collect the raw From, Date and Subject values, then passes each to its
 * own parser: SplitFrom, DecodeHeaderText or ParseMailDate. Sender names and subjects share the
 * RFC 2047 decoder, while SplitFrom and ParseMailDate share the comment skipper. There is no
 * shared state, and malformed input has no error path: text that does not decode is kept as
 * written, and a date that does not parse becomes 0.
 */
#include "MailHeader.h"

#include <array>
#include <cctype>
#include <optional>
#include <vector>

#include "MailText.h"
#include "utf/Utf.h"

namespace quillet {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Returns a view into the caller's text, which must outlive the result.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The casts matter: std::tolower is undefined for negative values, which bytes above 0x7F can
    // be where char is signed.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// The cap applies to the whole field, not to one line, so folded continuation lines share a single
// allowance of kMaxFieldValue bytes.
void AppendCapped(std::string& field, std::string_view text) {
  if (field.size() >= kMaxFieldValue) return;
  field.append(text.substr(0, kMaxFieldValue - field.size()));
}

// ---- RFC 2047 ----

struct EncodedWord {
  // The views point into the text being decoded; nothing is copied until the payload is decoded.
  std::string_view charset;
  char encoding;  // 'B' or 'Q'
  std::string_view payload;
  std::string_view whole;  // "=?charset?e?payload?="
};

// A charset is a token of RFC 2045 (with RFC 2231's "*language"); this long
// covers every registered name.
constexpr std::size_t kMaxCharsetName = 64;

// Leaves out '?' and blanks, so the charset scan stops at the delimiter or at the first character
// that rules out an encoded word.
bool IsCharsetChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' || c == ':' ||
         c == '*' || c == '+';
}

// The encoded word starting at text[pos] ("=?"), if it is one.
std::optional<EncodedWord> ReadEncodedWord(std::string_view text, std::size_t pos) {
  // The caller has found "=?" at pos, so pos + 2 is at most text.size().
  std::size_t i = pos + 2;
  const std::size_t charsetStart = i;
  while (i < text.size() && IsCharsetChar(text[i])) ++i;
  // The check on i + 2 is what makes the reads of text[i + 1] and text[i + 2] below valid.
  if (i == charsetStart || i - charsetStart > kMaxCharsetName || i + 2 >= text.size() || text[i] != '?')
    return std::nullopt;
  const std::string_view charset = text.substr(charsetStart, i - charsetStart);
  const char encoding = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1])));
  if ((encoding != 'B' && encoding != 'Q') || text[i + 2] != '?') return std::nullopt;
  const std::size_t payloadStart = i + 3;
  std::size_t j = payloadStart;
  while (j + 1 < text.size() && !(text[j] == '?' && text[j + 1] == '=')) {
    // A blank inside the payload means this is ordinary text that happens to contain "=?", so it
    // is left undecoded.
    if (IsBlank(text[j])) return std::nullopt;
    ++j;
  }
  if (j + 1 >= text.size()) return std::nullopt;
  return EncodedWord{charset, encoding, text.substr(payloadStart, j - payloadStart),
                     text.substr(pos, j + 2 - pos)};
}

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Appends raw bytes still in the word's charset; the conversion to UTF-16 comes later, in
// DecodeHeaderText.
void AppendDecodedPayload(const EncodedWord& word, std::string& bytes) {
  if (word.encoding == 'B') {
    unsigned bits = 0;
    int count = 0;
    for (char c : word.payload) {
      // Padding ends the data; the leftover bits, fewer than 8, are dropped.
      if (c == '=') break;
      const int value = Base64Value(c);
      // Characters outside the alphabet are skipped rather than failing the word.
      if (value < 0) continue;
      bits = (bits << 6) | static_cast<unsigned>(value);
      count += 6;
      // A byte is taken as soon as 8 bits are there. For "TWFu", T (19) and W (22) give 12 bits
      // with value 1238; shifted right by 4 that is 77, 'M', and 4 bits stay for the next byte.
      // Older bits drift upwards and are masked off by 0xFF.
      if (count >= 8) {
        count -= 8;
        bytes.push_back(static_cast<char>((bits >> count) & 0xFF));
      }
    }
    return;
  }
  for (std::size_t i = 0; i < word.payload.size(); ++i) {
    const char c = word.payload[i];
    if (c == '_') {
      // In Q encoding '_' stands for a space in any charset, since a literal space may not appear
      // in an encoded word.
      bytes.push_back(' ');
    } else if (c == '=' && i + 2 < word.payload.size() && HexValue(word.payload[i + 1]) >= 0 &&
               HexValue(word.payload[i + 2]) >= 0) {
      bytes.push_back(static_cast<char>(HexValue(word.payload[i + 1]) * 16 + HexValue(word.payload[i + 2])));
      i += 2;
    } else {
      // Also reached by '=' without two hex digits after it, which is kept literally.
      bytes.push_back(c);
    }
  }
}

// ---- "From" ----

// The end of the quoted string or comment that starts at text[i], past its
// closing character (or the end of the text).
std::size_t SkipQuoted(std::string_view text, std::size_t i) {
  for (++i; i < text.size(); ++i) {
    if (text[i] == '\\') {
      // Steps over the escaped character, so \" does not end the string. A backslash at the very
      // end takes i past the size, which is why the fall-through returns text.size() and not i.
      ++i;
    } else if (text[i] == '"') {
      return i + 1;
    }
  }
  return text.size();
}

// Comments nest, so the depth is counted: text[i] is the opening '(' and takes it to 1, and the
// ')' that brings it back to 0 ends the comment. An unclosed comment runs to the end of the text.
std::size_t SkipComment(std::string_view text, std::size_t i) {
  int depth = 0;
  for (; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '(') {
      ++depth;
    } else if (text[i] == ')' && --depth == 0) {
      return i + 1;
    }
  }
  return text.size();
}

std::string Unquote(std::string_view text) {
  text = Trim(text);
  // Text that is not quoted as a whole is returned trimmed but otherwise unchanged, inner quotes
  // and backslashes included.
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') return std::string(text);
  std::string out;
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    // The bound keeps a backslash directly before the closing quote from escaping that quote; such
    // a backslash is copied as is.
    if (text[i] == '\\' && i + 2 < text.size()) ++i;
    out.push_back(text[i]);
  }
  return out;
}

// ---- dates ----

constexpr std::array<const char*, 12> kMonths = {"jan", "feb", "mar", "apr", "may", "jun",
                                                 "jul", "aug", "sep", "oct", "nov", "dec"};
// Used only to recognise a leading weekday and skip it; whether it matches the date is not
// checked.
constexpr std::array<const char*, 7> kDays = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};

// Whole hours east of UTC, so zones west of it are negative.
struct ZoneName {
  const char* name;
  int hours;
};
// RFC 5322's obsolete zones; any other alphabetic zone counts as -0000.
constexpr std::array<ZoneName, 12> kZones = {{{"ut", 0},
                                              {"utc", 0},
                                              {"gmt", 0},
                                              {"z", 0},
                                              {"est", -5},
                                              {"edt", -4},
                                              {"cst", -6},
                                              {"cdt", -5},
                                              {"mst", -7},
                                              {"mdt", -6},
                                              {"pst", -8},
                                              {"pdt", -7}}};

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

bool AllAlpha(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!std::isalpha(static_cast<unsigned char>(c))) return false;
  return true;
}

// Expects digits only and does not check for overflow; the callers pass at most four digits.
int ToInt(std::string_view digits) {
  int value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

// Compares just the first three letters, so "Sept" and "Tuesday" match as well. For kMonths the
// position is the month number minus one, so the order of that table matters.
int IndexOfName(std::string_view token, const auto& names) {
  if (token.size() < 3) return -1;
  for (std::size_t i = 0; i < names.size(); ++i)
    if (EqualsNoCase(token.substr(0, 3), names[i])) return static_cast<int>(i);
  return -1;
}

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be 1 to 12, as it indexes the table; ParseMailDate rejects an unknown month
// before calling.
int DaysInMonth(int year, int month) {
  static constexpr std::array<int, 12> kLengths = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kLengths[static_cast<std::size_t>(month - 1)];
}

// Days from 1970-01-01 to the civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(int year, int month, int day) {
  // Years are counted from March, which puts the leap day last and lets one formula give the days
  // before each month: (153 * mp + 2) / 5 is 0 for March, 31 for April, 61 for May. An era is 400
  // years, 146097 days. For 1970-01-01, y is 1969, era 4, yoe 369 and doy 306, so doe is 135080;
  // 584388 + 135080 - 719468 gives 0.
  const int y = month <= 2 ? year - 1 : year;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int mp = (month + 9) % 12;
  const int doy = (153 * mp + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return static_cast<std::int64_t>(era) * 146097 + doe - 719468;
}

// The zone's offset east of UTC in seconds; nullopt when it is not a zone.
std::optional<int> ZoneOffset(std::string_view zone) {
  if (zone.size() == 5 && (zone[0] == '+' || zone[0] == '-') && AllDigits(zone.substr(1))) {
    const int hours = ToInt(zone.substr(1, 2));
    const int minutes = ToInt(zone.substr(3, 2));
    if (minutes > 59) return std::nullopt;
    // "+0530" gives 5 * 3600 + 30 * 60 = 19800, and "-0530" gives -19800.
    const int offset = hours * 3600 + minutes * 60;
    return zone[0] == '-' ? -offset : offset;
  }
  if (!AllAlpha(zone)) return std::nullopt;
  for (const ZoneName& known : kZones)
    if (EqualsNoCase(zone, known.name)) return known.hours * 3600;
  return 0;
}

}  // namespace

HeaderFields ExtractHeaderFields(std::string_view block) {
  // The cut bounds the work for any caller; a line cut in two by it is still read as a line.
  block = block.substr(0, kMaxHeaderBlock);
  HeaderFields fields;
  bool seenFrom = false;
  bool seenDate = false;
  bool seenSubject = false;
  // The field that continuation lines belong to; null while the last header line was not one of
  // the wanted ones.
  std::string* current = nullptr;
  while (!block.empty()) {
    const std::size_t end = block.find('\n');
    std::string_view line = block.substr(0, end);
    block = end == std::string_view::npos ? std::string_view() : block.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) break;  // the blank line that ends a header
    if (line.front() == ' ' || line.front() == '\t') {
      // The line's leading blank is kept, so words on either side of a fold stay apart.
      if (current != nullptr) AppendCapped(*current, line);
      continue;
    }
    // Reset before the name is looked at, so the folded lines of an unwanted header, or of a line
    // without a colon, are not added to the previous field.
    current = nullptr;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view name = Trim(line.substr(0, colon));
    // The first occurrence of a field wins. A second From matches none of the branches, current
    // stays null, and its value and continuation lines are dropped.
    if (!seenFrom && EqualsNoCase(name, "From")) {
      seenFrom = true;
      current = &fields.from;
    } else if (!seenDate && EqualsNoCase(name, "Date")) {
      seenDate = true;
      current = &fields.date;
    } else if (!seenSubject && EqualsNoCase(name, "Subject")) {
      seenSubject = true;
      current = &fields.subject;
    }
    if (current != nullptr) AppendCapped(*current, line.substr(colon + 1));
  }
  return fields;
}

// Adjacent encoded words in the same charset have their bytes joined before conversion, because
// senders may split a multi-byte character between two words. Plain text between words, or a
// change of charset, converts what has been gathered so far.
std::u16string DecodeHeaderText(std::string_view text) {
  std::u16string out;
  // Encoded words of one charset waiting to be decoded together.
  std::string pendingBytes;
  std::string_view pendingCharset;
  std::string pendingWhole;
  auto flush = [&] {
    if (pendingWhole.empty()) return;
    // When the charset cannot be converted, the encoded words appear as they were written, though
    // without the blanks that stood between them.
    if (!AppendCharset(pendingCharset, pendingBytes, out)) out += utf::Utf8ToUtf16(pendingWhole);
    pendingBytes.clear();
    pendingWhole.clear();
    pendingCharset = {};
  };
  std::size_t i = 0;
  bool lastWasWord = false;
  while (i < text.size()) {
    std::size_t pos = text.find("=?", i);
    std::optional<EncodedWord> word;
    // A "=?" that starts no valid word is passed over and stays part of the raw text; the search
    // goes on two characters further.
    while (pos != std::string_view::npos && !(word = ReadEncodedWord(text, pos)))
      pos = text.find("=?", pos + 2);
    const std::string_view raw =
        text.substr(i, pos == std::string_view::npos ? std::string_view::npos : pos - i);
    // Blanks between two encoded words are not part of the text.
    const bool onlyBlanks = Trim(raw).empty();
    // Blanks are dropped only between two words: for word, space, word nothing is added and the
    // pending bytes stay joined, while blanks before the first word or after the last are kept.
    // The flush must come first, or the raw text would land ahead of the words before it.
    if (!(lastWasWord && word && onlyBlanks) && !raw.empty()) {
      flush();
      out += utf::Utf8ToUtf16(raw);
    }
    if (!word) break;
    if (!pendingWhole.empty() && !EqualsNoCase(pendingCharset, word->charset)) flush();
    pendingCharset = word->charset;
    pendingWhole.append(word->whole);
    AppendDecodedPayload(*word, pendingBytes);
    lastWasWord = true;
    i = pos + word->whole.size();
  }
  flush();
  return out;
}

// Handles both forms, "Name <address>" and "address (Name)". For the list "Sales, EU" <a>, <b>
// with the name in quotes, the scan jumps over the quoted comma and stops at the one after <a>,
// giving the address a and the name Sales, EU.
void SplitFrom(std::string_view from, std::u16string& address, std::u16string& name) {
  address.clear();
  name.clear();
  // The first mailbox: up to a comma outside quotes, comments and brackets.
  std::size_t angleOpen = std::string_view::npos;
  std::size_t angleClose = std::string_view::npos;
  std::size_t end = 0;
  bool inAngle = false;
  while (end < from.size()) {
    const char c = from[end];
    // Quotes, comments and commas have no special meaning inside angle brackets; only '>' ends
    // them.
    if (c == '"' && !inAngle) {
      end = SkipQuoted(from, end);
    } else if (c == '(' && !inAngle) {
      end = SkipComment(from, end);
    } else if (c == '<' && !inAngle) {
      inAngle = true;
      angleOpen = end++;
    } else if (c == '>' && inAngle) {
      inAngle = false;
      angleClose = end++;
    } else if (c == ',' && !inAngle) {
      break;
    } else {
      ++end;
    }
  }
  const std::string_view mailbox = from.substr(0, end);
  if (angleOpen != std::string_view::npos) {
    // Without a '>' after the last '<', the address runs to the end of the mailbox.
    const std::size_t close =
        angleClose != std::string_view::npos && angleClose > angleOpen ? angleClose : end;
    // The address is only converted from UTF-8, not decoded as RFC 2047, so an encoded word in it
    // stays visible as written.
    address += utf::Utf8ToUtf16(Trim(mailbox.substr(angleOpen + 1, close - angleOpen - 1)));
    // The quotes come off before decoding, so encoded words inside a quoted name are decoded too.
    name = DecodeHeaderText(Unquote(mailbox.substr(0, angleOpen)));
  } else {
    // "address (Name)": the comment names the sender.
    std::string bare;
    std::string_view comment;
    for (std::size_t i = 0; i < mailbox.size();) {
      if (mailbox[i] == '(') {
        const std::size_t after = SkipComment(mailbox, i);
        // Only the first comment that is not empty becomes the name; the others are just removed
        // from the address.
        if (comment.empty()) {
          const bool closed = mailbox[after - 1] == ')' && after >= i + 2;
          // "(Name)" spans 6 characters and loses both parentheses, leaving 4; an unclosed "(Name"
          // spans 5 and loses only the first.
          comment = mailbox.substr(i + 1, after - i - (closed ? 2 : 1));
        }
        i = after;
      } else if (mailbox[i] == '"') {
        const std::size_t after = SkipQuoted(mailbox, i);
        // A quoted part is copied whole, quotes included, so a '(' inside it is not taken for a
        // comment.
        bare.append(mailbox.substr(i, after - i));
        i = after;
      } else {
        bare.push_back(mailbox[i++]);
      }
    }
    address += utf::Utf8ToUtf16(Trim(bare));
    name = DecodeHeaderText(Trim(comment));
  }
  CleanDisplayText(address);
  CleanDisplayText(name);
}

// Returns seconds since 1970-01-01 UTC, negative for earlier dates. 0 means the date could not be
// read, and the Unix epoch itself gives the same value.
std::int64_t ParseMailDate(std::string_view date) {
  // Comments out, commas to blanks, then blank-separated tokens.
  std::string plain;
  for (std::size_t i = 0; i < date.size();) {
    if (date[i] == '(') {
      i = SkipComment(date, i);
      // The blank keeps the tokens on either side of a removed comment apart.
      plain.push_back(' ');
    } else {
      plain.push_back(date[i] == ',' ? ' ' : date[i]);
      ++i;
    }
  }
  std::vector<std::string_view> tokens;
  // The tokens are views into plain, so it must not change from here on.
  const std::string_view text(plain);
  for (std::size_t i = 0; i < text.size();) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !IsBlank(text[i])) ++i;
    if (i > start) tokens.push_back(text.substr(start, i - start));
  }
  std::size_t t = 0;
  if (t < tokens.size() && AllAlpha(tokens[t]) && IndexOfName(tokens[t], kDays) >= 0) ++t;
  // Day, month, year and time are required; the zone after them is optional, and further tokens
  // are ignored.
  if (tokens.size() < t + 4) return 0;
  const std::string_view dayText = tokens[t];
  const std::string_view monthText = tokens[t + 1];
  const std::string_view yearText = tokens[t + 2];
  const std::string_view timeText = tokens[t + 3];
  if (!AllDigits(dayText) || dayText.size() > 2 || !AllAlpha(monthText) || !AllDigits(yearText) ||
      yearText.size() < 2 || yearText.size() > 4)
    return 0;
  const int month = IndexOfName(monthText, kMonths) + 1;
  // IndexOfName gives -1 for an unknown name, which the + 1 above turns into 0.
  if (month == 0) return 0;
  int year = ToInt(yearText);
  // Short years follow RFC 5322: 49 becomes 2049, 50 becomes 1950, and the three-digit 103 becomes
  // 2003.
  if (yearText.size() == 2) year += year < 50 ? 2000 : 1900;
  if (yearText.size() == 3) year += 1900;
  const int day = ToInt(dayText);
  if (year < 1900 || day < 1 || day > DaysInMonth(year, month)) return 0;

  // hh:mm or hh:mm:ss
  std::array<int, 3> clock = {0, 0, 0};
  std::size_t part = 0;
  std::string_view rest = timeText;
  while (true) {
    const std::size_t colon = rest.find(':');
    const std::string_view number = rest.substr(0, colon);
    // The check on part comes before the store below, so a fourth number, as in "1:2:3:4", is
    // rejected and not written past the array.
    if (!AllDigits(number) || number.size() > 2 || part >= clock.size()) return 0;
    clock[part++] = ToInt(number);
    if (colon == std::string_view::npos) break;
    rest = rest.substr(colon + 1);
  }
  // At least hh:mm is needed. Second 60 is allowed for leap seconds and counts as the first second
  // of the next minute.
  if (part < 2 || clock[0] > 23 || clock[1] > 59 || clock[2] > 60) return 0;

  // A date without a zone is taken as UTC.
  int offset = 0;
  if (tokens.size() > t + 4) {
    const std::optional<int> zone = ZoneOffset(tokens[t + 4]);
    if (!zone) return 0;
    offset = *zone;
  }
  // The offset is east of UTC and therefore subtracted: 10:00 +0200 is 08:00 UTC. DaysFromCivil
  // returns 64 bits, so the multiplication cannot overflow an int.
  return DaysFromCivil(year, month, day) * 86400 + clock[0] * 3600 + clock[1] * 60 + clock[2] - offset;
}

// A missing field is parsed as an empty string, so a block without a Date gives the date 0 and not
// a failure.
MailHeader DecodeHeaderBlock(std::string_view block) {
  const HeaderFields fields = ExtractHeaderFields(block);
  MailHeader header;
  SplitFrom(fields.from, header.fromEmail, header.fromName);
  header.subject = DecodeHeaderText(fields.subject);
  CleanDisplayText(header.subject);
  header.date = ParseMailDate(fields.date);
  return header;
}

}  // namespace quillet
