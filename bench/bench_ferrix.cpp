// File transfer figures:
//  - block encryption of CFileCipher into the frames a channel sends, beside
//    OpenSSL's EVP AES-256-CBC in this process on the same blocks (the
//    library the cipher runs on: the goal is to lose at most a tenth to the
//    frame around it); both sides' ciphertexts must be the same, and one
//    frame must decrypt to its block;
//  - whole files between two file-transfer modules peer-to-peer on
//    loopback, plain and encrypted, as absolute rates against a goal of
//    100 MB/s (no other program speaks this protocol); each received file
//    is compared with the one sent;
//  - an HTTP download from nginx, paused once halfway and resumed, beside
//    curl fetching the same file in the same run: the goal is at least 0.8
//    of curl's rate (a pause and a second request are the module's extra);
//    both copies are compared with the served file.
// The relay is not measured: the loopback stand-in is never in a measured
// path.

#include <openssl/evp.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "FerrixTestSupport.h"
#include "FileBlocks.h"
#include "Nginx.h"
#include "PairedBench.h"

namespace {

using namespace ferrix::test;

constexpr std::size_t kMiB = 1048576;

constexpr double kCipherGoal = 0.9;
constexpr double kFileGoalMBps = 100;
constexpr double kDownloadGoal = 0.8;
constexpr double kMB = 1e6;

// Blocks of 1 MiB into frames, MiB per second; negative when a frame is
// wrong (checked once the time is taken: the last frame decrypts to its
// block).
double CipherBlocks(std::size_t mib, const std::string& block, std::string& frame) {
  const std::string key = *fileblocks::ParseHexBytes(kKeyHex, fileblocks::kKeySize);
  const std::string iv = *fileblocks::ParseHexBytes(kIVHex, fileblocks::kIVSize);
  fileblocks::CFileCipher cipher;
  if (!cipher.Prepare(key.data(), key.size(), iv.data(), iv.size())) return -1;
  bool failed = false;
  const double seconds = palvo::bench::Seconds([&] {
    for (std::size_t done = 0; done < mib; ++done) {
      failed = failed || !fileblocks::EncryptToFrame(cipher, block.data(), block.size(), frame);
      palvo::bench::KeepValue(frame.data());
    }
  });
  std::string plain;
  const std::optional<std::string_view> ciphertext = fileblocks::ReadFrame(frame);
  if (failed || !ciphertext || !cipher.Decrypt(ciphertext->data(), ciphertext->size(), plain) ||
      plain != block)
    return -1;
  return static_cast<double>(mib) / seconds;
}

// The same blocks through OpenSSL's EVP interface, each one message with its
// own initialisation, as the cipher does; MiB per second.
double EvpBlocks(std::size_t mib, const std::string& block, std::string& out) {
  const std::string key = *fileblocks::ParseHexBytes(kKeyHex, fileblocks::kKeySize);
  const std::string iv = *fileblocks::ParseHexBytes(kIVHex, fileblocks::kIVSize);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  out.resize(fileblocks::CipherTextSize(block.size()));
  bool failed = ctx == nullptr;
  const double seconds = palvo::bench::Seconds([&] {
    for (std::size_t done = 0; done < mib && !failed; ++done) {
      int written = 0;
      int last = 0;
      auto* buffer = reinterpret_cast<unsigned char*>(out.data());
      failed = EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr,
                                  reinterpret_cast<const unsigned char*>(key.data()),
                                  reinterpret_cast<const unsigned char*>(iv.data())) != 1 ||
               EVP_EncryptUpdate(ctx, buffer, &written, reinterpret_cast<const unsigned char*>(block.data()),
                                 static_cast<int>(block.size())) != 1 ||
               EVP_EncryptFinal_ex(ctx, buffer + written, &last) != 1;
      palvo::bench::KeepValue(out.data());
    }
  });
  EVP_CIPHER_CTX_free(ctx);
  return failed ? -1 : static_cast<double>(mib) / seconds;
}

