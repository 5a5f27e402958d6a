#pragma once

// A remote channel: received packets reassembled into frames, decoded, and
// drawn into its remote playout's surface. Its playout is one state machine
// (None -> Constructed -> Started -> None), changed only through SetPlayoutState,
// which refuses to leave the final state Deleted.
//
// Receive runs on the caller's thread, one call at a time per channel; the
// surface's frame-ready callback runs inside it, so a callback must not give
// the same channel another sample. Operations answer 0 or a LumoError; any
// thread.

#include <cstdint>
#include <mutex>

#include "Assembler.h"
#include "Decoder.h"
#include "Renderer.h"
#include "lumora/Lumora.h"
#include "lumora/LumoraTestHooks.h"
#include "vidsurface/CallGate.h"

namespace lumora {

class RemoteChannel {
 public:
  explicit RemoteChannel(int id);
  ~RemoteChannel();
  RemoteChannel(const RemoteChannel&) = delete;
  RemoteChannel& operator=(const RemoteChannel&) = delete;

  int Receive(IMediaSampleEx* sample, int ps);

  int ConstructPlayout(std::uint32_t format, bool renderType1);
  int DestructPlayout();
  int StartPlayout(LumoWindow window);
  int StopPlayout();
  int SetWindowRect(const LumoRect& rect);
  int Snapshot(const unsigned char*& data, int& length);
  int Delete();
  testhooks::ReceiveCounters Counters() const;

 private:
  enum class PlayoutState { None, Constructed, Started, Deleted };
  bool SetPlayoutState(PlayoutState next);
  void Show(const AVFrame& picture);

  const int m_id;

  std::mutex m_receiveMutex;  // serialises Receive: the assembler, decoder and renderer
  FrameAssembler m_assembler;
  Decoder m_decoder;
  bool m_decoderOpen = false;
  Renderer m_renderer;  // inside m_renderGate's calls only

  mutable std::mutex m_mutex;  // guards everything below
  PlayoutState m_playoutState = PlayoutState::None;
  std::uint32_t m_format = 0;
  bool m_renderType1 = false;
  LumoWindow m_window = 0;
  std::uint64_t m_renderSession = 0;
  testhooks::ReceiveCounters m_counters;
  palvo::ffmpeg::FramePtr m_latest;
  std::vector<std::uint8_t> m_snapshot;
  vidsurface::CallGate m_renderGate;
};

}  // namespace lumora
