/*
 * Decides which URLs may be downloaded and what chat channels and received files are called. The
 * URL check takes the address apart by hand and compares its host with a list, which
 * ConfiguredFileHosts can supply from two configuration values read through the core. File names
 * take only their extension from the URL; the rest comes from the id. Refusals are returned as
 * false, an empty string or nullopt.
 */
#include "util/MediaRules.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "util/ParamXml.h"
#include "util/SafeName.h"

namespace palvo::util {

namespace {

// Configuration values are read into buffers of this size.
constexpr int kConfigBufferSize = 256;
// Longest extension kept for a received file.
constexpr std::size_t kMaxExtension = 8;

bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }
bool IsAlnumChar(char c) { return IsDigitChar(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool PortIsValid(std::string_view port) {
  // At most five digits also means that the value, 99999 at the largest, fits an int, so the
  // result of from_chars needs no check.
  if (port.empty() || port.size() > 5) return false;
  if (!std::all_of(port.begin(), port.end(), IsDigitChar)) return false;
  int value = 0;
  std::from_chars(port.data(), port.data() + port.size(), value);
  return value >= 1 && value <= 65535;
}

}  // namespace

std::string MakeChatMediaID(std::int64_t groupId, std::int64_t ownId, std::int64_t peerId) {
  if (groupId != 0) return std::to_string(groupId);
  if (peerId == 0) return {};
  // Ordering the ids makes both sides arrive at one name: users 7 and 12 both get "12_7".
  return std::to_string(std::max(ownId, peerId)) + "_" + std::to_string(std::min(ownId, peerId));
}

bool IsAcceptedDownloadURL(std::string_view url, const std::vector<std::string>& allowedHosts) {
  for (const char c : url) {
    // No white space or control bytes anywhere: the GUI hands the text on.
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f || c == '\\') return false;
  }
  std::string_view rest;
  if (url.size() > 7 && EqualsIgnoreCase(url.substr(0, 7), "http://")) {
    rest = url.substr(7);
  } else if (url.size() > 8 && EqualsIgnoreCase(url.substr(0, 8), "https://")) {
    rest = url.substr(8);
  } else {
    return false;
  }
  // The authority ends at the first "/", "?" or "#". Without one, find_first_of gives npos and
  // substr takes the whole rest.
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.find('@') != std::string_view::npos) return false;
  std::string_view host = authority;
  std::string_view port;
  // A bracketed host contains colons of its own, so the port is looked for after "]": "[::1]:8080"
  // splits into "::1" and ":8080".
  if (!host.empty() && host.front() == '[') {
    const std::size_t close = host.find(']');
    if (close == std::string_view::npos) return false;
    port = host.substr(close + 1);
    host = host.substr(1, close - 1);
    if (!port.empty() && port.front() != ':') return false;
  } else {
    const std::size_t colon = host.find(':');
    if (colon != std::string_view::npos) {
      port = host.substr(colon);
      host = host.substr(0, colon);
    }
  }
  // port still carries its colon here. That tells "host", which has no port and passes, from
  // "host:", whose empty port is refused.
  if (!port.empty() && !PortIsValid(port.substr(1))) return false;
  if (host.empty()) return false;
  // The whole host must match, so a subdomain of an allowed host is refused, and an empty list
  // accepts nothing.
  for (const std::string& allowed : allowedHosts)
    if (!allowed.empty() && EqualsIgnoreCase(host, allowed)) return true;
  return false;
}

std::string ReadConfig(CoreInterface* core, const char* path, const char* attribute) {
  if (core == nullptr) return {};
  std::vector<char> buffer(kConfigBufferSize, '\0');
  ParamXml list;
  // The list carries the buffer's address, not its contents, so the buffer must outlive the Invoke
  // call. A null attribute travels as a null pointer item.
  list.AddCString(path).AddCString(attribute).AddBytes(buffer.data(), kConfigBufferSize);
  core->Invoke(hubrix::msg::kGetProperty, list.ToString());
  // Guarantees an end for the C string, whatever was written. At most 255 bytes of a value are
  // kept, and a buffer left untouched reads as empty.
  buffer.back() = '\0';
  return std::string(buffer.data());
}

std::vector<std::string> ConfiguredFileHosts(CoreInterface* core) {
  std::vector<std::string> hosts;
  if (core == nullptr) return hosts;
  for (std::string host :
       {ReadConfig(core, "http/ip", nullptr), ReadConfig(core, "C2SProxy/ipv4", "value")}) {
    if (!host.empty()) hosts.push_back(std::move(host));
  }
  return hosts;
}

std::string MediaFileExtension(std::string_view url) {
  std::string_view path = url.substr(0, url.find_first_of("?#"));
  const std::size_t scheme = path.find("://");
  if (scheme != std::string_view::npos) {
    path.remove_prefix(scheme + 3);
    const std::size_t slash = path.find('/');
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash);
  }
  const std::size_t last = path.find_last_of("/\\");
  const std::string_view name = last == std::string_view::npos ? path : path.substr(last + 1);
  // Only the last dot counts: "a.tar.gz" gives "gz", while "a." gives an empty extension and is
  // refused below.
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  const std::string_view extension = name.substr(dot + 1);
  if (extension.empty() || extension.size() > kMaxExtension) return {};
  if (!std::all_of(extension.begin(), extension.end(), IsAlnumChar)) return {};
  return std::string(extension);
}

std::optional<std::string> ReceivedMediaFileName(std::string_view id, std::string_view url) {
  const std::string extension = MediaFileExtension(url);
  if (extension.empty()) return std::nullopt;
  // MediaFileExtension returns the text without its dot, so it is put back here.
  return ReceivedBinaryFileName(id, "." + extension);
}

}  // namespace palvo::util
