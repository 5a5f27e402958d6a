/*
 * Downloads one file over HTTP, directly or through a proxy tunnel, into a partial file that can
 * be continued later. HttpDownLoadFile() or Resume() sets the request and opens the link. After
 * that OnIOEvent() drives everything: the proxy's answer, the server's head, then the body,
 * written as plain bytes or decrypted block by block. m_mutex guards the state they share. An
 * event gathers its outcome in a Report under that lock, and Deliver() passes it to the callback
 * once the lock is released.
 */
#include "HttpDownFile.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "netfilter/Gatlow.h"
#include "palvo/Log.h"
#include "util/HttpConnect.h"
#include "util/Utility.h"

namespace {

using ferrix::kTransRecv;

// The first byte of "Content-Range: bytes <first>-<last>/<size>"; -1 when
// the value does not read so.
std::int64_t RangeStart(const haulix::HeaderMap& headers) {
  const auto it = headers.find("Content-Range");
  if (it == headers.end()) return -1;
  const std::string& value = it->second;
  if (value.compare(0, 6, "bytes ") != 0) return -1;
  std::int64_t first = 0;
  std::size_t at = 6;
  if (at >= value.size() || value[at] < '0' || value[at] > '9') return -1;
  for (; at < value.size() && value[at] >= '0' && value[at] <= '9'; ++at) {
    // Checked before the multiplication: a value that passes is at most 922337203685477579, so ten
    // times it plus 9 still fits an int64.
    if (first > (INT64_MAX - 9) / 10) return -1;
    first = first * 10 + (value[at] - '0');
  }
  return at < value.size() && value[at] == '-' ? first : -1;
}

}  // namespace

// Hands each block the filter cut out of the first body bytes to the downloader.
class CHttpDownFile::BlockSink final : public INetFilter::Output {
 public:
  BlockSink(CHttpDownFile& owner, Report& report) : m_owner(owner), m_report(report) {}
  void Deliver(int, const char* data, int length) override {
    // One read can hold several blocks, and an earlier one may have failed or completed the file.
    // m_file is closed then, so the rest must not reach WriteBlock().
    if (m_owner.m_cancelled || m_owner.m_finished) return;
    m_owner.WriteBlock(data, static_cast<std::size_t>(length), m_report);
  }

 private:
  CHttpDownFile& m_owner;
  Report& m_report;
};

// A cipher makes this a download of a stored encrypted file for the object's whole life: the body
// is taken as framed blocks. Null means plain bytes.
CHttpDownFile::CHttpDownFile(IFTransCallBack* callback, std::unique_ptr<fileblocks::CFileCipher> cipher)
    : m_callback(callback), m_cipher(std::move(cipher)) {}

CHttpDownFile::~CHttpDownFile() {
  if (m_file) std::fclose(m_file);
}

void CHttpDownFile::SetMaxBytes(std::uint64_t maxBytes) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_maxBytes = maxBytes;
}

// False means that no link was opened and nothing is reported to the callback, so the caller has
// to handle it. The object must be owned by a shared_ptr, since the link is given
// shared_from_this(). The counters and the finished and cancelled flags are not reset here.
bool CHttpDownFile::HttpDownLoadFile(const std::string& url, const std::string& fileId,
                                     const std::string& partialPath, std::int64_t offset) {
  PALVO_LOG_DETAIL("CHttpDownFile::HttpDownLoadFile sURL = %s sFileID = %s sDownDir = %s", url.c_str(),
                   fileId.c_str(), partialPath.c_str());
  std::lock_guard<std::mutex> lock(m_mutex);
  m_url = url;
  m_fileId = fileId;
  m_partialPath = partialPath;
  m_offset = offset;
  m_hostHeader = HostHeader(url);
  SplitUrlHostPort(url, m_host, m_port);
  // The head is built once here, so that a URL it cannot carry fails now.
  if (m_host.empty() || m_port <= 0 || m_port > 65535 ||
      m_head.GetHttpHeader(m_url.c_str(), m_hostHeader.c_str(), m_offset) == nullptr) {
    PALVO_LOG_ERROR("CHttpDownFile: cannot request %s", url.c_str());
    return false;
  }
  OpenLink(shared_from_this(), m_host, m_port);
  return true;
}

