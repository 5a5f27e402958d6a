/*
 * Keeps one XML document in memory and answers property reads and writes on it, mirroring accepted
 * changes to the working file. RegisterMessages sets the order at start: refresh the file, parse
 * it, create the secret box, scan the controllers, and only then register the handlers. Reads go
 * through GetPropertyValue and CopyOut. Writes become Change records that ApplyAllLocked applies
 * in memory before WriteLocked saves the whole document. The methods ending in Locked expect the
 * caller to hold m_documentMutex, which the value and count helpers take themselves.
 */
#include "ClientConfig.h"

#include <openssl/crypto.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

#include "ConfigFiles.h"
#include "ConfigPath.h"
#include "DocumentEdit.h"
#include "ModuleEntry.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "palvo/Log.h"
#include "util/ModuleFolder.h"
#include "util/Utility.h"
#include "xml/BufferParser.h"

using setrix::PathStep;

namespace {

// The child called name at position index among the children of that name
// (text nodes never count), or null.
judo::Element* NthChild(const judo::Element& parent, const std::string& name, int index) {
  if (index < 0) return nullptr;
  int seen = 0;
  for (judo::Node* child : parent) {
    if (child->GetKind() != judo::Node::KindElement || child->GetName() != name) continue;
    // The index is compared before it is counted up, so 0 is the first match. Among children a, b,
    // a, the name a with index 1 gives the third child.
    if (seen++ == index) return static_cast<judo::Element*>(child);
  }
  return nullptr;
}

// Uses the same match rule as NthChild, so the indexes that find a child run from 0 to the count
// minus 1.
int CountChildren(const judo::Element& parent, const std::string& name) {
  int count = 0;
  for (const judo::Node* child : parent) {
    if (child->GetKind() == judo::Node::KindElement && child->GetName() == name) ++count;
  }
  return count;
}

// The elements from the root down to the one the steps reach; empty when a
// step finds nothing.
std::vector<judo::Element*> Resolve(judo::Element& root, const std::vector<PathStep>& steps) {
  // The root is part of the chain, so no steps at all gives a chain of one and an empty result can
  // only mean a failed step. Removal needs the whole chain, not just its end.
  std::vector<judo::Element*> chain{&root};
  for (const PathStep& step : steps) {
    judo::Element* next = NthChild(*chain.back(), step.name, step.index);
    if (next == nullptr) return {};
    chain.push_back(next);
  }
  return chain;
}

// A path that parses to no steps gives the root itself. The pointer is good only while the lock is
// held and the document is not replaced.
judo::Element* Find(judo::Element& root, const std::string& path) {
  std::vector<judo::Element*> chain = Resolve(root, setrix::ParsePath(path));
  return chain.empty() ? nullptr : chain.back();
}

// The link with its host replaced by address; nullopt when it has no host
// part ("//" missing). The host ends at the first ":", "/", "?" or "#".
std::optional<std::string> ReplaceLinkHost(const std::string& link, const std::string& address) {
  std::size_t slashes = link.find("//");
  if (slashes == std::string::npos) return std::nullopt;
  std::size_t hostStart = slashes + 2;
  std::size_t hostEnd = link.find_first_of(":/?#", hostStart);
  std::string result = link.substr(0, hostStart) + address;
  if (hostEnd != std::string::npos) result += link.substr(hostEnd);
  return result;
}

// Passes its own address, so the lookup is made for the library this code was linked into, not for
// the main program.
std::string OwnFolder() { return palvo::util::ModuleFolderOf(reinterpret_cast<const void*>(&OwnFolder)); }

// Building a std::string from a null pointer is undefined, so null becomes empty here. That also
// makes a null and an empty attribute mean the same.
std::string Text(const char* text) { return text ? std::string(text) : std::string(); }

// The links that follow the server address, in the order they are changed.
constexpr const char* kLinkPaths[] = {"http/modifypwd", "http/register", "http/forgetpass", "http/homepage"};

// In registration order, every one on pool 0.
const std::vector<Fundara::HandlerEntry>& Handlers() {
  using hubrix::MakeHandler;
  namespace m = setrix::msg;
  constexpr int kCore = hubrix::pool::kCore;
  // Built once, on the first call, and kept until the program ends, so the returned reference
  // stays valid.
  static const std::vector<Fundara::HandlerEntry> handlers = {
      {m::kSetProperty, MakeHandler<&ClientConfig::SetProperty>(), "ClientConfig::SetProperty", kCore},
      {m::kRemoveProperty, MakeHandler<&ClientConfig::RemoveProperty>(), "ClientConfig::RemoveProperty",
       kCore},
      {m::kGetProperty, MakeHandler<&ClientConfig::GetProperty>(), "ClientConfig::GetProperty", kCore},
      {m::kGetPropertyCount, MakeHandler<&ClientConfig::GetPropertyCount>(), "ClientConfig::GetPropertyCount",
       kCore},
      {m::kHasController, MakeHandler<&ClientConfig::HasController>(), "ClientConfig::HasController", kCore},
      {m::kGetServerAddress, MakeHandler<&ClientConfig::GetServerAddress>(), "ClientConfig::GetServerAddress",
       kCore},
      {m::kSetServerAddress, MakeHandler<&ClientConfig::SetServerAddress>(), "ClientConfig::SetServerAddress",
       kCore},
      {m::kGetServerPort, MakeHandler<&ClientConfig::GetServerPortr>(), "ClientConfig::GetServerPortr",
       kCore},
      {m::kSetServerPort, MakeHandler<&ClientConfig::SetServerPort>(), "ClientConfig::SetServerPort", kCore},
      {m::kGetRegisterUserUrl, MakeHandler<&ClientConfig::GetRegisterUserUrl>(),
       "ClientConfig::GetRegisterUserUrl", kCore},
      {m::kGetModifyPasswordUrl, MakeHandler<&ClientConfig::GetModifyPasswordUrl>(),
       "ClientConfig::GetModifyPasswordUrl", kCore},
      {m::kGetForgetPasswordUrl, MakeHandler<&ClientConfig::GetForgetPasswordUrl>(),
       "ClientConfig::GetForgetPasswordUrl", kCore},
      {m::kGetUserHomepageUrl, MakeHandler<&ClientConfig::GetUserHomepageUrl>(),
       "ClientConfig::GetUserHomepageUrl", kCore},
      {m::kSetProxyHttpIp, MakeHandler<&ClientConfig::SetProxyHttpIp>(), "ClientConfig::SetProxyHttpIp",
       kCore},
      {m::kGetProxyHttpIp, MakeHandler<&ClientConfig::GetProxyHttpIp>(), "ClientConfig::GetProxyHttpIp",
       kCore},
      {m::kSetProxyHttpPort, MakeHandler<&ClientConfig::SetProxyHttpPort>(), "ClientConfig::SetProxyHttpPort",
       kCore},
      {m::kGetProxyHttpPort, MakeHandler<&ClientConfig::GetProxyHttpPort>(), "ClientConfig::GetProxyHttpPort",
       kCore},
      {m::kSetProxyHttpUserName, MakeHandler<&ClientConfig::SetProxyHttpUserName>(),
       "ClientConfig::SetProxyHttpUserName", kCore},
      {m::kGetProxyHttpUserName, MakeHandler<&ClientConfig::GetProxyHttpUserName>(),
       "ClientConfig::GetProxyHttpUserName", kCore},
      {m::kSetProxyHttpPwd, MakeHandler<&ClientConfig::SetProxyHttpPwd>(), "ClientConfig::SetProxyHttpPwd",
       kCore},
      {m::kGetProxyHttpPwd, MakeHandler<&ClientConfig::GetProxyHttpPwd>(), "ClientConfig::GetProxyHttpPwd",
       kCore},
      {m::kSetProxyType, MakeHandler<&ClientConfig::SetProxyType>(), "ClientConfig::SetProxyType", kCore},
      {m::kGetProxyType, MakeHandler<&ClientConfig::GetProxyType>(), "ClientConfig::GetProxyType", kCore},
  };
  return handlers;
}

}  // namespace

