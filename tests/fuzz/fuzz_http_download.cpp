// Fuzz target for the answers the file module reads over HTTP
// (modules/Ferrix): a download's answer stream cut into reads at arbitrary
// points (Haulix's head reader, then for an encrypted file the network
// filter's block mode and the frame checks), and an upload's answer.
//
// The first byte picks the path: bit 0 an encrypted download, bit 1 a
// download that continues at offset 5, bit 2 an upload; the second sets how
// the rest is cut into reads. Besides "no crash, no leak", each transfer
// reports at most one end (finished, failed or disconnected) and a begin at
// most once; a finished plain download's file holds exactly its reported
// size; a finished upload's URL lies in the upload URL's folder.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FileBlocks.h"
#include "FuzzCheck.h"
#include "FuzzLog.h"
#include "HttpDownFile.h"
#include "HttpUploadFileWrapper.h"

namespace {

using palvo::fuzz::Check;

const unsigned char kKey[32] = {0x8f, 0x0e, 0x1d, 0x2c, 0x3b, 0x4a, 0x59, 0x68, 0x77, 0x66, 0x55,
                                0x44, 0x33, 0x22, 0x11, 0x00, 0xff, 0xee, 0xdd, 0xcc, 0xbb, 0xaa,
                                0x99, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x00};
const unsigned char kIV[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                               0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};

// A connection that goes nowhere: it records what the transfer does with it.
class FuzzHandle : public IOHandle {
 public:
  int Send(const void*, int, int flag) override {
    writes += flag != 0;
    return closed ? -1 : 0;
  }
  int Send(const void*, int) override { return 0; }
  std::string GetInfo(int) override { return {}; }
  int GetNetworkType() override { return ENETWORKTYPE_TCP; }
  void Close() override { closed = true; }
  void Close(std::function<void()> released) override {
    closed = true;
    if (released) released();
  }
  void Attach(IOEvent*, INetFilter* next) override { filter.reset(next); }
  bool CanSend() override { return true; }
  void SetParam(int) override {}
  void SetRawMode() override {}
  void StartFraming(const void*, int) override {}

  bool closed = false;
  int writes = 0;  // sends that asked for a write event
  std::unique_ptr<INetFilter> filter;
};

class Reports : public IFTransCallBack {
 public:
  void FileTransBegin(const std::string&, const std::string&, std::int64_t, int) override { ++begins; }
  void FileTransProgress(const std::string&, const std::string&, std::int64_t, int) override {}
  void FileTransFinished(const std::string&, const std::string&, const std::string&, std::int64_t reported,
                         int, const std::string& reportedUrl, int, void*) override {
    ++ends;
    finished = true;
    size = reported;
    url = reportedUrl;
  }
  void FileTransError(const std::string&, const std::string&, int, int, bool) override { ++ends; }
  void FileTransDisConnected(const std::string&, const std::string&) override { ++ends; }
  std::string GetSavePath(const std::string&) override { return {}; }
  void OnFileHeartBeat(const std::string&) override {}
  std::unique_ptr<fileblocks::CFileCipher> CreateCipher() override { return nullptr; }

  int begins = 0;
  int ends = 0;
  bool finished = false;
  std::int64_t size = 0;
  std::string url;
};

template <typename Transfer>
class Unplugged : public Transfer {
 public:
  using Transfer::Transfer;
  FuzzHandle handle;

 protected:
  IOHandle* OpenConnection(const std::string&, int) override { return &handle; }
};

// Hands a read to the transfer through the filter it installed, if any.
class ToTransfer final : public INetFilter::Output {
 public:
  ToTransfer(IOEvent& sink, FuzzHandle& handle) : m_sink(sink), m_handle(handle) {}
  void Deliver(int event, const char* data, int length) override {
    if (!m_handle.closed) m_sink.OnIOEvent(&m_handle, event, data, length);
  }