// Continues at the partial file's present size: with 4096 bytes on disk the request starts at byte
// 4096. m_resumed keeps FileTransBegin from being reported a second time. The lock is released
// before HttpDownLoadFile(), which takes the same mutex.
bool CHttpDownFile::Resume(const std::string& url, const std::string& fileId,
                           const std::string& partialPath) {
  std::int64_t offset = GetFileSize64(partialPath);
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_resumed = true;
    if (offset < 0) {
      PALVO_LOG_ERROR("CHttpDownFile::Resume %s: the partial file %s is gone", fileId.c_str(),
                      partialPath.c_str());
      return false;
    }
    // A stored encrypted file holds frames, the partial file plain bytes:
    // no Range offset of the one matches the other, so it starts again.
    if (m_cipher) offset = 0;
  }
  return HttpDownLoadFile(url, fileId, partialPath, offset);
}

// Reports nothing and leaves the partial file on disk, so Resume() can find it. A report already
// gathered by an I/O event may still reach the callback after this returns.
void CHttpDownFile::cancel() {
  std::lock_guard<std::mutex> lock(m_mutex);
  PALVO_LOG_DETAIL("CHttpDownFile::cancel() %s", m_fileId.c_str());
  m_cancelled = true;
  CloseLocked();
}

bool CHttpDownFile::Cancelled() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_cancelled;
}

bool CHttpDownFile::Finished() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_finished;
}

// True when bytes were counted since the last call, which it also records. With 8192 bytes at two
// calls in a row, the second returns false.
bool CHttpDownFile::TakeProgress() {
  std::lock_guard<std::mutex> lock(m_mutex);
  const bool moved = m_written != m_lastSeen;
  m_lastSeen = m_written;
  return moved;
}

// m_mutex held. Clearing m_file makes a second call harmless, and callers test it to learn whether
// the download is still open.
void CHttpDownFile::CloseLocked() {
  if (m_file) {
    std::fclose(m_file);
    m_file = nullptr;
  }
  CloseLink();
}

int CHttpDownFile::OnIOEvent(IOHandle* handle, int event, const char* data, int length) {
  Report report;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // An event of a handle other than the current link must not touch this download's state.
    if (handle != m_handle) return 0;
    switch (event) {
      case IO_EVENT_CLIENT_OPEN_OK:
        PALVO_LOG_DETAIL("CHttpDownloadModule::OnIOEvent(IO_EVENT_CLIENT_OPEN_OK) fileid=%s ioHandle=%p",
                         m_fileId.c_str(), static_cast<void*>(handle));
        OnOpened(report);
        break;
      case IO_EVENT_READ_OK:
        if (!m_cancelled && !m_finished) OnData(data, static_cast<std::size_t>(length), report);
        break;
      case IO_EVENT_CLOSED:
        PALVO_LOG_DETAIL("CHttpDownloadModule::OnIOEvent(IO_EVENT_CLOSED) fileid=%s", m_fileId.c_str());
        // An open file without a known length means that the body ends with the connection, so
        // this close may be a success. OnClosed() decides.
        if (m_file && !m_lengthKnown && !m_finished && !m_cancelled) {
          OnClosed(report);
          break;
        }
        // After a proxy's 401 or 407 the progress check reports the download.
        report.disconnected = !m_finished && !m_cancelled && !m_authRefused;
        CloseLocked();
        // Whatever arrived before a lost link is dropped, so a later start begins from nothing.
        if (report.disconnected) DeleteFileUtf8(m_partialPath);
        break;
      case IO_EVENT_OPEN_FAILED:
        PALVO_LOG_DETAIL("CHttpDownloadModule::OnIOEvent(IO_EVENT_OPEN_FAILED) fileid=%s", m_fileId.c_str());
        // Not through Fail(), which would delete the partial file: one from an earlier run stays
        // for another Resume(). Setting m_cancelled keeps a later close event from reporting a
        // lost connection as well.
        report.error = ferrix::kErrOpenFailed;
        m_cancelled = true;
        CloseLocked();
        break;
      default:
        break;
    }
  }
  // Outside the lock, because the callback may call back into this object or take the module's own
  // locks.
  Deliver(report);
  return 0;
}

// Through a proxy the GET has to wait: OnProxyAnswer() sends it once the tunnel stands.
void CHttpDownFile::OnOpened(Report& report) {
  m_handle->SetRawMode();
  if (ViaProxy()) {
    SendConnect(m_host, m_port);
  } else {
    SendGet(report);
  }
}

