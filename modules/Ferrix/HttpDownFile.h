#pragma once

// One HTTP download: a GET with "Range: bytes=<offset>-" on one plain TCP
// connection (raw mode for its whole life), to the URL's server or through
// an HTTP proxy's CONNECT tunnel, written into a partial file.
//
//   - 200 or 206 opens the partial file: for appending when a 206 continues
//     at the offset, else truncated (a 200 to a Range request starts the
//     file again from byte 0). FileTransBegin unless resumed, then
//     FileTransProgress with the file's whole size so far after each write,
//     FileTransFinished (the partial path, the whole size) once the
//     announced length has arrived.
//   - An encrypted file is re-cut into its frames by the network filter's
//     block mode; each frame counts its ciphertext plus 8 towards the
//     Content-Length and is written decrypted.
//   - An answer without a Content-Length is read to the end of the
//     connection and finishes with the bytes that arrived (its begin
//     announces 0); one that ends without any is a lost connection. An
//     encrypted file must announce its length: a frame cut by the end of
//     the connection could not be told from a whole one.
//   - Bounds, checked before the partial file is opened: the whole file
//     (offset and Content-Length) must not exceed the maximum
//     (SetMaxBytes), nor the Content-Length the free space of the partial
//     file's folder; a body without a length stops at the maximum.
//   - Failures, each reported once: 301 (no connection), 400 (partial file
//     not opened, or an announced length over a bound), 404 (a proxy
//     refusal other than 401/407, an answer that is neither 200 nor 206, a
//     206 that does not start at the offset, or a head that cannot be used),
//     405 (a write, a frame or its decryption failed), 408 (more bytes than
//     announced, or than the maximum); after each the downloader closes the
//     connection itself and removes the partial file. A connection that ends
//     early reports FileTransDisConnected and removes the partial file too:
//     the module forgets a download whose connection is lost, so nothing
//     could resume or remove it later. A proxy answer 401 or 407 reports
//     nothing: the module's progress check ends the download.
//
// The CONNECT request is logged with its credentials masked.
//
// Talks only to IFTransCallBack, Haulix and the cipher of FileBlocks (and
// the network layers), so that other modules can reuse it.
//
// Lifetime: shared. The object keeps itself alive while its connection is
// open and lets go when the connection has ended or was closed (Cancel).
// Threads: any thread starts and cancels; events on the network library's
// I/O threads. m_mutex guards the members; callbacks run without it, so the
// module may take its download lock in them (which it takes before m_mutex).

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "FTransCallBack.h"
#include "FileBlocks.h"
#include "HttpDownloadFile.h"
#include "HttpLink.h"

class CHttpDownFile : public CHttpLink, public std::enable_shared_from_this<CHttpDownFile> {
 public:
  // cipher: for an encrypted file, prepared; null for a plain one.
  CHttpDownFile(IFTransCallBack* callback, std::unique_ptr<fileblocks::CFileCipher> cipher);
  ~CHttpDownFile() override;
  CHttpDownFile(const CHttpDownFile&) = delete;
  CHttpDownFile& operator=(const CHttpDownFile&) = delete;

  // A file of more bytes than this is not downloaded unless told otherwise.
  // Downloads are stored files (offline and group files, pictures, voice):
  // far below it; a server announcing more is broken or hostile.
  static constexpr std::uint64_t kDefaultMaxBytes = 64ULL << 30;

  // Before the start: the largest whole file accepted.
  void SetMaxBytes(std::uint64_t maxBytes);

  // Connects and asks for the bytes from offset on. False (and nothing
  // reported) when the URL gives no host and port to connect to.
  bool HttpDownLoadFile(const std::string& url, const std::string& fileId, const std::string& partialPath,
                        std::int64_t offset);
  // Continues a paused download from the partial file's size, without a
  // begin report. False when the partial file is gone (nothing connects).
  bool Resume(const std::string& url, const std::string& fileId, const std::string& partialPath);
  // Closes the file and the connection; nothing more is reported.
  void cancel();

  bool Cancelled();
  // The whole file is written (its end is reported or on its way).
  bool Finished();
  // Whether bytes were written since the last call.
  bool TakeProgress();

  int OnIOEvent(IOHandle* handle, int event, const char* data, int length) override;

 private:
  // What an event leaves to report once m_mutex is released.
  struct Report {
    int error = 0;
    bool begin = false;
    bool progress = false;
    bool finished = false;
    bool disconnected = false;
    std::int64_t size = 0;       // the whole size so far
    std::int64_t beginSize = 0;  // the announced size
  };
  class BlockSink;

  // m_mutex held.
  void OnOpened(Report& report);
  void OnData(const char* data, std::size_t length, Report& report);
  void OnProxyAnswer(const char* data, std::size_t length, Report& report);
  void OnAnswer(const char* data, std::size_t length, Report& report);
  // Whether the announced length fits the maximum and the free space.
  bool Fits(std::uint64_t contentLength);
  // Whether counted more bytes may be written; else fails (408).
  bool Admits(std::uint64_t counted, Report& report);
  void OpenFile(int status, Report& report);
  // The connection ended while the file was open.
  void OnClosed(Report& report);
  void WritePlain(const char* data, std::size_t length, Report& report);
  void WriteBlock(const char* data, std::size_t length, Report& report);
  void Written(std::uint64_t counted, Report& report);
  void SendGet(Report& report);
  void Fail(int code, Report& report);
  void CloseLocked();
  void Deliver(const Report& report);

  IFTransCallBack* const m_callback;
  std::mutex m_mutex;
  std::string m_url;
  std::string m_hostHeader;  // host[:port] as the URL writes it
  std::string m_host;
  int m_port = 0;
  std::string m_fileId;
  std::string m_partialPath;
  bool m_tunnelUp = false;
  bool m_authRefused = false;  // the proxy answered 401 or 407
  std::int64_t m_offset = 0;
  std::uint64_t m_maxBytes = kDefaultMaxBytes;
  std::uint64_t m_contentLength = 0;
  bool m_lengthKnown = false;    // the answer has a Content-Length
  std::uint64_t m_written = 0;   // counted towards the content length
  std::uint64_t m_lastSeen = 0;  // m_written at the last progress check
  bool m_cancelled = false;
  bool m_finished = false;
  bool m_resumed = false;
  std::string m_answer;  // the proxy's or the server's head while incomplete
  CHttpDownloadFile m_head;
  std::unique_ptr<fileblocks::CFileCipher> m_cipher;
  std::FILE* m_file = nullptr;
  std::string m_plain;  // decryption buffer
};
