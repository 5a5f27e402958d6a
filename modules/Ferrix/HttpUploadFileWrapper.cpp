/*
 * Posts one local file over a CHttpLink connection and turns the service's answer into a stored
 * URL. Start prepares the request and opens the link; from then on OnIOEvent drives the work: the
 * open event leads to the CONNECT request or straight to SendUpload, write events pull the file
 * through SendNextPiece, and read events collect the answer in OnAnswer. Steps under m_mutex only
 * fill a Report, which Deliver passes to the callback after the lock is released. Once m_done is
 * set, later events are ignored.
 */
#include "HttpUploadFileWrapper.h"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "palvo/Log.h"
#include "util/HttpConnect.h"
#include "util/Utility.h"

namespace {

using ferrix::kTransSend;

constexpr std::string_view kStoredIn = "Stored in: ";

// A stored name that can stand in a URL as it is.
bool IsUsableStoredName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    // Where char is signed, a byte from 0x80 up would be negative and fail the test below as a
    // control character; as unsigned it passes, so UTF-8 names are accepted.
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7f) return false;
  }
  return true;
}

}  // namespace

CHttpUploadFileWrapper::CHttpUploadFileWrapper(IFTransCallBack* callback) : m_callback(callback) {}

CHttpUploadFileWrapper::~CHttpUploadFileWrapper() {
  if (m_file) std::fclose(m_file);
}

void CHttpUploadFileWrapper::Start(const std::string& fileId, const std::string& url,
                                   const std::string& localPath) {
  Report report;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fileId = fileId;
    m_url = url;
    m_name = GetFileNameFromPath(localPath);
    PALVO_LOG_DETAIL("CHttpUploadFileWrapper::Start fileid=%s url=%s", fileId.c_str(), url.c_str());
    const std::int64_t size = GetFileSize64(localPath);
    // A negative size counts as a file that cannot be opened. An empty file is accepted and gets a
    // request with no content pieces.
    m_file = size < 0 ? nullptr : std::fopen(localPath.c_str(), "rb");
    if (!m_file) {
      PALVO_LOG_ERROR("upload file ,fopen file error %s errno=%d", localPath.c_str(), errno);
      report.error = ferrix::kErrSendOpenFailed;
    } else {
      m_size = static_cast<std::uint64_t>(size);
      const std::size_t dot = m_name.rfind('.');
      // Only the last extension is kept: file id "42" and local name "photo.tar.gz" give "42.gz",
      // and a name without a dot gives "42".
      const std::string partName = fileId + (dot == std::string::npos ? std::string() : m_name.substr(dot));
      SplitUrlHostPort(url, m_host, m_port);
      // An unusable host or port leaves head null, so it ends in the same error as a head the
      // builder could not make, before any connection is opened.
      const char* head =
          m_host.empty() || m_port <= 0 || m_port > 65535
              ? nullptr
              : m_builder.GetHttpHeader(partName.c_str(), url.c_str(), HostHeader(url).c_str(), m_size);
      if (!head) {
        PALVO_LOG_ERROR("CHttpUploadFileWrapper %s: cannot post to %s", fileId.c_str(), url.c_str());
        report.error = ferrix::kErrOpenFailed;
      } else {
        m_request = head;
        // Still under m_mutex: an event arriving at once on an I/O thread waits until m_handle is
        // assigned, otherwise the handle check in OnIOEvent would drop it.
        OpenLink(shared_from_this(), m_host, m_port);
      }
    }
    if (report.error) {
      m_done = true;
      CloseLocked();
    }
  }
  Deliver(report);
}

void CHttpUploadFileWrapper::Cancel() {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Set under the lock, so an event already waiting for m_mutex finds it and returns without
  // reporting.
  m_done = true;
  CloseLocked();
}

void CHttpUploadFileWrapper::CloseLocked() {
  if (m_file) {
    std::fclose(m_file);
    m_file = nullptr;
  }
  CloseLink();
}

int CHttpUploadFileWrapper::OnIOEvent(IOHandle* handle, int event, const char* data, int length) {
  Report report;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // CloseLink sets m_handle to null, so a late event of a closed connection no longer matches.
    if (handle != m_handle || m_done) return 0;
    switch (event) {
      case IO_EVENT_CLIENT_OPEN_OK:
        m_handle->SetRawMode();
        if (ViaProxy()) {
          SendConnect(m_host, m_port);
        } else {
          SendUpload(report);
        }
        break;
      case IO_EVENT_WRITE_OK:
        SendNextPiece(report);
        break;
      case IO_EVENT_READ_OK:
        if (ViaProxy() && !m_tunnelUp) {
          palvo::util::ProxyAnswer answer;
          if (!palvo::util::TakeProxyAnswer(m_answer,
                                            std::string_view(data, static_cast<std::size_t>(length)), answer))
            break;
          PALVO_LOG_DETAIL("CHttpDownFile::dealProxyRespond--%s", answer.head.c_str());
          if (answer.status != 200) {
            PALVO_LOG_ERROR("CHttpUploadFileWrapper %s: the HTTP proxy refused the tunnel with %d",
                            m_fileId.c_str(), answer.status);
            Fail(ferrix::kErrBadStatus, report);
            break;
          }
          m_tunnelUp = true;
          SendUpload(report);
          // Bytes that came in the same read behind the proxy's head already belong to the
          // service's answer. SendUpload may have failed on its first piece and closed everything,
          // hence the m_done check.
          if (!answer.rest.empty() && !m_done) OnAnswer(answer.rest.data(), answer.rest.size(), report);
        } else {
          OnAnswer(data, static_cast<std::size_t>(length), report);
        }
        break;
      case IO_EVENT_CLOSED: {
        // A 200 whose body named no file, or no answer at all.
        const bool answered = m_builder.IsUploadOk(m_answer.data(), m_answer.size()) != 0;
        PALVO_LOG_ERROR("CHttpUploadFileWrapper %s: the connection closed %s", m_fileId.c_str(),
                        answered ? "without a stored name" : "before an answer");
        Fail(answered ? ferrix::kErrRefused : ferrix::kErrLost, report);
        break;
      }
      case IO_EVENT_OPEN_FAILED:
        Fail(ferrix::kErrOpenFailed, report);
        break;
      default:
        break;
    }
  }
  Deliver(report);
  return 0;
}