void CHttpDownFile::SendGet(Report&) {
  const char* head = m_head.GetHttpHeader(m_url.c_str(), m_hostHeader.c_str(), m_offset);
  if (head) m_handle->Send(head, static_cast<int>(std::strlen(head)), 0);
}

// The stage is read from the state: no tunnel yet, no file yet (the server's head is incomplete),
// then the body. The tunnel is tested first because m_file is null in that stage too. With a
// cipher, the attached filter makes each read one whole block.
void CHttpDownFile::OnData(const char* data, std::size_t length, Report& report) {
  if (ViaProxy() && !m_tunnelUp) {
    OnProxyAnswer(data, length, report);
  } else if (!m_file) {
    OnAnswer(data, length, report);
  } else if (m_cipher) {
    WriteBlock(data, length, report);
  } else {
    WritePlain(data, length, report);
  }
}

// The proxy's head may come in pieces, which m_answer collects until it is complete. A 401 or 407
// is not failed here: the flag makes further reads ignored and the close silent.
void CHttpDownFile::OnProxyAnswer(const char* data, std::size_t length, Report& report) {
  if (m_authRefused) return;
  palvo::util::ProxyAnswer answer;
  if (!palvo::util::TakeProxyAnswer(m_answer, std::string_view(data, length), answer)) return;
  PALVO_LOG_DETAIL("CHttpDownFile::dealProxyRespond--%s", answer.head.c_str());
  if (answer.status == 200) {
    m_tunnelUp = true;
    SendGet(report);
    // What follows the proxy's head is the server's.
    if (!answer.rest.empty()) OnAnswer(answer.rest.data(), answer.rest.size(), report);
  } else if (answer.status == 401 || answer.status == 407) {
    m_authRefused = true;
  } else {
    PALVO_LOG_ERROR("CHttpDownFile %s: the HTTP proxy refused the tunnel with %d", m_fileId.c_str(),
                    answer.status);
    Fail(ferrix::kErrBadStatus, report);
  }
}

// Collects the server's head across reads, then settles where writing starts, how much is expected
// and how the body is read. Every refusal goes through Fail(), so nothing may be written after
// one.
void CHttpDownFile::OnAnswer(const char* data, std::size_t length, Report& report) {
  m_answer.append(data, length);
  const char* body = nullptr;
  std::uint64_t bodyLength = 0;
  std::uint64_t contentLength = 0;
  const int status =
      m_head.HasDownloadInfo(m_answer.data(), m_answer.size(), body, bodyLength, contentLength);
  if (status == 0) return;
  // Appending is right only if the server starts exactly at the offset asked for. With 4096 bytes
  // on disk, "bytes 4096-9999/10000" is taken; a 206 from byte 0, or without a readable range, is
  // refused.
  const bool resumedAtOffset = status == 206 && RangeStart(m_head.Headers()) == m_offset;
  if (status != 200 && !resumedAtOffset) {
    PALVO_LOG_ERROR(
        "CFileDownloadTrans::OnIOEvent(IO_EVENT_READ_OK), Error on got download information, "
        "response=%d",
        status);
    Fail(ferrix::kErrBadStatus, report);
    return;
  }
  // A 200 is the whole file whatever was asked: it replaces the partial one.
  if (status == 200) m_offset = 0;
  // Keeps a missing header apart from "Content-Length: 0". For a 206 the length covers just the
  // part sent: 5904 for a file of 10000 continued at 4096.
  m_lengthKnown = m_head.Headers().count("Content-Length") != 0;
  m_contentLength = contentLength;
  if (!m_lengthKnown && m_cipher) {
    PALVO_LOG_ERROR("CHttpDownFile %s: a stored encrypted file without a Content-Length", m_fileId.c_str());
    Fail(ferrix::kErrBadStatus, report);
    return;
  }
  if (m_lengthKnown && !Fits(contentLength)) {
    Fail(ferrix::kErrCreateFailed, report);
    return;
  }
  // Copied because body points into m_answer, which is cleared next.
  const std::string first(body, static_cast<std::size_t>(bodyLength));
  m_answer.clear();
  m_answer.shrink_to_fit();
  OpenFile(status, report);
  if (!m_file) return;
  if (m_cipher) {
    std::unique_ptr<INetFilter> filter(CreateGatlow(kGatlowFileBlocks));
    if (!filter) {
      Fail(ferrix::kErrWriteFailed, report);
      return;
    }
    BlockSink sink(*this, report);
    // The body bytes that came with the head are fed by hand, and the same filter is attached
    // afterwards, so a frame cut off here goes on with the next read.
    if (!first.empty())
      filter->OnReceive(IO_EVENT_READ_OK, first.data(), static_cast<int>(first.size()), sink);
    // Every later read goes through the filter: one event per block.
    if (m_handle && !m_finished) m_handle->Attach(this, filter.release());
  } else {
    WritePlain(first.data(), first.size(), report);
  }
  // An empty body brings no data that would complete it, so the finish is triggered here.
  if (m_file && m_lengthKnown && m_contentLength == 0) Written(0, report);
}

