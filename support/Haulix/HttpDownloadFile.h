#pragma once

// Builds the GET head of a file download and reads the head of its answer.
// Opens no connection: the caller sends and receives the bytes. Not locked:
// one thread at a time per object.

#include <cstddef>
#include <cstdint>

#include "HeaderMap.h"

class CHttpDownloadFile {
 public:
  static constexpr std::size_t kBufferSize = 8192;

  HAULIX_EXPORT CHttpDownloadFile();
  HAULIX_EXPORT CHttpDownloadFile(const CHttpDownloadFile& other);
  HAULIX_EXPORT ~CHttpDownloadFile();
  HAULIX_EXPORT CHttpDownloadFile& operator=(const CHttpDownloadFile& other);

  // The GET head for url (the whole URL, percent-encoded, as the request
  // target) on host, asking for the bytes from offset on; the Range header is
  // sent for offset 0 too. Null when no head can be built: a null or empty
  // url or host, a host with blank or control bytes, a negative offset, or a
  // head longer than 8191 bytes. Valid until the next call on this object.
  HAULIX_EXPORT const char* GetHttpHeader(const char* url, const char* host, std::int64_t offset);

  // Reads an answer whose head may still be incomplete. Returns 0 while data
  // holds no "\r\n\r\n"; -1 for a head that cannot be used (no HTTP/1.x status
  // line, a bad Content-Length, no end within 16 KiB, or a 200 or 206 in a
  // transfer coding such as chunks); else the status code.
  // For 200 and 206 it sets contentLength to Content-Length (0 when absent:
  // Headers() tells the two apart, and such a body ends with the connection),
  // body to the first byte after the head and bodyLength to the bytes of data
  // after it; for other codes contentLength is 0 and body and bodyLength stay.
  HAULIX_EXPORT int HasDownloadInfo(const char* data, std::uint64_t length, const char*& body,
                                    std::uint64_t& bodyLength, std::uint64_t& contentLength);

  // The header lines of the last answer head read.
  const haulix::HeaderMap& Headers() const { return m_headers; }

 private:
  char m_buffer[kBufferSize] = {};
  haulix::HeaderMap m_headers;
};