ClientConfig::ClientConfig() = default;

ClientConfig::~ClientConfig() = default;

void ClientConfig::SetShippedFolder(std::string folder) {
  // GetShippedConfigPath appends the file name directly, so "/opt/app" must become "/opt/app/". An
  // empty folder stays empty, which selects the module's own folder.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  m_shippedFolder = std::move(folder);
}

std::string ClientConfig::GetShippedConfigPath() const {
  return (m_shippedFolder.empty() ? OwnFolder() : m_shippedFolder) + setrix::kConfigFileName;
}

// Joined without a separator, so the base folder has to end in a slash.
std::string ClientConfig::WorkingPath() const { return m_core->GetBaseDir() + setrix::kConfigFileName; }

bool ClientConfig::RegisterMessages() {
  // Runs before the parse so that a refreshed file takes effect at this start. Its failure is not
  // fatal: LoadDocument decides whether the working copy can be used.
  SyncFromShipped();
  if (!LoadDocument()) return false;
  m_secrets =
      std::make_unique<palvo::util::SecretBox>(m_core->GetBaseDir() + palvo::util::SecretBox::kKeyFileName);
  // Needs the parsed document, and must finish before the handlers are registered because
  // HasController reads the flags without a lock.
  ScanControllers();
  // Comes last: from here on other threads may call in, so the document, the secret box and the
  // flags must be ready.
  m_handlers.Register(m_core, this, Handlers());
  return true;
}