bool CHttpDownFile::Fits(std::uint64_t contentLength) {
  const auto offset = static_cast<std::uint64_t>(m_offset);
  // Compared by subtraction so that a huge length cannot wrap around. With a maximum of 100, a
  // length of 70 from offset 40 is refused, as 40 exceeds 30.
  if (contentLength > m_maxBytes || offset > m_maxBytes - contentLength) {
    PALVO_LOG_ERROR("CHttpDownFile %s: %llu bytes from %llu on pass the maximum of %llu bytes",
                    m_fileId.c_str(), static_cast<unsigned long long>(contentLength),
                    static_cast<unsigned long long>(offset), static_cast<unsigned long long>(m_maxBytes));
    return false;
  }
  const std::size_t slash = m_partialPath.rfind('/');
  // The slash is kept, so that a file directly under the root gives "/" and not an empty name.
  const std::string folder = slash == std::string::npos ? "." : m_partialPath.substr(0, slash + 1);
  struct statvfs space {};
  // A folder that cannot be asked is left to the open and the writes to judge.
  if (::statvfs(folder.c_str(), &space) != 0) return true;
  std::uint64_t free = static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize;
  // Written from byte 0, the partial file's present bytes come free.
  if (offset == 0)
    free += static_cast<std::uint64_t>(std::max<std::int64_t>(GetFileSize64(m_partialPath), 0));
  if (contentLength <= free) return true;
  PALVO_LOG_ERROR("CHttpDownFile %s: %llu bytes do not fit the %llu bytes free in %s", m_fileId.c_str(),
                  static_cast<unsigned long long>(contentLength), static_cast<unsigned long long>(free),
                  folder.c_str());
  return false;
}

// Checks bytes before they are written, all or none: at 900 of 1000, 100 more pass and 101 fail
// the download. m_written never passes m_contentLength, so the subtraction cannot wrap. After
// false the file is closed and the caller must return at once.
bool CHttpDownFile::Admits(std::uint64_t counted, Report& report) {
  if (m_lengthKnown) {
    if (counted <= m_contentLength - m_written) return true;
    PALVO_LOG_ERROR("m_WriteSize >m_FileSize fileid=%s", m_fileId.c_str());
  } else {
    const std::uint64_t whole = static_cast<std::uint64_t>(m_offset) + m_written;
    if (whole <= m_maxBytes && counted <= m_maxBytes - whole) return true;
    PALVO_LOG_ERROR("CHttpDownFile %s: a body without a length passes the maximum of %llu bytes",
                    m_fileId.c_str(), static_cast<unsigned long long>(m_maxBytes));
  }
  Fail(ferrix::kErrTooMuchData, report);
  return false;
}

void CHttpDownFile::OnClosed(Report& report) {
  // Without a length the end of the connection is the end of the body.
  if (m_written == 0) {
    PALVO_LOG_ERROR("CHttpDownFile %s: the connection ended before any byte of the body", m_fileId.c_str());
    report.disconnected = true;
    CloseLocked();
    DeleteFileUtf8(m_partialPath);
    return;
  }
  // Buffered bytes may fail to reach the disk only now, which must be known before the file is
  // reported complete.
  if (std::fflush(m_file) != 0) {
    Fail(ferrix::kErrWriteFailed, report);
    return;
  }
  m_finished = true;
  report.finished = true;
  report.size = m_offset + static_cast<std::int64_t>(m_written);
  CloseLocked();
}

