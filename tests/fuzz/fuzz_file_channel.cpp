// Fuzz target for what a file channel reads from its peer: the channel
// message and the kind it dispatches on, and the frame of an encrypted
// block inside a SEND.
//
// Besides "no crash, no leak", it checks that every action matches the
// message's kind (a BEGIN only with a file id), and that a frame the reader
// takes is one the writer gives back byte for byte.

#include <cstdint>
#include <string>
#include <string_view>

#include "FileBlocks.h"
#include "FileChannelMessage.h"
#include "FuzzCheck.h"

namespace {

using palvo::fuzz::Check;

void CheckFrame(std::string_view bytes) {
  const auto body = fileblocks::ReadFrame(bytes);
  if (!body) return;
  Check(body->size() % fileblocks::kCipherBlock == 0 && !body->empty(), "frame length");
  // The reserved bytes are not read; everything else is written back as it was.
  const std::string written = fileblocks::WriteFrame(*body);
  Check(written.size() == bytes.size() && written.compare(0, 2, bytes.substr(0, 2)) == 0 &&
            written.compare(4, std::string::npos, bytes.substr(4)) == 0,
        "written frame differs from the one read");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const ferrix::ReadMessage read = ferrix::ReadChannelMessage(bytes);
  const MFileTransMessage& m = read.message;
  switch (read.action) {
    case ferrix::ChannelAction::kBegin:
      Check(m.efiledatatype() == FILEDATATYPE_BEGIN && !m.mfiledescmsg().sfileid().empty(), "begin");
      break;
    case ferrix::ChannelAction::kData:
      Check(m.efiledatatype() == FILEDATATYPE_SEND, "data");
      CheckFrame(m.sdata());
      break;
    case ferrix::ChannelAction::kNextBlock:
      Check(m.efiledatatype() == FILEDATATYPE_RECVOK, "next block");
      break;
    case ferrix::ChannelAction::kFinished:
      Check(m.efiledatatype() == FILEDATATYPE_SERVERRECVFINISH, "finished");
      break;
    case ferrix::ChannelAction::kHeartBeat:
      Check(m.efiledatatype() == FILEDATATYPE_HEARTBEAT, "heartbeat");
      break;
    case ferrix::ChannelAction::kIgnore:
      break;
  }
  // The same bytes as a stored encrypted block.
  CheckFrame(bytes);
  return 0;
}
