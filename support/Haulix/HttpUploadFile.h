#pragma once

// Builds the head of a multipart/form-data file upload and reads the head of
// its answer. Opens no connection: the caller sends GetHttpHeader, then exactly
// size bytes of the file, then GetHttpEnd. Not locked: one thread at a time
// per object.

#include <cstddef>
#include <cstdint>
#include <string>

#include "HeaderMap.h"

class CHttpUploadFile {
 public:
  static constexpr std::size_t kBufferSize = 8192;

  HAULIX_EXPORT CHttpUploadFile();
  HAULIX_EXPORT CHttpUploadFile(const CHttpUploadFile& other);
  HAULIX_EXPORT ~CHttpUploadFile();
  HAULIX_EXPORT CHttpUploadFile& operator=(const CHttpUploadFile& other);

  // The POST head for url (percent-encoded) on host followed by the head of
  // the file part, for a file of size bytes posted under fileName. The name
  // is cut to its last component, loses quotes and control bytes
  // and keeps its extension only when that is on the allowed list. Null when
  // no head can be built: a null argument, an empty url or name, a bad host,
  // or a part longer than 8191 bytes. Valid until the next call.
  HAULIX_EXPORT const char* GetHttpHeader(const char* fileName, const char* url, const char* host,
                                          std::uint64_t size);
  // The closing part of the last GetHttpHeader; empty after a failed one.
  HAULIX_EXPORT const char* GetHttpEnd() const;
  // 0 while data holds no complete head, -1 for a head that cannot be used,
  // else the status code.
  HAULIX_EXPORT int IsUploadOk(const char* data, std::uint64_t length);

  const haulix::HeaderMap& Headers() const { return m_headers; }
  const std::string& PartHead() const { return m_partHead; }

 private:
  char m_buffer[kBufferSize] = {};
  haulix::HeaderMap m_headers;
  std::string m_boundary;
  std::string m_request;
  std::string m_partHead;
  std::string m_tail;
};