void ClientConfig::OnUninitialize() { m_handlers.Unregister(); }

bool ClientConfig::LoadDocument() {
  const std::string path = WorkingPath();
  Fundara::MutexProxy lock(m_documentMutex);
  // Dropped first, so a failed stat or read leaves no document. Reads then find nothing and
  // changes are refused.
  m_document.reset();
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    PALVO_LOG_ERROR("stat(%s) return -1", path.c_str());
    return false;
  }
  std::optional<std::string> text = setrix::ReadWholeFile(path);
  if (!text) {
    PALVO_LOG_ERROR("fopen(%s) gets an invaild file descriptor (or is over %zu bytes)", path.c_str(),
                    setrix::kMaxConfigSize);
    return false;
  }
  try {
    // The text is passed as a C string, so a zero byte inside the file would end it there.
    m_document = BufferParser::Parse(text->c_str());
    m_document->DropIndentation();
  } catch (...) {
    // The content is not logged: it may hold the proxy password.
    PALVO_LOG_ERROR("parseAtOnce(%s) raise an exception.", path.c_str());
    return false;
  }
  return true;
}

// Takes no lock, so it belongs before the handlers are registered, where RegisterMessages calls
// it.
void ClientConfig::SyncFromShipped() {
  const std::string shipped = GetShippedConfigPath();
  const std::string working = WorkingPath();
  const std::string backup = working + setrix::kBackupSuffix;
  // No readable shipped copy is not an error; the working copy is then used as it is.
  std::optional<std::string> bytes = setrix::ReadWholeFile(shipped);
  if (!bytes) {
    PALVO_LOG_DETAIL("no shipped configuration at %s", shipped.c_str());
    return;
  }
  bool refresh = !setrix::FileExists(working) || !setrix::FileExists(backup);
  if (!refresh) {
    // The shipped copy is compared with the backup, not with the working copy. Settings changed in
    // the working copy therefore survive each start until the shipped file itself changes; then
    // both copies are overwritten and those settings go.
    std::optional<std::string> last = setrix::ReadWholeFile(backup);
    // An unreadable backup counts as a change. The digests are compared without regard to letter
    // case.
    refresh = !last || strcasecmp(setrix::TextDigest(*last).c_str(), setrix::TextDigest(*bytes).c_str()) != 0;
  }
  if (!refresh) return;
  // The backup records a finished refresh, so it is written only after the working copy.
  for (const std::string& target : {working, backup}) {
    PALVO_LOG_DETAIL("ClientConfig::_CopyFile sSrcFile = %s, sDstFile = %s", shipped.c_str(), target.c_str());
    // A failure on the working copy returns before the backup is touched, so the next start sees
    // the difference again and retries.
    if (!setrix::WriteFileAtomic(target, *bytes)) {
      PALVO_LOG_ERROR("cannot write %s: %s", target.c_str(), std::strerror(errno));
      return;
    }
  }
}

void ClientConfig::ScanControllers() {
  // This call and GetPropertyValue below each take the lock, so it must not be held here. Without
  // a document the count is 0.
  const int count = GetPropertyCount("controllers/controller");
  for (int i = 0; i < count; ++i) {
    std::optional<std::string> name =
        GetPropertyValue("controllers/controller|" + std::to_string(i), "modulename");
    if (!name) continue;
    for (std::size_t type = 0; type < setrix::kControllerNames.size(); ++type) {
      // The slot is the module type minus 1: "Optrel" sets slot 2, which HasController reports as
      // type 3. Unknown names are ignored and repeated ones set the same flag.
      if (strcasecmp(name->c_str(), setrix::kControllerNames[type]) == 0) m_controllers[type] = true;
    }
  }
}

// Callers compare the returned pointer with the element they reached, so the password is
// recognised however its path was spelled, for example with an explicit index.
const judo::Element* ClientConfig::PasswordElementLocked() const {
  return m_document ? Find(*m_document, setrix::kProxyPasswordPath) : nullptr;
}

