/*
 * Runs a document through expat, whose callbacks reach a Reader through the user data pointer.
 * Start and End keep the depth and the number of open users, which together decide whether Take
 * copies an element's attributes. Refuse stops the parser and makes the read fail, and
 * ReadAvatarUsers then drops what was gathered, so a failed read leaves no partial list.
 */
#include "AvatarUsers.h"

#include <expat.h>

#include <charconv>
#include <climits>
#include <cstring>

namespace facetto {

namespace {

// As deep as the project's XML reader goes (judo::ElementStream::kMaxDepth).
constexpr int kMaxDepth = 256;
constexpr char kUser[] = "user";

// The whole text has to be the number: "42" gives 42, while "", "42a", " 42", "+42" and a value
// beyond 64 bits give 0.
std::int64_t DecimalId(const char* text) {
  std::int64_t value = 0;
  const char* end = text + std::strlen(text);
  const auto [ptr, error] = std::from_chars(text, end, value);
  return error == std::errc() && ptr == end ? value : 0;
}

class Reader {
 public:
  explicit Reader(AvatarUserList& out) : m_out(out) {}

  bool Read(std::string_view xml) {
    // XML_Parse takes the length as an int, so a larger size would not survive the cast below.
    if (xml.size() > static_cast<std::size_t>(INT_MAX)) return false;
    XML_Parser parser = XML_ParserCreate("utf-8");
    if (parser == nullptr) return false;
    XML_SetUserData(parser, this);
    XML_SetElementHandler(parser, &Reader::OnStart, &Reader::OnEnd);
    XML_SetStartDoctypeDeclHandler(parser, &Reader::OnDoctype);
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    m_parser = parser;
    // XML_TRUE marks this as the last piece, so a document that ends with open elements is an
    // error.
    const bool read = XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return read && !m_refused;
  }

 private:
  static void XMLCALL OnStart(void* self, const XML_Char* name, const XML_Char** attributes) {
    static_cast<Reader*>(self)->Start(name, attributes);
  }
  static void XMLCALL OnEnd(void* self, const XML_Char* name) { static_cast<Reader*>(self)->End(name); }
  static void XMLCALL OnDoctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    static_cast<Reader*>(self)->Refuse();
  }

  void Refuse() {
    m_refused = true;
    XML_StopParser(m_parser, XML_FALSE);
  }

  void Start(const char* name, const char** attributes) {
    const bool user = std::strcmp(name, kUser) == 0;
    if (++m_depth > kMaxDepth) {
      Refuse();
      return;
    }
    if (m_depth == 1) {
      m_out.rootIsUser = user;
      if (user) Take(attributes);
      return;
    }
    // Below the root: a user counts unless the root is one or it sits inside one.
    if (user && !m_out.rootIsUser && m_usersOpen == 0) Take(attributes);
    // Counted even when not taken, because End lowers the count for every user below the root. End
    // does so before it lowers the depth and thus sees the same depth as Start did.
    if (user) ++m_usersOpen;
  }

  void End(const char* name) {
    if (m_depth > 1 && std::strcmp(name, kUser) == 0) --m_usersOpen;
    --m_depth;
  }

  void Take(const char** attributes) {
    AvatarUser user;
    // Names and values alternate and a null name ends the array. The strings are expat's own, so
    // Take copies what it keeps.
    for (const char** a = attributes; *a != nullptr; a += 2) {
      const char* key = a[0];
      const char* value = a[1];
      if (std::strcmp(key, "id") == 0) {
        user.id = DecimalId(value);
      } else if (std::strcmp(key, "bsystemavatar") == 0) {
        user.systemAvatar = DecimalId(value) != 0;
      } else if (std::strcmp(key, "avatarname") == 0) {
        user.name = value;
      } else if (std::strcmp(key, "avatarlocation") == 0) {
        user.location = value;
      }
    }
    m_out.users.push_back(std::move(user));
  }

  AvatarUserList& m_out;
  XML_Parser m_parser = nullptr;
  int m_depth = 0;
  int m_usersOpen = 0;  // "user" elements open below the root
  bool m_refused = false;
};

}  // namespace

AvatarUserList ReadAvatarUsers(std::string_view xml) {
  AvatarUserList list;
  Reader reader(list);
  list.ok = reader.Read(xml);
  if (!list.ok) {
    list.users.clear();
    list.rootIsUser = false;
  }
  return list;
}

}  // namespace facetto
