#pragma once

// The uploads a module has handed to the file-transfer module and not yet
// seen end, by file id. Each entry is the record whose address travels with
// the transfer as its cookie (147's last item); the table owns it, so a
// cookie is never freed twice, and one that comes back for an upload that
// already failed or was cancelled is simply not found.
//
// Also the failure that tells the GUI an upload did not start because no
// file server is configured (21108: file id, kNoFileServer, kUploadDirection).
//
// Any thread: one mutex guards the entries; nothing is called under it.

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "util/ParamXml.h"

namespace palvo::util {

inline constexpr int kNoFileServer = 301;
inline constexpr int kUploadDirection = 1;

// 21108's items for an upload refused for want of a file server.
inline std::string NoFileServerFailure(const std::string& fileId) {
  ParamXml failed;
  failed.AddString(fileId).AddInt(kNoFileServer).AddInt(kUploadDirection);
  return failed.ToString();
}

template <typename Record>
class UploadTable {
 public:
  // The new entry's address, or nullptr when fileId is already in flight.
  Record* Add(const std::string& fileId, Record record) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto [it, added] = m_uploads.try_emplace(fileId, nullptr);
    if (!added) return nullptr;
    it->second = std::make_unique<Record>(std::move(record));
    return it->second.get();
  }
  // The entry of fileId, removed; nothing when there is none.
  std::optional<Record> Take(const std::string& fileId) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_uploads.find(fileId);
    if (it == m_uploads.end()) return std::nullopt;
    Record record = std::move(*it->second);
    m_uploads.erase(it);
    return record;
  }
  bool Contains(const std::string& fileId) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_uploads.count(fileId) != 0;
  }
  std::size_t Size() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_uploads.size();
  }

 private:
  std::mutex m_mutex;
  std::map<std::string, std::unique_ptr<Record>> m_uploads;
};

}  // namespace palvo::util
