/*
 * Turns a URL, host and byte offset into a GET head, and the first bytes of an answer into a
 * status, a body position and a length. The haulix functions do the escaping, formatting and
 * parsing; what is decided here is which answers can supply file bytes. The request text sits in
 * m_buffer and the answer's header lines in m_headers, so building a new request leaves the last
 * answer's header lines alone. A caller repeats HasDownloadInfo on the growing data until the
 * result is no longer 0.
 */
#include "HttpDownloadFile.h"

#include <string>

#include "HttpHead.h"
#include "palvo/Log.h"

// FormatHead takes no size argument and may write haulix::kBufferSize bytes, so a smaller m_buffer
// would be overrun.
static_assert(CHttpDownloadFile::kBufferSize == haulix::kBufferSize);

CHttpDownloadFile::CHttpDownloadFile() = default;

CHttpDownloadFile::CHttpDownloadFile(const CHttpDownloadFile& other) = default;

CHttpDownloadFile::~CHttpDownloadFile() = default;

CHttpDownloadFile& CHttpDownloadFile::operator=(const CHttpDownloadFile& other) = default;

const char* CHttpDownloadFile::GetHttpHeader(const char* url, const char* host, std::int64_t offset) {
  m_buffer[0] = '\0';
  if (url == nullptr || *url == '\0' || host == nullptr || !haulix::IsValidHost(host) || offset < 0) {
    PALVO_LOG_ERROR("CHttpDownloadFile::GetHttpHeader refused: url %s, offset %lld",
                    url == nullptr ? "(null)" : "given", static_cast<long long>(offset));
    return nullptr;
  }
  const std::string target = haulix::EncodeUrl(url);
  // Bodies are written to the file as they come: ask for them unencoded.
  if (!haulix::FormatHead(
          m_buffer,
          "GET %s HTTP/1.1\r\n"
          "Host: %s\r\n"
          "Range: bytes=%lld-\r\n"
          "User-Agent: Mozilla/5.0 (X11; Linux i686; rv:2.0.1) Gecko/20100101 Firefox/4.0.1\r\n"
          "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"
          "Accept-Language: en-us,en;q=0.5\r\n"
          "Accept-Encoding: identity\r\n"
          "Accept-Charset: ISO-8859-1,utf-8;q=0.7,*;q=0.7\r\n"
          "Keep-Alive: 115\r\n"
          "Connection: keep-alive\r\n"
          "\r\n",
          target.c_str(), host, static_cast<long long>(offset))) {
    PALVO_LOG_ERROR("CHttpDownloadFile::GetHttpHeader: head over %zu bytes refused", haulix::kMaxBuiltHead);
    return nullptr;
  }
  PALVO_LOG_DETAIL("CHttpDownloadFile request: %s", haulix::MaskHeadForLog(m_buffer).c_str());
  return m_buffer;
}

int CHttpDownloadFile::HasDownloadInfo(const char* data, std::uint64_t length, const char*& body,
                                       std::uint64_t& bodyLength, std::uint64_t& contentLength) {
  std::uint64_t bodyOffset = 0;
  // Parsing restarts at data's first byte on each call, so data must hold the whole answer so far,
  // not just the newest piece.
  const int status = haulix::ReadAnswerHead(data, length, m_headers, bodyOffset);
  if (status <= 0) return status;
  if (status != 200 && status != 206) {
    contentLength = 0;
    return status;
  }
  // The body is written to the file as it comes: one in a transfer coding
  // (chunks) would be written with its coding.
  if (const auto coding = m_headers.find("Transfer-Encoding");
      coding != m_headers.end() && !haulix::EqualsNoCase(coding->second, "identity")) {
    PALVO_LOG_ERROR("CHttpDownloadFile: an answer in the transfer coding \"%s\" refused",
                    coding->second.c_str());
    // None of the three out parameters has been written yet, but m_headers already holds this
    // answer's lines.
    return haulix::kHeadMalformed;
  }
  // ReadAnswerHead has checked that a Content-Length present is readable.
  std::uint64_t announced = 0;
  const auto found = m_headers.find("Content-Length");
  if (found != m_headers.end()) haulix::ParseContentLength(found->second, announced);
  contentLength = announced;
  body = data + bodyOffset;
  // Cannot wrap: the head's end was found inside data. An 85-byte head in 115 bytes of data leaves
  // 30.
  bodyLength = length - bodyOffset;
  return status;
}
