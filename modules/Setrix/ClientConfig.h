#pragma once

// Setrix: the configuration module. It owns quarvplatform.cfg, the XML
// configuration of every module, and answers the configuration queries
// 11201-11223 on the asker's thread.
//
// Start-up (RegisterMessages, on the core's loading thread): the working copy
// in the data folder is refreshed from the shipped copy beside the module
// library when that changed (ConfigFiles.h tells how copies are compared),
// parsed whole, and the handlers are registered. A working copy that cannot
// be read or parsed makes the module refuse to start.
//
// A property is a key path (ConfigPath.h) and an attribute name; without an
// attribute (null or empty) it is the text of the element reached. Reads and
// writes resolve a path the same way: a step is the child of its name at its
// index among the children of that name. A read that does not reach an
// element finds nothing (result 0, buffer untouched); a write creates what it
// does not find (an index past the end appends one child of that name).
//
// Every change is written through at once: the whole document goes to a
// temporary file that is renamed over the working copy. A setter answers 1
// when the file was written and 0 (with a log line) when it was not or when
// it refused its input; a change whose file could not be written stays in
// memory for this session.
//
// The proxy password ("Proxy/http/pwd") is stored protected (util/SecretBox.h)
// and handed out in clear only through the getters; a value found in clear
// is read as it stands. No value of that key ever reaches a log line.
//
// Threads: the handlers run on any thread. Every read and change, the file
// write included, holds m_documentMutex. The presence flags are set before
// the handlers are registered and only read afterwards.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BaseController.h"
#include "HandlerTable.h"
#include "base/Mutex.h"
#include "hubrix/BusArgs.h"
#include "hubrix/MessageIds.h"
#include "util/SecretBox.h"
#include "xml/Element.h"

namespace setrix {

// The configuration queries (11201-11223), answered synchronously.
namespace msg = hubrix::msg;

inline constexpr const char* kConfigFileName = "quarvplatform.cfg";
inline constexpr const char* kBackupSuffix = ".bak";
inline constexpr const char* kProxyPasswordPath = "Proxy/http/pwd";

// Module types of 11205, 1 to 9, and the module names that set them.
inline constexpr std::array<const char*, 9> kControllerNames = {
    "Renvolt", "Moterra", "Optrel", "Sonvex", "Babbro", "Skribo", "Ferrix", "Facetto", "Textora"};

}  // namespace setrix

class ClientConfig : public BaseController {
 public:
  ClientConfig();
  ~ClientConfig() override;

  // Start-up thread, before Initialize. The folder of the shipped copy;
  // by default the folder of this module's own library.
  void SetShippedFolder(std::string folder);

  bool RegisterMessages() override;
  // Removes the handlers; the document stays until the module goes.
  void OnUninitialize() override;

  // Bus handlers, any thread. A "bytes" buffer receives at most size - 1
  // bytes of the value and a zero byte; the result is the value's length.
  int SetProperty(const char* path, const char* attribute, const char* value);
  int GetProperty(const char* path, const char* attribute, hubrix::Bytes buffer);
  int GetPropertyCount(const char* path);
  int RemoveProperty(const char* path, const char* attribute);
  int HasController(std::int32_t moduleType);
  int GetServerAddress(hubrix::Bytes buffer);
  int SetServerAddress(const char* address);
  int GetServerPortr();
  int SetServerPort(std::int32_t port);
  int GetRegisterUserUrl(hubrix::Bytes buffer);
  int GetModifyPasswordUrl(hubrix::Bytes buffer);
  int GetForgetPasswordUrl(hubrix::Bytes buffer);
  int GetUserHomepageUrl(hubrix::Bytes buffer);
  int SetProxyHttpIp(const char* ip);
  int GetProxyHttpIp(hubrix::Bytes buffer);
  int SetProxyHttpPort(std::int32_t port);
  int GetProxyHttpPort();
  int SetProxyHttpUserName(const char* name);
  int GetProxyHttpUserName(hubrix::Bytes buffer);
  int SetProxyHttpPwd(const char* password);
  int GetProxyHttpPwd(hubrix::Bytes buffer);
  int SetProxyType(std::int32_t type);
  int GetProxyType();

  // Start-up thread: the refresh of the working copy from the shipped one.
  void SyncFromShipped();
  std::string GetShippedConfigPath() const;

 private:
  struct Change {
    std::string path;
    std::string attribute;             // empty: the element's text
    std::optional<std::string> value;  // nullopt: remove
  };

  // The value of a property; nullopt when the path reaches no element (or a
  // protected value does not open).
  std::optional<std::string> GetPropertyValue(const std::string& path, const std::string& attribute);
  // One change, written through; true when it was taken and written.
  bool SetPropertyValue(const std::string& path, const std::string& attribute,
                        const std::optional<std::string>& value);
  // Under the lock. One change to the document in memory; false when refused
  // (the document may then hold part of it). What it creates must be
  // writable: element and attribute names of setrix::IsWritableName, UTF-8
  // values.
  bool ApplyLocked(const Change& change);
  // Under the lock. Every change or, when one is refused, none.
  bool ApplyAllLocked(const std::vector<Change>& changes);
  // Under the lock. Writes the document over the working copy.
  bool WriteLocked();
  // Under the lock: the password element, when the document has one.
  const judo::Element* PasswordElementLocked() const;

  int CopyOut(const std::optional<std::string>& value, hubrix::Bytes buffer) const;
  int GetText(const char* path, hubrix::Bytes buffer);
  int GetNumber(const char* path, const char* attribute);
  std::string WorkingPath() const;
  void ScanControllers();
  bool LoadDocument();

  std::string m_shippedFolder;

  // Guards the document, the secret box, and the file.
  Fundara::Mutex m_documentMutex;
  std::unique_ptr<judo::Element> m_document;
  std::unique_ptr<palvo::util::SecretBox> m_secrets;

  // Module types 1 to 9; fixed before the handlers are registered.
  std::array<bool, setrix::kControllerNames.size()> m_controllers{};
  Fundara::HandlerTable m_handlers;
};
