#pragma once

// What every transfer object of the file-transfer module reports to, and
// asks of, the module object; the update module's controller takes the
// reports of its HTTP downloads through it too.
//
// Trans types: 1 sending or uploading, 2 receiving or downloading, 0 a
// failure not tied to a direction (lost connection, lost signalling).
// Transfer objects call these with none of their own locks held.

#include <cstdint>
#include <memory>
#include <string>

namespace fileblocks {
class CFileCipher;
}

namespace ferrix {

// Error codes of FileTransError, carried by event 21108.
enum FileTransErrorCode : int {
  kErrOpenFailed = 301,      // a connection failed to open (the fourth time)
  kErrCreateFailed = 400,    // the partial file was not created, or no save path / key
  kErrRefused = 403,         // the upload service did not store the file
  kErrBadStatus = 404,       // the HTTP proxy refused the tunnel, or the server's answer is unusable
  kErrWriteFailed = 405,     // received data was not written (or did not decrypt)
  kErrSendOpenFailed = 406,  // the file to send did not open (or no key to encrypt it)
  kErrTooMuchData = 408,     // more bytes arrived than announced
  kErrLost = 409,            // connection, signalling or heartbeat lost; no answer to a block
  kErrNoProgress = 410,      // a download made no progress for three checks in a row
  kErrBadGateway = 414,      // a gateway download URL that cannot be rewritten
  kErrEmptyFile = 415,       // the file to send is empty
};

inline constexpr int kTransNone = 0;
inline constexpr int kTransSend = 1;
inline constexpr int kTransRecv = 2;

}  // namespace ferrix

class IFTransCallBack {
 public:
  virtual ~IFTransCallBack() = default;

  virtual void FileTransBegin(const std::string& mediaId, const std::string& fileId, std::int64_t size,
                              int transType) = 0;
  virtual void FileTransProgress(const std::string& mediaId, const std::string& fileId, std::int64_t done,
                                 int transType) = 0;
  virtual void FileTransFinished(const std::string& mediaId, const std::string& fileId,
                                 const std::string& path, std::int64_t size, int transType,
                                 const std::string& url, int fileType, void* cookie) = 0;
  virtual void FileTransError(const std::string& fileId, const std::string& mediaId, int code, int transType,
                              bool lockHeld) = 0;
  virtual void FileTransDisConnected(const std::string& fileId, const std::string& mediaId) = 0;
  virtual std::string GetSavePath(const std::string& fileId) = 0;
  virtual void OnFileHeartBeat(const std::string& fileId) = 0;
  // A cipher prepared with the configured key and IV; null without a valid pair.
  virtual std::unique_ptr<fileblocks::CFileCipher> CreateCipher() = 0;
};