std::optional<std::string> ClientConfig::GetPropertyValue(const std::string& path,
                                                          const std::string& attribute) {
  Fundara::MutexProxy lock(m_documentMutex);
  if (!m_document) return std::nullopt;
  const judo::Element* element = Find(*m_document, path);
  if (element == nullptr) return std::nullopt;
  // Protection covers the element's text only; attributes are returned as stored, on the password
  // element too.
  if (!attribute.empty()) return element->GetAttrib(attribute);
  std::string text = element->GetCDATA();
  if (element != PasswordElementLocked() || !palvo::util::SecretBox::LooksProtected(text)) return text;
  // The second argument must stay the same as in the Protect call of ApplyLocked.
  std::optional<std::string> clear = m_secrets->Unprotect(text, setrix::kProxyPasswordPath);
  // A value that does not open reads as empty, never as its protected form.
  return clear ? std::move(*clear) : std::string();
}

bool ClientConfig::ApplyLocked(const Change& change) {
  // Needs a document as well as the lock; the callers of ApplyAllLocked test m_document first.
  const std::vector<PathStep> steps = setrix::ParsePath(change.path);
  // With no steps the change would fall on the root element itself.
  if (steps.empty()) {
    PALVO_LOG_ERROR("configuration change refused: empty path");
    return false;
  }

  if (!change.value) {
    std::vector<judo::Element*> found = Resolve(*m_document, steps);
    // Removing what is absent counts as success, so RemoveProperty answers 1 for it once the file
    // is written.
    if (found.empty()) return true;  // nothing to remove
    if (!change.attribute.empty() && !found.back()->HasAttrib(change.attribute)) return true;
    std::vector<const judo::Element*> chain(found.begin(), found.end());
    // The edit yields a separate tree and the current one is replaced only on success, so a
    // refused removal changes nothing.
    std::unique_ptr<judo::Element> edited = change.attribute.empty()
                                                ? setrix::WithoutElement(chain)
                                                : setrix::WithoutAttribute(chain, change.attribute);
    if (!edited) {
      PALVO_LOG_ERROR("configuration change refused: %s cannot be removed", change.path.c_str());
      return false;
    }
    // Destroys the old tree; the pointers in found and chain must not be used after this.
    m_document = std::move(edited);
    return true;
  }

  // What is written must parse again at the next start.
  if (!setrix::IsValidUtf8(*change.value)) {
    PALVO_LOG_ERROR("configuration change refused: the value for %s is not UTF-8", change.path.c_str());
    return false;
  }
  judo::Element* element = m_document.get();
  for (const PathStep& step : steps) {
    // A missing step is appended whatever its index. If a holds two b, writing "a/b|5" adds a
    // third one, which is then reached as "a/b|2" and not as "a/b|5".
    judo::Element* next = NthChild(*element, step.name, step.index);
    // Names are checked only for elements about to be created; existing ones are followed as they
    // are. Steps created before a refusal are undone by ApplyAllLocked.
    if (next == nullptr && (!setrix::IsWritableName(step.name) || step.index < 0)) {
      PALVO_LOG_ERROR("configuration change refused: cannot create step %s of %s", step.name.c_str(),
                      change.path.c_str());
      return false;
    }
    element = next ? next : element->AddElement(step.name, "", false);
  }
  if (!change.attribute.empty()) {
    // An attribute already present may be changed even if its name could not be created here.
    if (!element->HasAttrib(change.attribute) && !setrix::IsWritableName(change.attribute)) {
      PALVO_LOG_ERROR("configuration change refused: bad attribute name on %s", change.path.c_str());
      return false;
    }
    element->PutAttrib(change.attribute, *change.value);
    return true;
  }
  std::string text = *change.value;
  // Looked up after the loop above, so a password element created by this very change is
  // recognised too. An empty password is stored as empty text, without protection.
  if (element == PasswordElementLocked() && !text.empty()) {
    std::optional<std::string> sealed = m_secrets->Protect(text, setrix::kProxyPasswordPath);
    // Wiped before the result is tested, so the clear copy goes on the refused path as well.
    OPENSSL_cleanse(text.data(), text.size());
    // Never stored in clear: without a key the change is refused.
    if (!sealed) return false;
    text = std::move(*sealed);
  }
  element->SetCDATA(text.data(), text.size());
  return true;
}

