#pragma once

// One HTTP multipart upload (message 151): a POST of one local file to an
// upload service, on one plain TCP connection in raw mode, directly or
// through an HTTP proxy's CONNECT tunnel. The head, the file part's head and
// the closing part come from Haulix; the file follows in 64 KiB pieces, each
// sent once the previous one is written, so memory stays bounded whatever
// the file's size.
//
// The part's file name is the file id plus the extension of the local
// file's name. The service's answer is read once its head is complete; a 200
// whose body names the stored file ("Stored in: <name>\r\n") finishes with
// the URL <folder of the upload URL>/<name>. Failures, each reported once
// with trans type 1: 301 no connection, 404 a proxy refusal (401 and 407
// included), 406 the local file did not open or changed size, 403 any other
// answer (a 200 without a stored name too), 409 the connection closed before
// an answer.
//
// Lifetime: shared; the object keeps itself alive while its connection is
// open. Threads: started on worker 1 of the module's pool; events on the
// network library's I/O threads; Cancel from any thread. m_mutex guards the
// members; callbacks run without it.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "FTransCallBack.h"
#include "HttpDownFile.h"
#include "HttpUploadFile.h"

class CHttpUploadFileWrapper : public CHttpLink, public std::enable_shared_from_this<CHttpUploadFileWrapper> {
 public:
  // The file goes in pieces of this many bytes.
  static constexpr std::size_t kPieceSize = 64 * 1024;
  // A service's answer is a short text; a longer one is not waited for.
  static constexpr std::size_t kMaxAnswer = 64 * 1024;

  explicit CHttpUploadFileWrapper(IFTransCallBack* callback);
  ~CHttpUploadFileWrapper() override;
  CHttpUploadFileWrapper(const CHttpUploadFileWrapper&) = delete;
  CHttpUploadFileWrapper& operator=(const CHttpUploadFileWrapper&) = delete;

  // After SetProxy, if any.
  void Start(const std::string& fileId, const std::string& url, const std::string& localPath);
  // Closes the file and the connection; nothing more is reported.
  void Cancel();

  int OnIOEvent(IOHandle* handle, int event, const char* data, int length) override;

 private:
  struct Report {
    int error = 0;
    bool finished = false;
  };

  // m_mutex held.
  void SendUpload(Report& report);
  void SendNextPiece(Report& report);
  void OnAnswer(const char* data, std::size_t length, Report& report);
  void Fail(int code, Report& report);
  void CloseLocked();
  void Deliver(const Report& report);

  IFTransCallBack* const m_callback;
  std::mutex m_mutex;
  bool m_tunnelUp = false;
  bool m_done = false;  // reported, or cancelled
  CHttpUploadFile m_builder;
  std::string m_fileId;
  std::string m_url;
  std::string m_name;  // the local file's name
  std::string m_host;
  int m_port = 0;
  std::uint64_t m_size = 0;
  std::uint64_t m_sent = 0;  // file bytes handed to the connection
  std::string m_request;     // head and the file part's head
  std::FILE* m_file = nullptr;
  std::vector<char> m_piece;
  std::string m_answer;
  std::string m_storedUrl;
};
