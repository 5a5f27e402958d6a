/*
 * Builds a multipart POST in two texts that go around the file's bytes, and reads the status of
 * the answer. GetHttpHeader makes the file part's head and the closing part first, because the
 * Content-Length in the POST head counts both of them plus the file. The members behind GetHttpEnd
 * and PartHead are set after the last step that can fail, so they always belong to the same
 * successful call or are empty. Answer lines go to m_headers, which building a request does not
 * touch.
 */
#include "HttpUploadFile.h"

#include <string>
#include <utility>

#include "HttpHead.h"
#include "palvo/Log.h"

namespace {

// Fixed by the upload service's clients; 55 characters.
constexpr char kBoundary[] = "---------------------------3494842801609615879887559982";

}  // namespace

static_assert(CHttpUploadFile::kBufferSize == haulix::kBufferSize);
// sizeof counts the terminating NUL, hence the minus one.
static_assert(sizeof(kBoundary) - 1 == 55);

CHttpUploadFile::CHttpUploadFile() : m_boundary(kBoundary) {}

CHttpUploadFile::CHttpUploadFile(const CHttpUploadFile& other) = default;

CHttpUploadFile::~CHttpUploadFile() = default;

CHttpUploadFile& CHttpUploadFile::operator=(const CHttpUploadFile& other) = default;

const char* CHttpUploadFile::GetHttpHeader(const char* fileName, const char* url, const char* host,
                                           std::uint64_t size) {
  // Clearing everything up front means that any early return below leaves GetHttpEnd empty instead
  // of giving the tail of an earlier upload.
  m_buffer[0] = '\0';
  m_request.clear();
  m_partHead.clear();
  m_tail.clear();
  if (fileName == nullptr || url == nullptr || *url == '\0' || host == nullptr ||
      !haulix::IsValidHost(host)) {
    PALVO_LOG_ERROR("CHttpUploadFile::GetHttpHeader refused: missing or bad url, host or file name");
    return nullptr;
  }
  const std::string name = haulix::SanitizeUploadName(fileName);
  if (name.empty()) {
    PALVO_LOG_ERROR("CHttpUploadFile::GetHttpHeader refused: empty file name");
    return nullptr;
  }

  // m_buffer serves as work space for three texts in turn; each of the first two is copied out
  // before the next overwrites it.
  if (!haulix::FormatHead(m_buffer,
                          "--%s\r\n"
                          "Content-Disposition: form-data; name=\"file\"; filename=\"%s\"\r\n"
                          "Content-Type: application/octet-stream\r\n"
                          "\r\n",
                          m_boundary.c_str(), name.c_str())) {
    PALVO_LOG_ERROR("CHttpUploadFile::GetHttpHeader: file name too long");
    return nullptr;
  }
  std::string partHead = m_buffer;

  // With two 55-character boundaries this is 179 bytes whatever the arguments are, so it fits. The
  // leading line break separates the file's last byte from the boundary.
  haulix::FormatHead(m_buffer,
                     "\r\n--%s\r\n"
                     "Content-Disposition: form-data; name=\"submit\"\r\n"
                     "\r\n"
                     "Submit\r\n"
                     "--%s--\r\n",
                     m_boundary.c_str(), m_boundary.c_str());
  std::string tail = m_buffer;

  const std::uint64_t parts = partHead.size() + tail.size();
  // Compared by subtraction because parts + size could wrap. For "F.jpg" parts is 164 + 179 = 343,
  // so a file of 1234 bytes is announced as 1577.
  if (size > UINT64_MAX - parts) {
    // The buffer still holds the closing part at this point.
    m_buffer[0] = '\0';
    PALVO_LOG_ERROR("CHttpUploadFile::GetHttpHeader: size %llu too large",
                    static_cast<unsigned long long>(size));
    return nullptr;
  }
  const std::string target = haulix::EncodeUrl(url);
  // The answer is read as text: ask for it unencoded.
  if (!haulix::FormatHead(
          m_buffer,
          "POST %s HTTP/1.1\r\n"
          "Host: %s\r\n"
          "User-Agent: Mozilla/5.0 (X11; Linux i686; rv:2.0.1) Gecko/20100101 Firefox/4.0.1\r\n"
          "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"
          "Accept-Language: en-us,en;q=0.5\r\n"
          "Accept-Encoding: identity\r\n"
          "Accept-Charset: ISO-8859-1,utf-8;q=0.7,*;q=0.7\r\n"
          "Keep-Alive: 115\r\n"
          "Connection: Keep-Alive\r\n"
          "Referer: http://%s/\r\n"
          "Content-Type: multipart/form-data; boundary=%s\r\n"
          "Content-Length: %llu\r\n"
          "\r\n"
          "%s",
          target.c_str(), host, host, m_boundary.c_str(), static_cast<unsigned long long>(parts + size),
          partHead.c_str())) {
    PALVO_LOG_ERROR("CHttpUploadFile::GetHttpHeader: head over %zu bytes refused", haulix::kMaxBuiltHead);
    return nullptr;
  }
  // The returned pointer is into m_request, not m_buffer, and the next call clears it.
  m_request = m_buffer;
  m_partHead = std::move(partHead);
  m_tail = std::move(tail);
  PALVO_LOG_DETAIL("CHttpUploadFile request: %s", haulix::MaskHeadForLog(m_request).c_str());
  return m_request.c_str();
}

const char* CHttpUploadFile::GetHttpEnd() const { return m_tail.c_str(); }

// The result is not a yes or no: a 404 comes back as 404, so the caller has to compare the code.
int CHttpUploadFile::IsUploadOk(const char* data, std::uint64_t length) {
  std::uint64_t bodyOffset = 0;
  return haulix::ReadAnswerHead(data, length, m_headers, bodyOffset);
}
