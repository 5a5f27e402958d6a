/*
 * Opens a presentation's zip container, from a path or from memory, and looks in its XML parts for
 * the first thing that makes an export impossible. Check runs the steps in a fixed order:
 * presProps.xml, then presentation.xml with its relationships, then the slides in show order.
 * ReadPart fetches one part as text and Parse feeds it through expat to a small lambda, which ends
 * the parse early by returning false. The result starts as unreadable, so a plain early return
 * reports 107. Nothing is shared between calls; each one opens and discards its own archive.
 */
#include "PptxChecks.h"

#include <expat.h>
#include <zip.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace palvo::slidex {
namespace {

// Expat puts this character between namespace URI and local name. Split, the attribute keys and
// the relId lookup in Check all rely on the same one, so it can change here alone.
constexpr char kNsSeparator = '|';
constexpr const char* kRelsNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* kP14Ns = "http://schemas.microsoft.com/office/powerpoint/2010/main";

// Owns the open archive, so that each early return closes it. zip_discard closes without writing
// anything back.
struct Zip {
  zip_t* zip = nullptr;
  ~Zip() {
    if (zip) zip_discard(zip);
  }
};

// One part's text; nothing when it is missing, too large or unreadable.
std::optional<std::string> ReadPart(zip_t* zip, const std::string& name) {
  zip_stat_t st;
  zip_stat_init(&st);
  // The size is tested before it is used to allocate the buffer. An entry whose size libzip does
  // not know is turned down as well. The limit itself, 67108864 bytes, is still accepted.
  if (zip_stat(zip, name.c_str(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || st.size > kMaxPartBytes) {
    return std::nullopt;
  }
  zip_file_t* file = zip_fopen(zip, name.c_str(), 0);
  if (!file) return std::nullopt;
  std::string text(static_cast<std::size_t>(st.size), '\0');
  // An empty part skips the read and comes back as an empty string, not as nothing. Parse then
  // fails on it, because XML needs a root element.
  const zip_int64_t n = text.empty() ? 0 : zip_fread(file, text.data(), text.size());
  zip_fclose(file);
  // A failed read gives -1 and a short one fewer bytes than announced; both count as unreadable.
  if (n != static_cast<zip_int64_t>(text.size())) return std::nullopt;
  return text;
}

// A name "uri|local" split in two; a name without namespace has no uri.
std::pair<std::string, std::string> Split(const char* name) {
  const std::string n = name;
  const size_t bar = n.rfind(kNsSeparator);
  if (bar == std::string::npos) return {{}, n};
  return {n.substr(0, bar), n.substr(bar + 1)};
}

using Attributes = std::map<std::string, std::string>;  // "local" or "uri|local"
using StartHandler = std::function<bool(const std::string& uri, const std::string& local, const Attributes&)>;

// Parses text, calling onStart for each element; onStart returning false
// stops the parse early (a finding). False when the XML is broken.
bool Parse(const std::string& text, const StartHandler& onStart) {
  // What the C callbacks get as user data. stopped tells a stop wanted by the handler from any
  // other abort.
  struct Context {
    const StartHandler* handler;
    XML_Parser parser;
    bool stopped = false;
  };
  XML_Parser parser = XML_ParserCreateNS(nullptr, kNsSeparator);
  if (!parser) return false;
  Context ctx{&onStart, parser};
  XML_SetUserData(parser, &ctx);
  XML_SetStartElementHandler(parser, [](void* data, const XML_Char* name, const XML_Char** atts) {
    auto* c = static_cast<Context*>(data);
    const auto [uri, local] = Split(name);
    Attributes attributes;
    // Expat passes names and values alternating, with a null pointer at the end.
    for (int i = 0; atts[i] && atts[i + 1]; i += 2) {
      const auto [auri, alocal] = Split(atts[i]);
      // An attribute without prefix has no namespace, even when its element has one: show stays
      // "show", while r:id becomes the relationships URI, the bar and "id".
      attributes[auri.empty() ? alocal : auri + kNsSeparator + alocal] = atts[i + 1];
    }
    if (!(*c->handler)(uri, local, attributes)) {
      c->stopped = true;
      // XML_FALSE makes the stop final. XML_Parse then returns an error with the code
      // XML_ERROR_ABORTED, which the test after it must accept.
      XML_StopParser(c->parser, XML_FALSE);
    }
  });
  // Entities are not expanded beyond the predefined ones: a part cannot
  // declare its own (no expansion bombs).
  XML_SetEntityDeclHandler(parser, [](void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                      const XML_Char*, const XML_Char*, const XML_Char*) {
    // stopped stays false here, so Parse reports such a part as broken.
    XML_StopParser(static_cast<Context*>(data)->parser, XML_FALSE);
  });
  // The cast cannot overflow: ReadPart lets through at most 64 MiB, far below the largest int.
  const XML_Status status = XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE);
  const bool ok = status == XML_STATUS_OK || (ctx.stopped && status == XML_STATUS_SUSPENDED) ||
                  (ctx.stopped && XML_GetErrorCode(parser) == XML_ERROR_ABORTED);
  XML_ParserFree(parser);
  return ok;
}

// Not the opposite of False: a missing meaning such as "TRUE" or "" is neither, and leaves the
// default of the attribute in force.
bool True(const std::string& v) { return v == "1" || v == "true" || v == "on"; }
bool False(const std::string& v) { return v == "0" || v == "false" || v == "off"; }

// "ppt/" joined with a relative target ("slides/slide1.xml", "../x.xml" or
// "/ppt/slides/slide1.xml").
std::string PartName(const std::string& target) {
  if (!target.empty() && target[0] == '/') return target.substr(1);
  std::vector<std::string> parts = {"ppt"};
  size_t start = 0;
  // The comparison includes the end, so a trailing slash or an empty target yields one more empty
  // piece, which is ignored. Setting start past the end then finishes the loop. "../x.xml" first
  // removes "ppt" and gives "x.xml"; "slides/slide1.xml" gives "ppt/slides/slide1.xml".
  while (start <= target.size()) {
    size_t end = target.find('/', start);
    if (end == std::string::npos) end = target.size();
    const std::string piece = target.substr(start, end - start);
    if (piece == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!piece.empty() && piece != ".") {
      parts.push_back(piece);
    }
    start = end + 1;
  }
  std::string name;
  for (const auto& p : parts) name += (name.empty() ? "" : "/") + p;
  return name;
}

PptxCheck Check(zip_t* zip) {
  PptxCheck out;
  // The loop setting, read before the slides.
  if (const auto props = ReadPart(zip, "ppt/presProps.xml")) {
    // When ReadPart gives no presProps.xml, the show counts as not looping and the scan goes on.
    // Broken XML in it ends the check as unreadable.
    bool loop = false;
    if (!Parse(*props, [&](const std::string&, const std::string& local, const Attributes& a) {
          if (local == "showPr") {
            const auto it = a.find("loop");
            loop = it != a.end() && True(it->second);
            return !loop;
          }
          return true;
        })) {
      return out;
    }
    if (loop) {
      // The slides have not been looked at yet, so slideCount is 0 with this result.
      out.result = kResultLoop;
      return out;
    }
  }
  const auto presentation = ReadPart(zip, "ppt/presentation.xml");
  const auto rels = ReadPart(zip, "ppt/_rels/presentation.xml.rels");
  if (!presentation || !rels) return out;
  std::vector<std::string> slideIds;
  const std::string relId = std::string(kRelsNs) + kNsSeparator + "id";
  bool tooMany = false;
  if (!Parse(*presentation,
             [&](const std::string&, const std::string& local, const Attributes& a) {
               if (local == "sldId") {
                 const auto it = a.find(relId);
                 if (it != a.end()) slideIds.push_back(it->second);
                 // The id after the 10000th stops the parse. Parse calls that a success, since the
                 // handler asked for it, so tooMany has to be tested separately below.
                 tooMany = slideIds.size() > static_cast<std::size_t>(kMaxSlides);
                 return !tooMany;
               }
               return true;
             }) ||
      tooMany) {
    return out;
  }
  // Maps relationship ids to targets. The slide list gives the order and this map the file names;
  // the order of the relationships does not matter.
  std::map<std::string, std::string> targets;
  if (!Parse(*rels, [&](const std::string&, const std::string& local, const Attributes& a) {
        if (local == "Relationship") {
          const auto id = a.find("Id");
          const auto target = a.find("Target");
          if (id != a.end() && target != a.end()) targets[id->second] = target->second;
        }
        return true;
      })) {
    return out;
  }
  // Set before the slides are scanned, so hidden and media findings still report the full count.
  // With no slides the loop below does not run and the result is 0.
  out.slideCount = static_cast<int>(slideIds.size());
  for (const auto& id : slideIds) {
    const auto target = targets.find(id);
    if (target == targets.end()) {
      out.result = kResultUnreadable;
      return out;
    }
    const auto slide = ReadPart(zip, PartName(target->second));
    if (!slide) {
      out.result = kResultUnreadable;
      return out;
    }
    int finding = kResultOk;
    if (!Parse(*slide, [&](const std::string& uri, const std::string& local, const Attributes& a) {
          // sld is the root element of a slide and comes first, so a hidden slide that also holds
          // a video gives 110, not 109. A slide without a show attribute is visible.
          if (local == "sld") {
            const auto show = a.find("show");
            if (show != a.end() && False(show->second)) finding = kResultHidden;
          } else if (local == "videoFile" || local == "audioFile" || local == "wavAudioFile" ||
                     (local == "media" && uri == kP14Ns)) {
            finding = kResultMedia;
          }
          return finding == kResultOk;
        })) {
      out.result = kResultUnreadable;
      return out;
    }
    if (finding != kResultOk) {
      // Slide order decides between findings: media on slide 1 and a hidden slide 2 give 109.
      out.result = finding;
      return out;
    }
  }
  out.result = kResultOk;
  return out;
}

}  // namespace

PptxCheck CheckPptxFile(const std::string& path) {
  Zip z;
  int err = 0;
  z.zip = zip_open(path.c_str(), ZIP_RDONLY, &err);
  // The default PptxCheck means unreadable with no slides.
  if (!z.zip) return {};
  return Check(z.zip);
}

PptxCheck CheckPptxBytes(const void* data, std::size_t size) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 leaves data with the caller, without a copy. The buffer has to stay valid until this
  // function returns, when the archive is discarded.
  zip_source_t* source = zip_source_buffer_create(data, size, 0, &error);
  if (!source) {
    zip_error_fini(&error);
    return {};
  }
  Zip z;
  z.zip = zip_open_from_source(source, ZIP_RDONLY, &error);
  zip_error_fini(&error);
  if (!z.zip) {
    // The archive takes over the source only when it opens; on failure it must be freed here.
    zip_source_free(source);
    return {};
  }
  return Check(z.zip);
}

}  // namespace palvo::slidex