bool ClientConfig::WriteLocked() {
  // A failed write does not undo the change in memory. As the whole document is written each time,
  // the next write that succeeds saves it too.
  const std::string path = WorkingPath();
  // People edit this file too: one element a line, indented.
  if (setrix::WriteFileAtomic(path, m_document->ToIndentedString() + "\n")) return true;
  PALVO_LOG_ERROR("cannot write %s: %s; the change holds for this session only", path.c_str(),
                  std::strerror(errno));
  return false;
}

bool ClientConfig::ApplyAllLocked(const std::vector<Change>& changes) {
  // All or nothing: a refused change puts the document back as it was.
  auto before = std::make_unique<judo::Element>(*m_document);
  // Applied in order, each on the result of the one before. If the third is refused, the first two
  // are undone with it.
  for (const Change& change : changes) {
    if (!ApplyLocked(change)) {
      // The copy is a different tree, so element pointers taken earlier are no longer valid.
      m_document = std::move(before);
      return false;
    }
  }
  return true;
}

bool ClientConfig::SetPropertyValue(const std::string& path, const std::string& attribute,
                                    const std::optional<std::string>& value) {
  Fundara::MutexProxy lock(m_documentMutex);
  // The order matters: without a document nothing is applied, and a refused change never reaches
  // the file.
  return m_document && ApplyAllLocked({Change{path, attribute, value}}) && WriteLocked();
}

int ClientConfig::CopyOut(const std::optional<std::string>& value, hubrix::Bytes buffer) const {
  // A missing value leaves the buffer alone, while an empty one clears it; both answer 0.
  if (!value) return 0;
  // A null or zero-size buffer only asks for the length. The size test also keeps size - 1 below
  // from wrapping around.
  if (buffer.data != nullptr && buffer.size > 0) {
    auto* out = reinterpret_cast<char*>(const_cast<std::uint8_t*>(buffer.data));
    const auto size = static_cast<std::size_t>(buffer.size);
    std::memset(out, 0, size);
    // With a buffer of 4 and the value "abcdef", "abc" and a zero byte are stored and the result
    // is 6. A result not smaller than the buffer size tells the caller that the value was cut.
    std::memcpy(out, value->data(), std::min(value->size(), size - 1));
  }
  return value->size() > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(value->size());
}

// Handlers.

int ClientConfig::SetProperty(const char* path, const char* attribute, const char* value) {
  if (path == nullptr) return 0;
  const std::string name = Text(attribute);
  // A null value is refused for an element's text, but with an attribute it goes on and stores an
  // empty attribute.
  if (value == nullptr && name.empty()) {
    PALVO_LOG_ERROR("The value is NULL!");
    return 0;
  }
  // The value is always wrapped as present, because an absent one would mean removal.
  return SetPropertyValue(path, name, std::string(Text(value))) ? 1 : 0;
}

int ClientConfig::GetProperty(const char* path, const char* attribute, hubrix::Bytes buffer) {
  if (path == nullptr) return 0;
  std::optional<std::string> value = GetPropertyValue(path, Text(attribute));
  int length = CopyOut(value, buffer);
  // The path may be that of the password, so the clear copy is wiped once the caller has its
  // bytes.
  if (value) OPENSSL_cleanse(value->data(), value->size());
  return length;
}

int ClientConfig::GetPropertyCount(const char* path) {
  if (path == nullptr) return 0;
  std::vector<PathStep> steps = setrix::ParsePath(path);
  if (steps.empty()) return 0;
  // Copied, because pop_back destroys the original. Only its name is used: "a/b|3" counts all b
  // children of a.
  const PathStep last = steps.back();
  steps.pop_back();
  Fundara::MutexProxy lock(m_documentMutex);
  if (!m_document) return 0;
  // The steps now lead to the parent; for a path of one step that is the root.
  std::vector<judo::Element*> chain = Resolve(*m_document, steps);
  return chain.empty() ? 0 : CountChildren(*chain.back(), last.name);
}

int ClientConfig::RemoveProperty(const char* path, const char* attribute) {
  if (path == nullptr) return 0;
  return SetPropertyValue(path, Text(attribute), std::nullopt) ? 1 : 0;
}

int ClientConfig::HasController(std::int32_t moduleType) {
  // Types 1 to 9 map to slots 0 to 8; anything else answers 0.
  if (moduleType < 1 || moduleType > static_cast<std::int32_t>(m_controllers.size())) return 0;
  return m_controllers[static_cast<std::size_t>(moduleType - 1)] ? 1 : 0;
}

