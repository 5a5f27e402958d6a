/*
 * Renders PDF pages to image files through poppler and turns BMP pictures, from memory or from
 * disk, into JPEG. PdfPages keeps the opened document, so Open must succeed before RenderTo can
 * give anything. Both BMP routes first compare the header with the real size and the page limits,
 * then go through EncodeLoaded, which decodes, shrinks if asked and compresses. Image files are
 * written under a temporary name and renamed, so a reader of the final path does not meet a
 * partial one.
 */
#include "office/PageImages.h"

#include <fcntl.h>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}

namespace palvo::office {
namespace {

// The two headers of a BMP file that are read before anything else.
constexpr std::size_t kBmpHeaderBytes = 14 + 40;

// Built byte by byte, so neither the alignment of p nor the byte order of the machine matters: 36
// 00 00 00 in hex gives 54. Widening each byte before the shift keeps the top one out of the sign
// bit of an int.
std::uint32_t Le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}
std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// Lower case and without the dot: "/x/Page.PNG" gives "png". A dot in a folder name does not
// count, so "/a.b/page" gives an empty string.
std::string Extension(const std::string& path) {
  const size_t dot = path.rfind('.');
  const size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// Frees the compressor on every return path; a null handle from a failed init is left alone.
struct TjHandle {
  explicit TjHandle(tjhandle h) : handle(h) {}
  ~TjHandle() {
    if (handle) tjDestroy(handle);
  }
  tjhandle handle;
};

bool WriteAtomically(const std::string& path, const unsigned char* data, std::size_t size) {
  const std::string tmp = path + ".part";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(data, 1, size, f) == size;
  // Closed even after a short write, and its result counts: buffered data may reach the disk only
  // here, so a full disk can first show up now.
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed || std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

// Loads a checked BMP (a file the header check accepted) as BGR rows and
// encodes it.
bool EncodeLoaded(const char* loadPath, int quality, int maxWidth, std::string& jpeg) {
  int width = 0, height = 0, format = TJPF_BGR;
  // Alignment 1 asks for rows without padding. The stride of width * 3 and the pitch of 0 given to
  // the compressor below both rely on that.
  unsigned char* pixels = tjLoadImage(loadPath, &width, 1, &height, &format, 0);
  if (!pixels) return false;
  std::unique_ptr<unsigned char, void (*)(unsigned char*)> owned(pixels, tjFree);
  std::vector<unsigned char> scaled;
  int outW = width, outH = height;
  const unsigned char* src = pixels;
  // Pictures are only ever shrunk; a maxWidth of 0 or less keeps the size.
  if (maxWidth > 0 && width > maxWidth) {
    outW = maxWidth;
    // The product is taken in 64 bits. A 2480 x 3508 page at maxWidth 1000 becomes 1414 high
    // (1414.5 cut off); a 3000 x 2 strip would come to 0 and is raised to 1.
    outH = std::max(1, static_cast<int>(static_cast<std::int64_t>(height) * maxWidth / width));
    SwsContext* sws = sws_getContext(width, height, AV_PIX_FMT_BGR24, outW, outH, AV_PIX_FMT_BGR24, SWS_AREA,
                                     nullptr, nullptr, nullptr);
    if (!sws) return false;
    scaled.resize(static_cast<std::size_t>(outW) * outH * 3);
    const uint8_t* srcPlanes[1] = {pixels};
    const int srcStride[1] = {width * 3};
    uint8_t* dstPlanes[1] = {scaled.data()};
    const int dstStride[1] = {outW * 3};
    sws_scale(sws, srcPlanes, srcStride, 0, height, dstPlanes, dstStride);
    sws_freeContext(sws);
    src = scaled.data();
  }
  TjHandle tj(tjInitCompress());
  if (!tj.handle) return false;
  // Starting from null makes libturbojpeg allocate the buffer itself, which is why tjFree releases
  // it, also after a failure. The caller's string changes only on success.
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  const int rc = tjCompress2(tj.handle, src, outW, 0, outH, TJPF_BGR, &out, &outSize, TJSAMP_420,
                             std::clamp(quality, 1, 100), TJFLAG_FASTDCT);
  if (rc == 0) jpeg.assign(reinterpret_cast<const char*>(out), outSize);
  tjFree(out);
  return rc == 0;
}

}  // namespace

struct PdfPages::State {
  std::unique_ptr<poppler::document> document;
};

PdfPages::PdfPages() : m_state(std::make_unique<State>()) {}
// Defaulted here, after State, because destroying it needs the complete type.
PdfPages::~PdfPages() = default;

// The previous document is dropped even if the new one fails to load. One that still needs a
// password is dropped as well, so Count then gives 0 and RenderTo false.
bool PdfPages::Open(const std::string& path) {
  m_state->document.reset(poppler::document::load_from_file(path));
  if (m_state->document && m_state->document->is_locked()) m_state->document.reset();
  return m_state->document != nullptr;
}

int PdfPages::Count() const { return m_state->document ? m_state->document->pages() : 0; }

// The index counts from 0. The extension of path picks the format, and an unknown one gives false
// without a file being made.
bool PdfPages::RenderTo(int index, double dpi, const std::string& path) const {
  if (!m_state->document || index < 0 || index >= Count()) return false;
  std::unique_ptr<poppler::page> page(m_state->document->create_page(index));
  if (!page) return false;
  // Checked before rendering: a page box of a forged PDF may be huge.
  const poppler::rectf box = page->page_rect();
  // Page boxes are in points, 72 to the inch: a page 595 points wide at 150 dpi gives about 1240
  // pixels.
  const double w = box.width() * dpi / 72.0, h = box.height() * dpi / 72.0;
  if (w < 1 || h < 1 || w > kMaxPageSide || h > kMaxPageSide) return false;
  poppler::page_renderer renderer;
  renderer.set_render_hints(poppler::page_renderer::antialiasing | poppler::page_renderer::text_antialiasing);
  renderer.set_image_format(poppler::image::format_argb32);
  const poppler::image image = renderer.render_page(page.get(), dpi, dpi);
  if (!image.is_valid()) return false;
  const std::string ext = Extension(path);
  const std::string tmp = path + ".part";
  bool ok = false;
  if (ext == "bmp") {
    // argb32 rows are 32-bit words 0xAARRGGBB: B, G, R, A in memory, which
    // libturbojpeg takes as they are.
    // tjSaveImage picks the file type by the name's extension.
    const std::string tmpBmp = path + ".part.bmp";
    // The row length comes from the image itself, as pitch. BGRX makes the fourth byte count as
    // filler, so alpha is ignored.
    ok = tjSaveImage(tmpBmp.c_str(), reinterpret_cast<unsigned char*>(const_cast<char*>(image.const_data())),
                     image.width(), image.bytes_per_row(), image.height(), TJPF_BGRX, 0) == 0 &&
         std::rename(tmpBmp.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(tmpBmp.c_str());
    return ok;
  }
  std::string format;
  if (ext == "png") format = "png";
  if (ext == "jpg" || ext == "jpeg") format = "jpeg";
  if (ext == "tif" || ext == "tiff") format = "tiff";
  if (format.empty()) return false;
  // The format is passed by name, so the ".part" ending does no harm here, unlike with tjSaveImage
  // above. The resolution handed over is cut to a whole number.
  ok = image.save(tmp, format, static_cast<int>(dpi)) && std::rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(tmp.c_str());
  return ok;
}

namespace {

// The header's promises checked against the size of the whole file.
bool CheckBmpHeader(const std::uint8_t* d, std::size_t headSize, std::int64_t size, BmpInfo& info) {
  if (headSize < kBmpHeaderBytes || d[0] != 'B' || d[1] != 'M') return false;
  const std::uint32_t offset = Le32(d + 10);
  const std::uint32_t dibSize = Le32(d + 14);
  const auto width = static_cast<std::int32_t>(Le32(d + 18));
  const auto rawHeight = static_cast<std::int32_t>(Le32(d + 22));
  const std::uint16_t planes = Le16(d + 26);
  const std::uint16_t bpp = Le16(d + 28);
  const std::uint32_t compression = Le32(d + 30);
  if (dibSize < 40 || planes != 1) return false;
  if (!(bpp == 8 || bpp == 24 || bpp == 32)) return false;
  if (!(compression == 0 || (compression == 3 && bpp == 32))) return false;
  if (rawHeight == INT32_MIN) return false;
  // A negative height marks rows stored from the top down; only its magnitude matters here.
  const std::int64_t height = rawHeight < 0 ? -std::int64_t{rawHeight} : rawHeight;
  if (width <= 0 || width > kMaxPageSide || height <= 0 || height > kMaxPageSide) return false;
  // Counts four bytes per pixel whatever the file's depth, which bounds the decoded picture too:
  // 1000 x 2000 counts as 8,000,000 bytes.
  if (std::int64_t{width} * height * 4 > kMaxPageBytes) return false;
  // Rows are padded to four bytes: 5 pixels of 24 bits are 15 bytes and take (120 + 31) / 32 * 4 =
  // 16.
  const std::int64_t row = ((std::int64_t{width} * bpp + 31) / 32) * 4;
  // The pixels must start after both headers and end within the file. Two such rows behind 54
  // header bytes need at least 86. The earlier limits keep this sum far from overflowing 64 bits.
  if (offset < 14 + std::int64_t{dibSize} || std::int64_t{offset} + row * height > size) return false;
  info = BmpInfo{width, static_cast<int>(height), bpp};
  return true;
}

}  // namespace

bool ReadBmpHeader(const std::uint8_t* data, std::size_t size, BmpInfo& info) {
  return CheckBmpHeader(data, size, static_cast<std::int64_t>(size), info);
}

bool EncodeBmpAsJpeg(const std::uint8_t* bmp, std::size_t size, int quality, int maxWidth,
                     std::string& jpeg) {
  BmpInfo info;
  if (!ReadBmpHeader(bmp, size, info)) return false;
  // tjLoadImage reads files only: an anonymous file in memory stands in.
  const int fd = ::memfd_create("palvo-bmp", MFD_CLOEXEC);
  if (fd < 0) return false;
  // A short write counts as failure, as does -1, which the cast turns into a huge number.
  bool ok = static_cast<std::size_t>(::write(fd, bmp, size)) == size;
  if (ok) {
    // Opening this path gives a new file position at the start, so the descriptor needs no rewind
    // after the write. It must stay open until the picture is loaded, or the path leads nowhere.
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    ok = EncodeLoaded(path.c_str(), quality, maxWidth, jpeg);
  }
  ::close(fd);
  return ok;
}

bool ConvertBmpToJpeg(const std::string& bmpPath, const std::string& jpegPath, int quality, int maxWidth) {
  std::uint8_t head[kBmpHeaderBytes];
  struct stat st {};
  FILE* f = std::fopen(bmpPath.c_str(), "rb");
  if (!f) return false;
  // The size is taken from the same open file the header was read from, not looked up again by
  // name.
  const bool read = std::fread(head, 1, sizeof head, f) == sizeof head && ::fstat(fileno(f), &st) == 0;
  std::fclose(f);
  // The header is checked against the file's real size before tjLoadImage
  // allocates for the picture it announces.
  BmpInfo info;
  if (!read || !CheckBmpHeader(head, sizeof head, static_cast<std::int64_t>(st.st_size), info)) return false;
  std::string jpeg;
  // The JPEG is complete in memory before the target is touched, so a failed encode leaves an
  // older file in place.
  if (!EncodeLoaded(bmpPath.c_str(), quality, maxWidth, jpeg)) return false;
  return WriteAtomically(jpegPath, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
}

}  // namespace palvo::office