// Two file-transfer modules on loopback sending files of one size.
class PeerToPeer {
 public:
  explicit PeerToPeer(std::size_t mib)
      : m_content([&] {
          std::string content;
          for (std::size_t done = 0; done < mib; ++done)
            content += Pattern(kMiB, static_cast<unsigned>(done + 1));
          return content;
        }()) {
    WriteFile(m_dir / "source.bin", m_content);
    m_ready = m_alice.ListenOnFreePort() != 0 && m_bob.ListenOnFreePort() != 0;
    m_unusedRelay = standin::FreeLoopbackPort();
  }

  // One file from alice to bob: MB per second; negative when it did not
  // arrive whole.
  double Send(bool encrypted) {
    if (!m_ready) return -1;
    const std::string media = "bench-" + std::to_string(m_round);
    const std::string file = "file-" + std::to_string(m_round++);
    const std::string saved = m_dir / (file + ".in");
    bool arrived = false;
    const double seconds = palvo::bench::Seconds([&] {
      m_bob.Accept(media, file, saved);
      {
        // The receiver knows the channel before the sender dials it.
        IOListener* listener = nullptr;
        std::unique_ptr<CMutexProxy> hold(m_bob.ctrl.Net().LockListener(listener));
        m_bob.CreateChannel(media, PeerInfo(0, m_alice.ListenPort(), m_unusedRelay));
        m_bob.reports.WaitFor([&] {
          CBaseNetController::MediaProxyMap* map = nullptr;
          std::unique_ptr<CMutexProxy> lock(m_bob.ctrl.Net().LockMediaProxyMap(map));
          return m_bob.ctrl.Net().CountCandidates(media) == 1;
        });
        m_alice.CreateChannel(media, PeerInfo(1, m_bob.ListenPort(), m_unusedRelay));
        m_alice.SendFile(media, file, m_dir / "source.bin", encrypted);
        m_bob.reports.WaitEvent(file, hubrix::msg::kOnFileTransBegin);
      }
      arrived = m_bob.reports.WaitEvent(file, hubrix::msg::kEndTransFile);
    });
    const bool whole = arrived && ReadFile(saved) == m_content;
    std::remove(saved.c_str());
    m_alice.PostText(hubrix::msg::kCloseFileChannel, media);
    m_bob.PostText(hubrix::msg::kCloseFileChannel, media);
    return whole ? static_cast<double>(m_content.size()) / kMB / seconds : -1;
  }

 private:
  TempDir m_dir;
  const std::string m_content;
  Side m_alice;
  Side m_bob;
  bool m_ready = false;
  int m_unusedRelay = 0;
  int m_round = 0;
};

// nginx serving one file of mib MiB.
struct ServedFile {
  explicit ServedFile(std::size_t mib) {
    std::ofstream out(www / "file.bin", std::ios::binary);
    const std::string block = Pattern(kMiB);
    for (std::size_t i = 0; i < mib; ++i) out.write(block.data(), static_cast<std::streamsize>(block.size()));
    out.close();
    nginx = std::make_unique<standin::NginxProcess>(standin::NginxProcess::Options{www.Path(), "", ""});
    url = nginx->Url("/file.bin");
    size = mib * kMiB;
  }
  // Whether the copy holds exactly the served bytes.
  bool Same(const std::string& copy) const {
    const std::string block = Pattern(kMiB);
    const std::string bytes = ReadFile(copy);
    if (bytes.size() != size) return false;
    for (std::size_t at = 0; at < size; at += kMiB)
      if (bytes.compare(at, kMiB, block) != 0) return false;
    return true;
  }
  TempDir www;
  std::unique_ptr<standin::NginxProcess> nginx;
  std::string url;
  std::size_t size = 0;
};

constexpr auto kDownloadPatience = std::chrono::minutes(10);