int ClientConfig::GetServerAddress(hubrix::Bytes buffer) {
  return CopyOut(GetPropertyValue("C2SProxy/ipv4", "value"), buffer);
}

int ClientConfig::SetServerAddress(const char* address) {
  if (address == nullptr) return 0;
  const std::string host = address;
  // Held from reading the links to writing the file, so no other change comes between. The links
  // are read with Find because GetPropertyValue would take the lock again.
  Fundara::MutexProxy lock(m_documentMutex);
  if (!m_document) return 0;
  // These two and the stun entry are created when missing, unlike the links.
  std::vector<Change> changes = {{"C2SProxy/ipv4", "value", host}, {"http/ip", "", host}};
  for (const char* path : kLinkPaths) {
    // A missing link, or one without a host part, is left as it is.
    const judo::Element* link = Find(*m_document, path);
    if (link == nullptr) continue;
    if (std::optional<std::string> changed = ReplaceLinkHost(link->GetCDATA(), host)) {
      // Only collected here; the document stays unchanged while its links are being read.
      changes.push_back({path, "", *changed});
    }
  }
  changes.push_back({"stun/ipv4", "value", host});
  return ApplyAllLocked(changes) && WriteLocked() ? 1 : 0;
}

int ClientConfig::GetNumber(const char* path, const char* attribute) {
  std::optional<std::string> value = GetPropertyValue(path, Text(attribute));
  // A missing value gives 0, which the caller cannot tell from a stored 0.
  return value ? setrix::ParseDecimal(*value) : 0;
}

int ClientConfig::GetText(const char* path, hubrix::Bytes buffer) {
  return CopyOut(GetPropertyValue(path, ""), buffer);
}

int ClientConfig::GetServerPortr() { return GetNumber("C2SProxy/tcpport", "value"); }

int ClientConfig::SetServerPort(std::int32_t port) {
  return SetPropertyValue("C2SProxy/tcpport", "value", IntToString(port)) ? 1 : 0;
}

int ClientConfig::GetRegisterUserUrl(hubrix::Bytes buffer) { return GetText("http/register", buffer); }
int ClientConfig::GetModifyPasswordUrl(hubrix::Bytes buffer) { return GetText("http/modifypwd", buffer); }
int ClientConfig::GetForgetPasswordUrl(hubrix::Bytes buffer) { return GetText("http/forgetpass", buffer); }
int ClientConfig::GetUserHomepageUrl(hubrix::Bytes buffer) { return GetText("http/homepage", buffer); }

// Without an attribute, SetProperty refuses a null value, while an empty string clears the text.
// The user name and password setters behave the same way.
int ClientConfig::SetProxyHttpIp(const char* ip) { return SetProperty("Proxy/http/ip", nullptr, ip); }

int ClientConfig::GetProxyHttpIp(hubrix::Bytes buffer) { return GetText("Proxy/http/ip", buffer); }

int ClientConfig::SetProxyHttpPort(std::int32_t port) {
  // The proxy port is the element's text, whereas the server port is kept in an attribute.
  return SetPropertyValue("Proxy/http/port", "", IntToString(port)) ? 1 : 0;
}

int ClientConfig::GetProxyHttpPort() { return GetNumber("Proxy/http/port", nullptr); }

int ClientConfig::SetProxyHttpUserName(const char* name) {
  return SetProperty("Proxy/http/username", nullptr, name);
}

int ClientConfig::GetProxyHttpUserName(hubrix::Bytes buffer) {
  return GetText("Proxy/http/username", buffer);
}

int ClientConfig::SetProxyHttpPwd(const char* password) {
  // Takes the general route; ApplyLocked recognises the element and protects the text before
  // storing it.
  return SetProperty(setrix::kProxyPasswordPath, nullptr, password);
}

int ClientConfig::GetProxyHttpPwd(hubrix::Bytes buffer) {
  std::optional<std::string> value = GetPropertyValue(setrix::kProxyPasswordPath, "");
  int length = CopyOut(value, buffer);
  // Wiped only after CopyOut has used it, as in GetProperty.
  if (value) OPENSSL_cleanse(value->data(), value->size());
  return length;
}

int ClientConfig::SetProxyType(std::int32_t type) {
  return SetPropertyValue("Proxy/type", "", IntToString(type)) ? 1 : 0;
}

int ClientConfig::GetProxyType() { return GetNumber("Proxy/type", nullptr); }

PALVO_MODULE_ENTRY(ClientConfig)