// Sends the head and the first piece without waiting in between; that piece starts the chain of
// write events that carries the rest.
void CHttpUploadFileWrapper::SendUpload(Report& report) {
  m_handle->Send(m_request.data(), static_cast<int>(m_request.size()), 0);
  m_piece.resize(kPieceSize);
  SendNextPiece(report);
}

void CHttpUploadFileWrapper::SendNextPiece(Report& report) {
  if (!m_file) return;  // the tail went already
  // With m_size 150000 the pieces are 65536, 65536 and 18928 bytes; the write event after the last
  // one finds left at 0 and sends the closing part.
  const std::uint64_t left = m_size - m_sent;
  if (left == 0) {
    // The announced size is what the head promised: nothing more of the file goes.
    std::fclose(m_file);
    m_file = nullptr;
    const char* tail = m_builder.GetHttpEnd();
    m_handle->Send(tail, static_cast<int>(std::strlen(tail)), 0);
    return;
  }
  const std::size_t want = left < kPieceSize ? static_cast<std::size_t>(left) : kPieceSize;
  const std::size_t got = std::fread(m_piece.data(), 1, want, m_file);
  // A short read is sent as it is and the next call asks for the remainder. Only a read of nothing
  // fails, because the size promised in the head can no longer be met.
  if (got == 0) {
    PALVO_LOG_ERROR("CHttpUploadFileWrapper %s: the file ended %llu bytes early", m_fileId.c_str(),
                    static_cast<unsigned long long>(left));
    Fail(ferrix::kErrSendOpenFailed, report);
    return;
  }
  m_sent += got;
  // Its write event brings the next piece.
  m_handle->Send(m_piece.data(), static_cast<int>(got), 1);
}

// Runs again for each read over everything collected so far, so an answer split at any byte is
// still recognised.
void CHttpUploadFileWrapper::OnAnswer(const char* data, std::size_t length, Report& report) {
  m_answer.append(data, length);
  const int status = m_builder.IsUploadOk(m_answer.data(), m_answer.size());
  if (status == 0) return;
  if (status != 200) {
    PALVO_LOG_ERROR("CHttpUploadFileWrapper %s: the service answered %d", m_fileId.c_str(), status);
    Fail(ferrix::kErrRefused, report);
    return;
  }
  const std::size_t bodyStart = m_answer.find("\r\n\r\n") + 4;
  // Searching from the body on keeps a header containing the same text from being taken for the
  // stored name.
  const std::size_t found = m_answer.find(kStoredIn, bodyStart);
  const std::size_t nameStart = found == std::string::npos ? found : found + kStoredIn.size();
  // The name counts only once its line end has arrived; "Stored in: a1.j" is still incomplete,
  // while "Stored in: a1.jpg\r\n" yields "a1.jpg".
  const std::size_t nameEnd = found == std::string::npos ? found : m_answer.find("\r\n", nameStart);
  if (nameEnd == std::string::npos) {
    // The body may still be coming; it is short, and ends with the connection at the latest.
    const auto length = m_builder.Headers().find("Content-Length");
    const bool whole =
        length != m_builder.Headers().end() &&
        m_answer.size() - bodyStart >= static_cast<std::uint64_t>(StringToInt64(length->second));
    // Without a Content-Length the wait goes on until the answer exceeds kMaxAnswer or the
    // connection closes.
    if (whole || m_answer.size() > kMaxAnswer) {
      PALVO_LOG_ERROR("CHttpUploadFileWrapper %s: the service's answer names no stored file",
                      m_fileId.c_str());
      Fail(ferrix::kErrRefused, report);
    }
    return;
  }
  const std::string stored = m_answer.substr(nameStart, nameEnd - nameStart);
  if (!IsUsableStoredName(stored)) {
    PALVO_LOG_ERROR("CHttpUploadFileWrapper %s: unusable stored name", m_fileId.c_str());
    Fail(ferrix::kErrRefused, report);
    return;
  }
  m_storedUrl = m_url.substr(0, m_url.rfind('/') + 1) + stored;
  m_done = true;
  report.finished = true;
  CloseLocked();
}

// Only records the error and closes; the caller must return afterwards, since m_file and m_handle
// are now null, and OnIOEvent delivers the report.
void CHttpUploadFileWrapper::Fail(int code, Report& report) {
  report.error = code;
  m_done = true;
  CloseLocked();
}

// Called without m_mutex. A report with something to deliver comes with m_done set, so no later
// event changes the members read here.
void CHttpUploadFileWrapper::Deliver(const Report& report) {
  if (report.error) m_callback->FileTransError(m_fileId, "", report.error, kTransSend, false);
  if (report.finished)
    m_callback->FileTransFinished("", m_fileId, m_name, static_cast<std::int64_t>(m_size), kTransSend,
                                  m_storedUrl, 0, nullptr);
}
