// The video engine's four hot paths beside FFmpeg doing the same work, on
// the same pictures, in the same run (rates; the goals are on time,
// ours/peer at most 1.10, 1.05 for scaling, so a rate ratio of at least
// 1/1.10 or 1/1.05):
//  - encode: pictures in, packets out through a transport that drops them,
//    against avcodec_send_frame/avcodec_receive_packet on libx264 with the
//    engine's settings and key frames;
//  - decode: the packets of those streams through Lumo_ReceiveMediaSampleEx
//    into a surface, against avcodec_send_packet/avcodec_receive_frame and
//    sws_scale to RGB32 of the whole frames;
//  - scale: 1280x720 pictures into a 640x360 surface, against one sws_scale
//    with the same flags;
//  - capture: 300 pictures of a 640x480 test-pattern camera through the
//    capture path, against the ffmpeg command line reading the same test
//    source to raw pictures;
//  - filters: 640x480 pictures through a channel with all six image
//    filters on, against one libavfilter graph of the same operations
//    (yadif, a 3x3 unsharp, vflip, hflip, negate, hue=s=0);
//  - titles: 640x480 pictures through a channel showing a two-line caption
//    and a scrolling banner, against libavfilter's drawtext drawing the same
//    texts in the same face and sizes on boxes (goal 1.0: the kept
//    rendering costs no more than drawing anew);
//  - screen: 150 pictures of a 1920x1080 Xvfb screen of the benchmark's own
//    grabbed through LumoScrnVideo into I420 pictures, against the ffmpeg
//    command line grabbing the same display (x11grab to raw yuv420p); and
//    only one process's window of it, against x11grab of that window (goal
//    1.0 for both).
// --tiny runs each at its smallest size with a few pictures.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "EngineHandles.h"
#include "MediaSettings.h"
#include "PairedBench.h"
#include "VideoWire.h"
#include "XSession.h"
#include "lumora/Lumora.h"
#include "lumora/LumoraTestHooks.h"
#include "lumora/TitleBanner.h"
#include "palvo/FfmpegPtr.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/opt.h>
}