void CHttpDownFile::OpenFile(int, Report& report) {
  // "ab" keeps the bytes before the offset; "wb" empties a partial file that a whole answer
  // replaces.
  m_file = std::fopen(m_partialPath.c_str(), m_offset > 0 ? "ab" : "wb");
  if (!m_file) {
    const int error = errno;
    PALVO_LOG_ERROR("m_pFile == NULL filename = %s errorcode=%d erromsg=%s", m_partialPath.c_str(), error,
                    std::strerror(error));
    Fail(ferrix::kErrCreateFailed, report);
    return;
  }
  if (!m_resumed) {
    report.begin = true;
    report.beginSize = static_cast<std::int64_t>(m_contentLength);
  }
}

void CHttpDownFile::WritePlain(const char* data, std::size_t length, Report& report) {
  if (length == 0 || !Admits(length, report)) return;
  if (std::fwrite(data, 1, length, m_file) != length) {
    PALVO_LOG_ERROR("nBytesWritten == nRemainSize failed fileid=%s errno=%d", m_fileId.c_str(), errno);
    Fail(ferrix::kErrWriteFailed, report);
    return;
  }
  Written(length, report);
}

void CHttpDownFile::WriteBlock(const char* data, std::size_t length, Report& report) {
  // The filter hands on an empty block for a frame it refused.
  if (length == 0 || length % fileblocks::kCipherBlock != 0 || length > fileblocks::kMaxCipherText) {
    PALVO_LOG_ERROR("CHttpDownFile %s: a stored block frame is malformed", m_fileId.c_str());
    Fail(ferrix::kErrWriteFailed, report);
    return;
  }
  // Content-Length counts the stored frames, so the header is added to the encrypted length.
  // Counting the decrypted bytes instead would never add up to the announced length.
  const std::uint64_t counted = length + fileblocks::kFrameHeaderSize;
  if (!Admits(counted, report)) return;
  if (!m_cipher->Decrypt(data, length, m_plain)) {
    PALVO_LOG_ERROR("CHttpDownFile %s: a stored block does not decrypt", m_fileId.c_str());
    Fail(ferrix::kErrWriteFailed, report);
    return;
  }
  if (std::fwrite(m_plain.data(), 1, m_plain.size(), m_file) != m_plain.size()) {
    PALVO_LOG_ERROR("nBytesWritten == nRemainSize failed fileid=%s errno=%d", m_fileId.c_str(), errno);
    Fail(ferrix::kErrWriteFailed, report);
    return;
  }
  Written(counted, report);
}

// Adds up the body and finishes once the announced length is reached. Sizes reported include the
// offset: 5904 bytes from 4096 on end at 10000. Several blocks in one event leave a single
// progress report with the last size.
void CHttpDownFile::Written(std::uint64_t counted, Report& report) {
  m_written += counted;
  report.progress = true;
  report.size = m_offset + static_cast<std::int64_t>(m_written);
  if (!m_lengthKnown || m_written < m_contentLength) return;
  if (std::fflush(m_file) != 0) {
    Fail(ferrix::kErrWriteFailed, report);
    return;
  }
  m_finished = true;
  report.finished = true;
  CloseLocked();
}

// m_mutex held. m_cancelled makes later reads ignored and the close event silent, so the error is
// reported once. m_file is null afterwards.
void CHttpDownFile::Fail(int code, Report& report) {
  report.error = code;
  m_cancelled = true;
  CloseLocked();
  // Before the report: the module may start the file again once it is told.
  DeleteFileUtf8(m_partialPath);
}

// Called without m_mutex. Begin goes first, even when the same event failed; an error then
// replaces progress and finish, which may have been set before it.
void CHttpDownFile::Deliver(const Report& report) {
  if (report.begin) m_callback->FileTransBegin("", m_fileId, report.beginSize, kTransRecv);
  if (report.error) {
    m_callback->FileTransError(m_fileId, "", report.error, kTransRecv, false);
    return;
  }
  if (report.progress) m_callback->FileTransProgress("", m_fileId, report.size, kTransRecv);
  if (report.finished)
    m_callback->FileTransFinished("", m_fileId, m_partialPath, report.size, kTransRecv, "", 0, nullptr);
  if (report.disconnected) m_callback->FileTransDisConnected(m_fileId, "");
}