 private:
  IOEvent& m_sink;
  FuzzHandle& m_handle;
};

void Feed(IOEvent& sink, FuzzHandle& handle, const std::uint8_t* data, std::size_t size, std::uint8_t cut) {
  ToTransfer out(sink, handle);
  std::size_t at = 0;
  std::size_t step = 1 + cut % 61;
  while (at < size && !handle.closed) {
    const std::size_t n = std::min(step, size - at);
    const char* bytes = reinterpret_cast<const char*>(data + at);
    if (handle.filter) {
      handle.filter->OnReceive(IO_EVENT_READ_OK, bytes, static_cast<int>(n), out);
    } else {
      out.Deliver(IO_EVENT_READ_OK, bytes, static_cast<int>(n));
    }
    at += n;
    step = 1 + (step * 7 + cut) % 97;
  }
  if (!handle.closed) sink.OnIOEvent(&handle, IO_EVENT_CLOSED, "", 0);
}

std::string TempPath(const char* name) {
  return "/tmp/palvo-fuzz-http-" + std::to_string(::getpid()) + "-" + name;
}

void FuzzDownload(const std::uint8_t* data, std::size_t size, bool encrypted, bool resumed,
                  std::uint8_t cut) {
  const std::string partial = TempPath("download.bk");
  if (std::FILE* file = std::fopen(partial.c_str(), "wb")) {
    std::fwrite("12345", 1, 5, file);
    std::fclose(file);
  }
  std::unique_ptr<fileblocks::CFileCipher> cipher;
  if (encrypted) {
    cipher = std::make_unique<fileblocks::CFileCipher>();
    cipher->Prepare(kKey, sizeof kKey, kIV, sizeof kIV);
  }
  Reports reports;
  auto download = std::make_shared<Unplugged<CHttpDownFile>>(&reports, std::move(cipher));
  const bool started = resumed ? download->Resume("http://h:1/f", "id", partial)
                               : download->HttpDownLoadFile("http://h:1/f", "id", partial, 0);
  Check(started, "a valid URL did not start");
  download->OnIOEvent(&download->handle, IO_EVENT_CLIENT_OPEN_OK, "", 0);
  Feed(*download, download->handle, data, size, cut);
  Check(reports.ends <= 1, "a download reported more than one end");
  Check(reports.begins <= (resumed ? 0 : 1), "a download began more than once");
  if (reports.finished && !encrypted) {
    std::FILE* file = std::fopen(partial.c_str(), "rb");
    Check(file != nullptr, "a finished download has no file");
    std::fseek(file, 0, SEEK_END);
    Check(std::ftell(file) == reports.size, "a finished download's file differs from its reported size");
    std::fclose(file);
  }
  std::remove(partial.c_str());
}

void FuzzUpload(const std::uint8_t* data, std::size_t size, std::uint8_t cut) {
  const std::string local = TempPath("upload.txt");
  if (std::FILE* file = std::fopen(local.c_str(), "wb")) {
    std::fwrite("hello", 1, 5, file);
    std::fclose(file);
  }
  Reports reports;
  auto upload = std::make_shared<Unplugged<CHttpUploadFileWrapper>>(&reports);
  upload->Start("id", "http://h:1/dir/up", local);
  FuzzHandle& handle = upload->handle;
  upload->OnIOEvent(&handle, IO_EVENT_CLIENT_OPEN_OK, "", 0);
  // Each piece's write event brings the next; then the answer.
  for (int i = 0; i < 4 && !handle.closed && handle.writes > i; ++i)
    upload->OnIOEvent(&handle, IO_EVENT_WRITE_OK, "", 0);
  Feed(*upload, handle, data, size, cut);
  Check(reports.ends <= 1, "an upload reported more than one end");
  if (reports.finished) {
    Check(reports.url.rfind("http://h:1/dir/", 0) == 0, "an upload's URL outside the upload folder");
    Check(reports.url.find_first_of(" \r\n") == std::string::npos, "an upload's URL with blanks");
  }
  std::remove(local.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = palvo::fuzz::QuietLog();
  (void)quiet;
  if (size < 2) return 0;
  const std::uint8_t mode = data[0];
  if (mode & 4) {
    FuzzUpload(data + 2, size - 2, data[1]);
  } else {
    FuzzDownload(data + 2, size - 2, mode & 1, mode & 2, data[1]);
  }
  return 0;
}