// One download through the module, paused once halfway and resumed from the
// partial file (the second request asks for the rest): MB per second,
// negative when the copy is not the served file.
double DownloadPausedOnce(ServedFile& served, Side& side, TempDir& dir, int round) {
  if (!served.nginx->Ready()) return -1;
  const std::string id = "http-" + std::to_string(round);
  const std::string save = dir / id;
  bool ended = false;
  const double seconds = palvo::bench::Seconds([&] {
    ParamXml params;
    params.AddString(served.url).AddString(id).AddString(save).AddInt(1);
    side.bus.PostList(hubrix::msg::kFileTransDownloadFile, params, false, 0);
    side.reports.WaitFor(
        [&] {
          std::error_code error;
          const auto partial = fs::file_size(save + ".bk", error);
          return side.reports.Count(id, hubrix::msg::kOnFileTransEnd) > 0 ||
                 (!error && partial >= served.size / 2);
        },
        kDownloadPatience);
    if (side.reports.Count(id, hubrix::msg::kOnFileTransEnd) == 0) {
      side.PostText(hubrix::msg::kFileTransPauseDownloadFile, id);
      side.PostText(hubrix::msg::kFileTransResumeDownloadFile, id);
    }
    ended = side.reports.WaitEvent(id, hubrix::msg::kOnFileTransEnd, kDownloadPatience);
  });
  const bool same = ended && served.Same(save);
  std::remove(save.c_str());
  return same ? static_cast<double>(served.size) / kMB / seconds : -1;
}

// The same file fetched by curl (process start included).
double Curl(ServedFile& served, TempDir& dir) {
  const std::string copy = dir / "copy.bin";
  const std::string command = "curl -s -f -o " + copy + " " + served.url;
  int status = -1;
  const double seconds = palvo::bench::Seconds([&] { status = std::system(command.c_str()); });
  const bool same = status == 0 && served.Same(copy);
  std::remove(copy.c_str());
  return same ? static_cast<double>(served.size) / kMB / seconds : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const palvo::bench::Options options = palvo::bench::ParseOptions(argc, argv);
  palvo::bench::Table table(options);
  using palvo::bench::Goal;

  const auto blocks = static_cast<std::size_t>(palvo::bench::Count(options, 200, 2));
  const std::string block = Pattern(kMiB);
  std::string ours, theirs;
  table.Compare(
      "file blocks: AES-256-CBC into frames", "OpenSSL EVP, same process", "MiB/s",
      [&] {
        const double rate = CipherBlocks(blocks, block, ours);
        // The same ciphertext as EVP's, after the frame's header.
        return !theirs.empty() && ours.compare(fileblocks::kFrameHeaderSize, std::string::npos, theirs) != 0
                   ? -1
                   : rate;
      },
      [&] { return EvpBlocks(blocks, block, theirs); }, kCipherGoal);

  const auto fileMib = static_cast<std::size_t>(palvo::bench::Count(options, 100, 1));
  const long runs = palvo::bench::Count(options, 5, 1);
  PeerToPeer p2p(fileMib);
  for (const bool encrypted : {false, true}) {
    std::vector<double> rates;
    bool failed = false;
    for (long run = 0; run < runs && !failed; ++run) {
      const double rate = p2p.Send(encrypted);
      failed = rate < 0;
      rates.push_back(rate);
    }
    table.Figure(std::string("files peer to peer, ") + std::to_string(fileMib) + " MiB" +
                     (encrypted ? ", encrypted" : ""),
                 "MB/s", rates, Goal::AtLeast, kFileGoalMBps, failed);
  }

  ServedFile served(static_cast<std::size_t>(palvo::bench::Count(options, 1024, 1)));
  TempDir downloads;
  Side side;
  int round = 0;
  table.Compare(
      "HTTP download from nginx, paused once", "curl, the same file", "MB/s",
      [&] { return DownloadPausedOnce(served, side, downloads, round++); },
      [&] { return Curl(served, downloads); }, kDownloadGoal);
  return table.Finish("bench_ferrix");
}
