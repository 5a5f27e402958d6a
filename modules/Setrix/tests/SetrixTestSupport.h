/*
 * Gives each test its own directory tree and drives ClientConfig through bus messages, not direct
 * calls. SetUp builds the tree and points the process-wide log controller at it. A test then ships
 * a file, calls Start and uses the request helpers, which go through m_bus and so need a Start
 * before them. A second Start rebuilds the bus and the controller while the folders stay, which
 * shows what was really kept on disk. TearDown stops both before it deletes the tree.
 */
#pragma once

// A fresh shipped folder, data folder and log per test, and a Setrix started
// on a real bus whenever the test asks (each start is a new process's view:
// a new bus and a new controller over the same folders).

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "ClientConfig.h"
#include "HubrixImpl.h"
#include "hubrix/MessageIds.h"
#include "palvo/LogController.h"
#include "util/ParamXml.h"

namespace setrix::test {

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Replaces the whole file. The stream is a temporary, closed at the end of the statement, so a
// read right after this sees the full text. The parent folder must exist.
inline void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

class SetrixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "setrix-XXXXXX").string();
    // mkdtemp writes the unique name over the X's in place, so the pattern has to be a mutable
    // string and holds the real path afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_root = pattern;
    fs::create_directories(ShippedDir());
    fs::create_directories(DataDir());
    WriteFile(m_root / "log_options.xml", "<log_options><level>5</level><folder>" +
                                              (m_root / "logs").string() +
                                              "</folder><file>setrix.log</file></log_options>");
    CLogController::getInstance()->Initialize((m_root / "log_options.xml").string());
  }

  void TearDown() override {
    Stop();
    fs::remove_all(m_root);
  }

  fs::path ShippedDir() const { return m_root / "ship"; }
  fs::path DataDir() const { return m_root / "data"; }
  fs::path Shipped() const { return ShippedDir() / kConfigFileName; }
  fs::path Working() const { return DataDir() / kConfigFileName; }
  fs::path Backup() const { return DataDir() / (std::string(kConfigFileName) + kBackupSuffix); }
  std::string Log() const { return ReadFile(CLogController::getInstance()->GetLogFilePath()); }

  void Ship(const std::string& text) { WriteFile(Shipped(), text); }

  bool Start() {
    // Lets a test call Start repeatedly: the old controller and bus are gone before new ones open
    // the same folders.
    Stop();
    m_bus = std::make_unique<hubrix::HubrixImpl>();
    m_bus->SetBaseDir(DataDir().c_str());
    EXPECT_TRUE(m_bus->CreateThreadPool(hubrix::pool::kCore, 1));
    m_config = std::make_unique<ClientConfig>();
    m_config->SetShippedFolder(ShippedDir().string());
    return m_config->Initialize(m_bus.get());
  }

  void Stop() {
    // The controller is shut down while the bus it was initialized with still exists. The null
    // checks let Stop run twice, or before the first Start.
    if (m_config) m_config->Uninitialize();
    if (m_bus) m_bus->Uninit();
    m_bus.reset();
    m_config.reset();
  }

  // 11202 through the bus; a null attribute goes as an "int" 0, as the core
  // sends it. The buffer starts filled with '#', so a read that finds nothing
  // shows as the untouched buffer.
  int Get(const std::string& path, const char* attribute, std::string* value, int size = 256) {
    std::string buffer(static_cast<std::size_t>(size), '#');
    ParamXml params;
    params.AddString(path);
    if (attribute) {
      params.AddString(attribute);
    } else {
      params.AddInt(0);
    }
    params.AddBytes(buffer.data(), size);
    int result = m_bus->Invoke(msg::kGetProperty, params.ToString());
    // An empty answer is told apart from none: a zero byte followed by '#' gives "", while a
    // buffer of '#' alone gives "<untouched>".
    if (value)
      *value =
          buffer.find_first_not_of('#') == std::string::npos ? "<untouched>" : std::string(buffer.c_str());
    return result;
  }

  // Drops the result code, so a read that fills nothing is recognised by the text "<untouched>".
  std::string Value(const std::string& path, const char* attribute = nullptr) {
    std::string value;
    Get(path, attribute, &value);
    return value;
  }

  int Set(const std::string& path, const char* attribute, const char* value) {
    ParamXml params;
    params.AddString(path).AddCString(attribute).AddCString(value);
    return m_bus->Invoke(msg::kSetProperty, params.ToString());
  }

  int Remove(const std::string& path, const char* attribute) {
    ParamXml params;
    params.AddString(path).AddCString(attribute);
    return m_bus->Invoke(msg::kRemoveProperty, params.ToString());
  }

  int Count(const std::string& path) {
    ParamXml params;
    params.AddString(path);
    return m_bus->Invoke(msg::kGetPropertyCount, params.ToString());
  }

  // A getter that fills a buffer (11206, 11210, ...).
  std::string GetInto(int id, int* result = nullptr) {
    char buffer[256];
    std::memset(buffer, '#', sizeof(buffer));
    ParamXml params;
    params.AddBytes(buffer, sizeof(buffer));
    int r = m_bus->Invoke(id, params.ToString());
    if (result) *result = r;
    return buffer[0] == '#' ? "<untouched>" : std::string(buffer);
  }

  int Call(int id, const std::string& params) { return m_bus->Invoke(id, params); }

  fs::path m_root;
  std::unique_ptr<hubrix::HubrixImpl> m_bus;
  std::unique_ptr<ClientConfig> m_config;
};

}  // namespace setrix::test