namespace {

using palvo::ffmpeg::CodecContextPtr;
using palvo::ffmpeg::FramePtr;
using palvo::ffmpeg::PacketPtr;
using palvo::ffmpeg::SwsPtr;

constexpr const char* kCamera = "Bench camera";
// Pictures cycled through: enough motion for the encoder, little memory.
constexpr int kDistinctPictures = 16;
constexpr int kKeyFrameInterval = 60;
// The goals on time, as the rate ratios the table compares with.
constexpr double kGoal = 1 / 1.10;
constexpr double kScaleGoal = 1 / 1.05;
constexpr double kTitleGoal = 1.0;
constexpr double kScreenGoal = 1.0;
// The screen grabs' rate, as the ffmpeg command line is asked for.
constexpr int kScreenFrameRate = 30;

struct Format {
  int width;
  int height;
  int frameRate;
  int bitRateKbps;
};

// YUV420P pictures: gradients with a square moving with the index.
std::vector<FramePtr> Pictures(int width, int height) {
  std::vector<FramePtr> pictures;
  for (int i = 0; i < kDistinctPictures; ++i) {
    FramePtr picture(av_frame_alloc());
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = width;
    picture->height = height;
    if (av_frame_get_buffer(picture.get(), 0) < 0) std::abort();
    const int square = width / 8;
    const int sx = (i * width / kDistinctPictures) % (width - square);
    for (int y = 0; y < height; ++y) {
      std::uint8_t* row = picture->data[0] + static_cast<std::ptrdiff_t>(y) * picture->linesize[0];
      for (int x = 0; x < width; ++x) {
        const bool inside = x >= sx && x < sx + square && y >= height / 3 && y < height / 3 + square;
        row[x] = inside ? 235 : static_cast<std::uint8_t>(16 + (x + y + i * 4) % 200);
      }
    }
    for (int plane = 1; plane <= 2; ++plane) {
      for (int y = 0; y < height / 2; ++y) {
        std::uint8_t* row = picture->data[plane] + static_cast<std::ptrdiff_t>(y) * picture->linesize[plane];
        for (int x = 0; x < width / 2; ++x) row[x] = static_cast<std::uint8_t>(plane == 1 ? x : y);
      }
    }
    pictures.push_back(std::move(picture));
  }
  return pictures;
}

class NullTransport : public Quarv_Transport {
 public:
  int SendPacket(int, IMediaSampleEx* sample, int, std::uint32_t, int) override {
    bytes += sample->GetActualDataLength();
    return 0;
  }
  std::int64_t bytes = 0;
};

class KeepingTransport : public Quarv_Transport {
 public:
  int SendPacket(int, IMediaSampleEx* sample, int, std::uint32_t format, int) override {
    packets.push_back(lumora::wire::PacketOf(sample, format));
    return 0;
  }
  std::vector<std::vector<std::uint8_t>> packets;
};

using Engine = lumora::test::EngineHandles;

// The encoder opens with the send, as libx264 opens with the peer's context.
double EncodeOurs(Engine& e, const Format& f, const std::vector<FramePtr>& pictures, int count) {
  NullTransport transport;
  const int channel = e.Camera(kCamera, f.width, f.height, f.frameRate);
  bool ok = channel >= 0;
  const double seconds = palvo::bench::Seconds([&] {
    ok = ok && e.StartSend(channel, &transport, f.bitRateKbps, kKeyFrameInterval);
    for (int i = 0; ok && i < count; ++i) {
      ok = lumora::testhooks::FeedPicture(e.engine, channel, *pictures[i % kDistinctPictures],
                                          i * kLumoTicksPerSecond / f.frameRate) == 0;
    }
    ok = e.base->Lumo_StopSend(channel, false) == 0 && ok;
  });
  e.base->Lumo_DeleteChannel(channel);
  return ok && transport.bytes > 0 ? count / seconds : -1;
}

CodecContextPtr OpenEncoder(const Format& f) {
  const AVCodec* codec = avcodec_find_encoder_by_name(lumora::kEncoderName);
  CodecContextPtr context(avcodec_alloc_context3(codec));
  AVDictionary* options = nullptr;
  lumora::ConfigureEncoder(context.get(), &options, f.width, f.height, f.frameRate, f.bitRateKbps);
  const int err = avcodec_open2(context.get(), codec, &options);
  av_dict_free(&options);
  return err == 0 ? std::move(context) : nullptr;
}

// The same pictures straight into libx264 with the same settings and key frames.
double EncodePeer(const Format& f, const std::vector<FramePtr>& pictures, int count) {
  bool ok = true;
  std::int64_t bytes = 0;
  const double seconds = palvo::bench::Seconds([&] {
    CodecContextPtr context = OpenEncoder(f);
    FramePtr input(av_frame_alloc());
    PacketPtr packet(av_packet_alloc());
    ok = context != nullptr;
    for (int i = 0; ok && i < count; ++i) {
      av_frame_ref(input.get(), pictures[i % kDistinctPictures].get());
      input->pts = i;
      input->pict_type = i % kKeyFrameInterval == 0 ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
      ok = avcodec_send_frame(context.get(), input.get()) == 0;
      av_frame_unref(input.get());
      while (ok && avcodec_receive_packet(context.get(), packet.get()) == 0) {
        bytes += packet->size;
        av_packet_unref(packet.get());
      }
    }
  });
  return ok && bytes > 0 ? count / seconds : -1;
}

// What the engine sent for count pictures: its packets.
std::vector<std::vector<std::uint8_t>> Stream(Engine& e, const Format& f,
                                              const std::vector<FramePtr>& pictures, int count) {
  KeepingTransport transport;
  const int channel = e.Camera(kCamera, f.width, f.height, f.frameRate);
  if (!e.StartSend(channel, &transport, f.bitRateKbps, kKeyFrameInterval)) return {};
  for (int i = 0; i < count; ++i) {
    lumora::testhooks::FeedPicture(e.engine, channel, *pictures[i % kDistinctPictures],
                                   i * kLumoTicksPerSecond / f.frameRate);
  }
  e.base->Lumo_DeleteChannel(channel);
  return transport.packets;
}

struct SampleRelease {
  void operator()(LumoMediaSample* sample) const { sample->Release(); }
};
using Sample = std::unique_ptr<LumoMediaSample, SampleRelease>;

// Frames per second through a remote channel into a surface.
double DecodeOurs(Engine& e, const std::vector<Sample>& samples, int frames) {
  bool ok = true;
  const vidsurface::SurfaceId surface = vidsurface::CreateSurface();
  const double seconds = palvo::bench::Seconds([&] {
    int channel = -1;
    ok = e.base->Lumo_CreateRemoteChannel(channel) == 0 &&
         e.base->Lumo_ConstructRemotePlayout(channel, 0, false, 0) == 0 &&
         e.base->Lumo_StartRemotePlayout(channel, surface) == 0;
    for (const Sample& sample : samples) {
      if (!ok) break;
      ok = e.network->Lumo_ReceiveMediaSampleEx(channel, sample.get(), sample->GetPs(), 0) == 0;
    }
    e.base->Lumo_DeleteRemoteChannel(channel);
  });
  ok = ok && vidsurface::LatestFrame(surface).counter == static_cast<std::uint64_t>(frames);
  vidsurface::DestroySurface(surface);
  return ok ? frames / seconds : -1;
}

// The whole frames straight into FFmpeg's decoder, each picture to RGB32.
double DecodePeer(const std::vector<std::vector<std::uint8_t>>& frames) {
  bool ok = true;
  int pictures = 0;
  const double seconds = palvo::bench::Seconds([&] {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    CodecContextPtr context(avcodec_alloc_context3(codec));
    context->thread_count = 1;
    context->flags |= AV_CODEC_FLAG_LOW_DELAY;
    ok = avcodec_open2(context.get(), codec, nullptr) == 0;
    PacketPtr packet(av_packet_alloc());
    FramePtr picture(av_frame_alloc());
    SwsPtr scaler;
    std::vector<std::uint32_t> rgb;
    for (const std::vector<std::uint8_t>& frame : frames) {
      if (!ok) break;
      av_new_packet(packet.get(), static_cast<int>(frame.size()));
      std::memcpy(packet->data, frame.data(), frame.size());
      ok = avcodec_send_packet(context.get(), packet.get()) == 0;
      av_packet_unref(packet.get());
      while (ok && avcodec_receive_frame(context.get(), picture.get()) == 0) {
        scaler.reset(sws_getCachedContext(scaler.release(), picture->width, picture->height,
                                          static_cast<AVPixelFormat>(picture->format), picture->width,
                                          picture->height, AV_PIX_FMT_RGB32, lumora::kScaleFlags, nullptr,
                                          nullptr, nullptr));
        rgb.resize(static_cast<std::size_t>(picture->width) * picture->height);
        std::uint8_t* planes[4] = {reinterpret_cast<std::uint8_t*>(rgb.data()), nullptr, nullptr, nullptr};
        const int strides[4] = {picture->width * 4, 0, 0, 0};
        sws_scale(scaler.get(), picture->data, picture->linesize, 0, picture->height, planes, strides);
        av_frame_unref(picture.get());
        ++pictures;
      }
    }
  });
  return ok && pictures == static_cast<int>(frames.size()) ? pictures / seconds : -1;
}

// Pictures per second into a 640x360 surface of a local playout.
double ScaleOurs(Engine& e, int channel, const std::vector<FramePtr>& pictures, int count) {
  bool ok = true;
  const vidsurface::SurfaceId surface = vidsurface::CreateSurface();
  const double seconds = palvo::bench::Seconds([&] {
    ok = e.base->Lumo_ConstructLocalPlayout(channel, false, 0) == 0 &&
         e.base->Lumo_StartLocalPlayout(channel, surface) == 0 &&
         e.window->Lumo_SetLocalWindowRect(channel, surface, LumoRect{0, 0, 640, 360}) == 0;
    for (int i = 0; ok && i < count; ++i)
      ok = lumora::testhooks::FeedPicture(e.engine, channel, *pictures[i % kDistinctPictures], i) == 0;
    e.base->Lumo_DestructLocalPlayout(channel);
  });
  const vidsurface::Frame frame = vidsurface::LatestFrame(surface);
  ok = ok && frame.counter == static_cast<std::uint64_t>(count) && frame.buffer->Width() == 640;
  vidsurface::DestroySurface(surface);
  return ok ? count / seconds : -1;
}

double ScalePeer(const std::vector<FramePtr>& pictures, int count) {
  std::vector<std::uint32_t> rgb(640 * 360);
  const double seconds = palvo::bench::Seconds([&] {
    SwsPtr scaler(sws_getContext(1280, 720, AV_PIX_FMT_YUV420P, 640, 360, AV_PIX_FMT_RGB32,
                                 lumora::kScaleFlags, nullptr, nullptr, nullptr));
    std::uint8_t* planes[4] = {reinterpret_cast<std::uint8_t*>(rgb.data()), nullptr, nullptr, nullptr};
    const int strides[4] = {640 * 4, 0, 0, 0};
    for (int i = 0; i < count; ++i) {
      const AVFrame& picture = *pictures[i % kDistinctPictures];
      sws_scale(scaler.get(), picture.data, picture.linesize, 0, 720, planes, strides);
    }
  });
  palvo::bench::KeepValue(rgb[0]);
  return count / seconds;
}

// Pictures per second of the test-pattern camera through the capture path,
// on the manual clock, which lets it deliver as fast as it can.
double CaptureOurs(Engine& e, const Format& f, int count) {
  bool ok = true;
  lumora::testhooks::SendCounters counters;
  const double seconds = palvo::bench::Seconds([&] {
    const int channel = e.Camera(kCamera, f.width, f.height, f.frameRate);
    ok = channel >= 0 && e.base->Lumo_StartDeviceCapturing(channel) == 0;
    // count pictures fall due: the last at (count - 1) / frame rate.
    lumora::testhooks::AdvanceClock(
        std::chrono::microseconds(((count - 1) * 1000000LL + f.frameRate - 1) / f.frameRate));
    ok = ok && lumora::testhooks::WaitForCaptures(std::chrono::seconds(120));
    ok = ok && lumora::testhooks::GetSendCounters(e.engine, channel, counters);
    e.base->Lumo_DeleteChannel(channel);
  });
  return ok && counters.pictures == count ? count / seconds : -1;
}

double CapturePeer(const Format& f, int count) {
  const std::string command =
      "ffmpeg -hide_banner -loglevel error -f lavfi -i testsrc2=size=" + std::to_string(f.width) + "x" +
      std::to_string(f.height) + ":rate=" + std::to_string(f.frameRate) + " -frames:v " +
      std::to_string(count) + " -f rawvideo -pix_fmt yuv420p -y /dev/null";
  int status = -1;
  const double seconds = palvo::bench::Seconds([&] { status = std::system(command.c_str()); });
  return status == 0 ? count / seconds : -1;
}

// Pictures per second of the screen through LumoScrnVideo's capture path,
// on the manual clock, which lets it grab as fast as it can; with a process
// id only its windows.
double ScreenOurs(Engine& e, int width, int height, int processId, int count) {
  LumoScrnVideo* screen = LumoScrnVideo::GetInterface(e.engine);
  bool ok = screen != nullptr;
  lumora::testhooks::SendCounters counters;
  int channel = -1;
  const ScreenCaptureParams params{0, width, 0, height, 0, kScreenFrameRate, 0, 0, width, height, processId};
  const double seconds = palvo::bench::Seconds([&] {
    ok = ok && e.base->Lumo_CreateLocalChannel(channel) == 0 &&
         screen->ConfigureCapture(channel, &params) == 0 && screen->BeginCapture(channel) == 0;
    lumora::testhooks::AdvanceClock(
        std::chrono::microseconds(((count - 1) * 1000000LL + kScreenFrameRate - 1) / kScreenFrameRate));
    ok = ok && lumora::testhooks::WaitForCaptures(std::chrono::seconds(120));
    ok = ok && lumora::testhooks::GetSendCounters(e.engine, channel, counters);
    e.base->Lumo_DeleteChannel(channel);
  });
  if (screen) screen->Release();
  return ok && counters.pictures == count ? count / seconds : -1;
}

// The same through the ffmpeg command line; window: an X window id to grab
// alone (empty: the whole screen).
double ScreenPeer(const std::string& display, int width, int height, const std::string& window, int count) {
  const std::string command =
      "ffmpeg -hide_banner -loglevel error -f x11grab -video_size " + std::to_string(width) + "x" +
      std::to_string(height) + " -framerate " + std::to_string(kScreenFrameRate) +
      (window.empty() ? "" : " -window_id " + window) + " -i " + display + " -frames:v " +
      std::to_string(count) + " -f rawvideo -pix_fmt yuv420p -y /dev/null";
  int status = -1;
  const double seconds = palvo::bench::Seconds([&] { status = std::system(command.c_str()); });
  return status == 0 ? count / seconds : -1;
}

double FiltersOurs(Engine& e, int channel, const std::vector<FramePtr>& pictures, int count) {
  LumoPreProcess* filters = LumoPreProcess::GetInterface(e.engine);
  bool ok = filters != nullptr;
  for (int index = 0; ok && index < filters->NumberOfFilters(); ++index)
    ok = filters->Lumo_EnableFilter(channel, index) == 0;
  lumora::testhooks::SendCounters before;
  ok = ok && lumora::testhooks::GetSendCounters(e.engine, channel, before);
  const double seconds = palvo::bench::Seconds([&] {
    for (int i = 0; ok && i < count; ++i)
      ok = lumora::testhooks::FeedPicture(e.engine, channel, *pictures[i % kDistinctPictures], i) == 0;
  });
  lumora::testhooks::SendCounters after;
  ok = ok && lumora::testhooks::GetSendCounters(e.engine, channel, after) &&
       after.pictures - before.pictures == count;
  if (filters) filters->Release();
  return ok ? count / seconds : -1;
}

struct GraphFree {
  void operator()(AVFilterGraph* graph) const { avfilter_graph_free(&graph); }
};

// Runs the pictures through one libavfilter graph; pictures a second, or
// -1 when the graph cannot be built or loses a picture.
double RunGraph(const std::vector<FramePtr>& pictures, int count, const char* graphText) {
  const AVFrame& first = *pictures.front();
  std::unique_ptr<AVFilterGraph, GraphFree> graph(avfilter_graph_alloc());
  AVFilterContext* source = nullptr;
  AVFilterContext* sink = nullptr;
  const std::string arguments =
      "video_size=" + std::to_string(first.width) + "x" + std::to_string(first.height) +
      ":pix_fmt=" + std::to_string(AV_PIX_FMT_YUV420P) + ":time_base=1/15:pixel_aspect=1/1";
  if (!graph ||
      avfilter_graph_create_filter(&source, avfilter_get_by_name("buffer"), "in", arguments.c_str(), nullptr,
                                   graph.get()) < 0 ||
      avfilter_graph_create_filter(&sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr,
                                   graph.get()) < 0)
    return -1;
  AVFilterInOut* outputs = avfilter_inout_alloc();
  AVFilterInOut* inputs = avfilter_inout_alloc();
  outputs->name = av_strdup("in");
  outputs->filter_ctx = source;
  inputs->name = av_strdup("out");
  inputs->filter_ctx = sink;
  const int parsed = avfilter_graph_parse_ptr(graph.get(), graphText, &inputs, &outputs, nullptr);
  avfilter_inout_free(&inputs);
  avfilter_inout_free(&outputs);
  if (parsed < 0 || avfilter_graph_config(graph.get(), nullptr) < 0) return -1;
  FramePtr in(av_frame_alloc());
  FramePtr out(av_frame_alloc());
  int produced = 0;
  const auto drain = [&] {
    while (av_buffersink_get_frame(sink, out.get()) >= 0) {
      ++produced;
      av_frame_unref(out.get());
    }
  };
  const double seconds = palvo::bench::Seconds([&] {
    for (int i = 0; i < count; ++i) {
      av_frame_ref(in.get(), pictures[i % kDistinctPictures].get());
      in->pts = i;
      if (av_buffersrc_add_frame(source, in.get()) < 0) return;
      drain();
    }
    // yadif holds one picture back until the end.
    if (av_buffersrc_add_frame(source, nullptr) < 0) return;
    drain();
  });
  return produced == count ? count / seconds : -1;
}

double FiltersPeer(const std::vector<FramePtr>& pictures, int count) {
  return RunGraph(pictures, count, "yadif,unsharp=3:3:1.0:3:3:0,vflip,hflip,negate,hue=s=0");
}

constexpr const char16_t* kCaptionText = u"Palvo caption\r\nsecond line";
constexpr const char* kCaptionDrawn = "Palvo caption\nsecond line";
constexpr const char16_t* kBannerText = u"A scrolling banner";
constexpr const char* kBannerDrawn = "A scrolling banner";
// The face fontconfig gives "Arial" here.
constexpr const char* kTitleFace = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

TitleBannerInfo TitleRecord(const char16_t* text, float fontHeight, int y, int height, bool roll) {
  TitleBannerInfo info{};
  info.alignment = 1;
  info.roll = roll ? 1 : 0;
  info.direction = 1;
  info.speed = 11;
  info.bgColor = 0xd17b0a;
  info.height = height;
  info.y = y;
  info.fontHeight = fontHeight;
  info.fontColor = 0xffffff;
  const std::u16string_view face = u"Arial";
  std::copy(face.begin(), face.end(), info.faceName);
  const std::u16string_view body = text;
  std::copy(body.begin(), body.end(), info.text);
  return info;
}

double TitlesOurs(Engine& e, int channel, const std::vector<FramePtr>& pictures, int count) {
  LumoTitleBanner* titles = LumoTitleBanner::GetInterface(e.engine);
  const TitleBannerInfo caption = TitleRecord(kCaptionText, 10.0f, 9, 9, false);
  const TitleBannerInfo banner = TitleRecord(kBannerText, 13.125f, 100, 12, true);
  bool ok =
      titles && titles->ShowCaption(channel, &caption) == 0 && titles->ShowBanner(channel, &banner) == 0;
  // The first picture finds the face and renders the texts, as the peer's
  // graph loads its face before it is timed.
  ok = ok && lumora::testhooks::FeedPicture(e.engine, channel, *pictures.front(), 0) == 0;
  const double seconds = palvo::bench::Seconds([&] {
    for (int i = 0; ok && i < count; ++i)
      ok = lumora::testhooks::FeedPicture(e.engine, channel, *pictures[i % kDistinctPictures],
                                          static_cast<std::int64_t>(i) * 10'000'000 / 15) == 0;
  });
  if (titles) {
    titles->HideCaption(channel);
    titles->HideBanner(channel);
    titles->Release();
  }
  return ok ? count / seconds : -1;
}

double TitlesPeer(const std::vector<FramePtr>& pictures, int count) {
  const AVFrame& first = *pictures.front();
  // The engine's sizes: the font height in 1/160 of the picture's height.
  const int captionSize = static_cast<int>(10.0 * first.height / 160 + 0.5);
  const int bannerSize = static_cast<int>(13.125 * first.height / 160 + 0.5);
  const std::string face = std::string("fontfile=") + kTitleFace;
  const std::string box = ":box=1:boxcolor=0x0a7bd1:fontcolor=white";
  const std::string graphText =
      "drawtext=" + face + ":text='" + kCaptionDrawn + "':fontsize=" + std::to_string(captionSize) +
      ":x=4:y=h*9/100" + box + ",drawtext=" + face + ":text='" + kBannerDrawn +
      "':fontsize=" + std::to_string(bannerSize) + ":x=w-mod(t*44\\,w+tw):y=h-th-4" + box;
  return RunGraph(pictures, count, graphText.c_str());
}

std::string Name(const char* what, const Format& f) {
  return std::string("video: ") + what + " " + std::to_string(f.width) + "x" + std::to_string(f.height) +
         "@" + std::to_string(f.frameRate);
}

}  // namespace

int main(int argc, char** argv) {
  const palvo::bench::Options options = palvo::bench::ParseOptions(argc, argv);
  palvo::bench::Table table(options);
  lumora::testhooks::UseManualClock();
  lumora::testhooks::AddTestPatternCamera(kCamera);
  Engine e;
  if (!e.initialised) return 1;

  std::vector<Format> formats = {{640, 480, 15, 512}, {1280, 720, 25, 1500}};
  if (options.tiny) formats.resize(1);
  const int count = static_cast<int>(palvo::bench::Count(options, 300, 10));
  for (const Format& f : formats) {
    const std::vector<FramePtr> pictures = Pictures(f.width, f.height);
    table.Compare(
        Name("encode", f), "libx264 through avcodec", "frames/s",
        [&] { return EncodeOurs(e, f, pictures, count); }, [&] { return EncodePeer(f, pictures, count); },
        kGoal);
  }
  for (const Format& f : formats) {
    const std::vector<FramePtr> pictures = Pictures(f.width, f.height);
    const std::vector<std::vector<std::uint8_t>> packets = Stream(e, f, pictures, count);
    std::vector<Sample> samples;
    std::vector<std::vector<std::uint8_t>> frames;
    for (const std::vector<std::uint8_t>& packet : packets) {
      samples.emplace_back(lumora::wire::SampleOf(packet.data(), packet.size()));
      if (lumora::wire::HeaderOf(packet).ps == 0) frames.emplace_back();
      frames.back().insert(frames.back().end(), packet.begin() + kVideoPacketHeaderSize, packet.end());
    }
    table.Compare(
        Name("decode", f), "avcodec + sws_scale RGB32", "frames/s",
        [&] { return DecodeOurs(e, samples, static_cast<int>(frames.size())); },
        [&] { return DecodePeer(frames); }, kGoal);
  }
  {
    const Format f{1280, 720, 25, 1500};
    const std::vector<FramePtr> pictures = Pictures(f.width, f.height);
    const int channel = e.Camera(kCamera, f.width, f.height, f.frameRate);
    const int scaled = static_cast<int>(palvo::bench::Count(options, 500, 10));
    table.Compare(
        "video: scale 1280x720 to 640x360", "one sws_scale", "frames/s",
        [&] { return ScaleOurs(e, channel, pictures, scaled); }, [&] { return ScalePeer(pictures, scaled); },
        kScaleGoal);
    e.base->Lumo_DeleteChannel(channel);
  }
  {
    const Format f = options.tiny ? Format{160, 120, 15, 0} : Format{640, 480, 15, 0};
    const int frames = static_cast<int>(palvo::bench::Count(options, 300, 10));
    table.Compare(
        Name("capture", f) + " test pattern", "ffmpeg CLI, lavfi to raw", "frames/s",
        [&] { return CaptureOurs(e, f, frames); }, [&] { return CapturePeer(f, frames); }, kGoal);
  }
  {
    const Format f = options.tiny ? Format{160, 120, 15, 0} : Format{640, 480, 15, 0};
    const std::vector<FramePtr> pictures = Pictures(f.width, f.height);
    const int channel = e.Camera(kCamera, f.width, f.height, f.frameRate);
    const int filtered = static_cast<int>(palvo::bench::Count(options, 300, 10));
    table.Compare(
        Name("six image filters", f), "one libavfilter graph", "frames/s",
        [&] { return FiltersOurs(e, channel, pictures, filtered); },
        [&] { return FiltersPeer(pictures, filtered); }, kGoal);
    e.base->Lumo_DeleteChannel(channel);
  }
  {
    const Format f = options.tiny ? Format{160, 120, 15, 0} : Format{640, 480, 15, 0};
    const std::vector<FramePtr> pictures = Pictures(f.width, f.height);
    const int channel = e.Camera(kCamera, f.width, f.height, f.frameRate);
    const int titled = static_cast<int>(palvo::bench::Count(options, 300, 10));
    table.Compare(
        Name("caption and scrolling banner", f), "libavfilter drawtext, same face", "frames/s",
        [&] { return TitlesOurs(e, channel, pictures, titled); },
        [&] { return TitlesPeer(pictures, titled); }, kTitleGoal);
    e.base->Lumo_DeleteChannel(channel);
  }
  {
    const int width = options.tiny ? 320 : 1920;
    const int height = options.tiny ? 240 : 1080;
    const int grabs = static_cast<int>(palvo::bench::Count(options, 150, 10));
    const Format size{width, height, kScreenFrameRate, 0};
    palvotest::XSession x(width, height);
    if (!x.Ready()) {
      std::fprintf(stderr, "no X server for the screen rows: %s\n", x.Error().c_str());
      return 1;
    }
    setenv("DISPLAY", x.Display().c_str(), 1);
    table.Compare(
        Name("screen grab", size), "ffmpeg CLI, x11grab to raw", "frames/s",
        [&] { return ScreenOurs(e, width, height, 0, grabs); },
        [&] { return ScreenPeer(x.Display(), width, height, "", grabs); }, kScreenGoal);
    const int windowWidth = width / 2;
    const int windowHeight = height / 2;
    const pid_t owner = x.StartColourWindow(width / 4, height / 4, windowWidth, windowHeight, 0x3060c0);
    const std::vector<std::string> windows = x.FindWindows("palvo colour window", owner);
    if (owner <= 0 || windows.empty()) {
      std::fprintf(stderr, "no window for the screen rows: %s\n", x.Error().c_str());
      return 1;
    }
    table.Compare(
        Name("screen grab, one process's window of", size), "ffmpeg CLI, x11grab of the window", "frames/s",
        [&] { return ScreenOurs(e, width, height, owner, grabs); },
        [&] { return ScreenPeer(x.Display(), windowWidth, windowHeight, windows.front(), grabs); },
        kScreenGoal);
  }
  lumora::testhooks::RemoveTestPatternCamera(kCamera);
  return table.Finish("bench_video");
}
