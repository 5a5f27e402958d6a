/*
 * Draws a title text on a coloured band into YUV420P pictures. Draw runs per picture: it calls
 * Render when the style or the picture's height changed, lets BandRows place the band, fills the
 * background and blends the text's colour in through the mask. Render lays the text out with
 * FreeType into m_mask, one coverage byte per pixel, which later pictures use again even while the
 * text rolls. BandRows reads the mask's height, so it has to run after Render.
 */
#include "TitleBand.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

extern "C" {
#include <libavutil/frame.h>
}

#include "palvo/Log.h"
#include "utf/Utf.h"

namespace lumora {

namespace {

// The face when fontconfig matches nothing at all for the name.
constexpr const char* kFallbackFamily = "sans-serif";
// The slant of an italic text drawn from an upright face.
constexpr double kItalicShear = 0.2;
// A band is at least this many lines high, so that a text always shows.
constexpr int kMinPixelSize = 6;
// fontHeight counts in 1/160 of the picture's height.
constexpr double kFontHeightUnits = 160.0;

struct Yuv {
  int y, u, v;
};

// 0x00BBGGRR into limited-range BT.601.
Yuv ToYuv(std::int32_t colour) {
  // Red is the low byte: 0x0000FF gives y 81, u 90 and v 240.
  const double r = colour & 0xff;
  const double g = (colour >> 8) & 0xff;
  const double b = (colour >> 16) & 0xff;
  return Yuv{static_cast<int>(std::lround(16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255)),
             static_cast<int>(std::lround(128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255)),
             static_cast<int>(std::lround(128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255))};
}

std::uint8_t Blend(std::uint8_t under, int over, int alpha) {
  // alpha runs from 0 to 255, and 127 rounds the division: 235 over 16 at alpha 128 gives 16 + 110
  // = 126.
  return static_cast<std::uint8_t>(under + ((over - under) * alpha + 127) / 255);
}

// The face's file for a family name: fontconfig's best match, which falls
// back to its default sans face. A configuration of its own for each
// lookup, given back after it: the default one would stay (and leak) for
// the process's life.
bool FindFace(const std::string& family, std::string& file, int& index) {
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return false;
  FcPattern* pattern =
      FcNameParse(reinterpret_cast<const FcChar8*>(family.empty() ? kFallbackFamily : family.c_str()));
  if (!pattern) pattern = FcNameParse(reinterpret_cast<const FcChar8*>(kFallbackFamily));
  bool found = false;
  if (pattern) {
    // fontconfig wants both substitutions before the match: the configuration's rules first, then
    // defaults for what the pattern leaves open.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    FcChar8* path = nullptr;
    found = match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path;
    if (found) {
      // Copied now, because path points into match, which is destroyed below.
      file = reinterpret_cast<const char*>(path);
      if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    }
    if (match) FcPatternDestroy(match);
  }
  FcConfigDestroy(config);
  return found;
}

// The text's lines (split at CR LF, or a lone CR or LF) as UTF-32.
std::vector<std::u32string> Lines(const char16_t* text, std::size_t units) {
  // Starts with one line, so an empty text still has one and a closing line break adds an empty
  // one. Render takes the maximum over the lines and needs at least one.
  std::vector<std::u32string> lines(1);
  for (std::size_t i = 0; i < units; ++i) {
    char32_t c = text[i];
    if (c == u'\r' || c == u'\n') {
      if (c == u'\r' && i + 1 < units && text[i + 1] == u'\n') ++i;
      lines.emplace_back();
      continue;
    }
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // A surrogate without its partner becomes the replacement character.
      c = 0xFFFD;
    }
    lines.back() += c;
  }
  return lines;
}

std::size_t Units(const char16_t* text, std::size_t capacity) {
  std::size_t units = 0;
  while (units < capacity && text[units] != 0) ++units;
  return units;
}

bool SameStyle(const TitleBannerInfo& a, const TitleBannerInfo& b) {
  // Everything but the text decides the rendering, the text too: the whole
  // record up to its text's terminator.
  const std::size_t ta = Units(a.text, kTitleTextUnits);
  const std::size_t tb = Units(b.text, kTitleTextUnits);
  // The raw bytes before text are compared, then the text up to its terminator, so leftovers
  // behind it cause no new rendering. A field declared after text would not count here.
  return std::memcmp(&a, &b, offsetof(TitleBannerInfo, text)) == 0 && ta == tb &&
         std::memcmp(a.text, b.text, ta * sizeof(char16_t)) == 0;
}

}  // namespace

// Kept between renderings, so that a new text or size needs no font lookup. The face belongs to
// the library and is released before it.
struct TitleBand::Font {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  std::u16string family;
  ~Font() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

TitleBand::TitleBand(const TitleBannerInfo& info, std::int64_t start) : m_info(info), m_start(start) {
  // The record may come with its arrays full and unterminated; the last unit is given up for the
  // zero.
  m_info.faceName[kTitleFaceUnits - 1] = 0;
  m_info.text[kTitleTextUnits - 1] = 0;
}

TitleBand::~TitleBand() = default;

void TitleBand::Set(const TitleBannerInfo& info) {
  TitleBannerInfo next = info;
  next.faceName[kTitleFaceUnits - 1] = 0;
  next.text[kTitleTextUnits - 1] = 0;
  // Marks the mask stale and leaves the drawing to the next Draw. m_start is not touched, so a
  // roll's time runs on through the change.
  if (!SameStyle(next, m_info)) m_rendered = false;
  m_info = next;
}

int TitleBand::PixelSize(int pictureHeight) const {
  // A negative fontHeight counts by its size: 16 or -16 on 480 lines gives 48 pixels.
  const double size = std::fabs(static_cast<double>(m_info.fontHeight)) * pictureHeight / kFontHeightUnits;
  // The upper bound is raised to kMinPixelSize for very low pictures, as clamp needs its bounds in
  // order.
  return std::clamp(static_cast<int>(std::lround(size)), kMinPixelSize,
                    std::max(kMinPixelSize, pictureHeight));
}

TitleBand::Rows TitleBand::BandRows(int pictureHeight) const {
  const int percent = std::clamp(m_info.height, 0, 100);
  int height = static_cast<int>(static_cast<long long>(percent) * pictureHeight / 100);
  // The lines always fit.
  height = std::max(height, m_maskHeight);
  // Height and top are kept even, so that the band covers whole chroma rows; Draw halves both. An
  // odd height grows by one line, but not beyond the picture's even part.
  height = std::min(height + (height & 1), pictureHeight - (pictureHeight & 1));
  const int y = std::clamp(m_info.y, 0, 100);
  // y is a share of the free lines, 0 at the top and 100 at the bottom: a band of 48 on 480 lines
  // with y 50 starts at 216.
  int top = static_cast<int>(static_cast<long long>(pictureHeight - height) * y / 100);
  top -= top & 1;
  return Rows{top, height};
}

void TitleBand::Render(int pictureHeight) {
  ++m_renders;
  // Set before anything can fail, so a missing font is not looked up again for each picture. The
  // mask then stays empty, and Draw paints the background alone.
  m_rendered = true;
  m_renderedFor = pictureHeight;
  m_mask.clear();
  m_maskWidth = 0;
  m_maskHeight = 0;
  const std::u16string family(m_info.faceName, Units(m_info.faceName, kTitleFaceUnits));
  if (!m_font) {
    m_font = std::make_unique<Font>();
    if (FT_Init_FreeType(&m_font->library) != 0) {
      m_font->library = nullptr;
      PALVO_LOG_ERROR("Lumora: FreeType does not start");
    }
  }
  if (!m_font->library) return;
  // The open face is used again while the family stays the same; after a failed lookup the next
  // rendering tries anew.
  if (!m_font->face || m_font->family != family) {
    if (m_font->face) FT_Done_Face(m_font->face);
    m_font->face = nullptr;
    m_font->family = family;
    std::string file;
    int index = 0;
    if (!FindFace(utf::Utf16ToUtf8(family), file, index) ||
        FT_New_Face(m_font->library, file.c_str(), index, &m_font->face) != 0) {
      m_font->face = nullptr;
      PALVO_LOG_ERROR("Lumora: no face for a title text");
      return;
    }
  }
  FT_Face face = m_font->face;
  const int pixels = PixelSize(pictureHeight);
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels)) != 0) return;
  // 16.16 fixed point, where 0x10000 is 1: an italic point moves right by a fifth of its height
  // above the baseline.
  FT_Matrix shear{0x10000, m_info.italic ? static_cast<FT_Fixed>(kItalicShear * 0x10000) : 0, 0, 0x10000};
  // Set for upright text too, since the face keeps the transform of an earlier italic rendering.
  FT_Set_Transform(face, &shear, nullptr);

  const std::vector<std::u32string> lines = Lines(m_info.text, Units(m_info.text, kTitleTextUnits));
  // FreeType's metrics count 1/64 pixels; the shift by 6 gives whole ones.
  const int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
  const int lineHeight = std::max(1, static_cast<int>(face->size->metrics.height >> 6));
  // Widths first, then the glyphs into a mask that holds every line.
  std::vector<int> widths;
  for (const std::u32string& line : lines) {
    int width = 0;
    for (const char32_t c : line) {
      if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) == 0) width += static_cast<int>(face->glyph->advance.x >> 6);
    }
    // Room for the slant and the thicker strokes: at 48 pixels 12 more for italic and 4 for bold.
    widths.push_back(width + (m_info.italic ? pixels / 4 : 0) + (m_info.bold ? pixels / 16 + 1 : 0));
  }
  // At least 1 wide, so that an empty text still gives a mask, whose height the band has to hold.
  m_maskWidth = std::max(1, *std::max_element(widths.begin(), widths.end()));
  m_maskHeight = lineHeight * static_cast<int>(lines.size());
  m_mask.assign(static_cast<std::size_t>(m_maskWidth) * m_maskHeight, 0);
  const int thickness = std::max(1, pixels / 14);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const int baseline = static_cast<int>(n) * lineHeight + ascender;
    // Places each line inside the widest one: 2 is right, 3 centred, anything else left. Draw
    // places the whole mask by the same codes.
    const int alignOffset = m_info.alignment == 2   ? m_maskWidth - widths[n]
                            : m_info.alignment == 3 ? (m_maskWidth - widths[n]) / 2
                                                    : 0;
    int pen = alignOffset;
    for (const char32_t c : lines[n]) {
      if (FT_Load_Char(face, c, FT_LOAD_NO_BITMAP) != 0) continue;
      FT_GlyphSlot glyph = face->glyph;
      // Only outlines can be emboldened, so the glyph is loaded without bitmaps and rendered
      // afterwards. The strength counts 1/64 pixels: 192, or 3 pixels, at size 48.
      if (m_info.bold && glyph->format == FT_GLYPH_FORMAT_OUTLINE)
        FT_Outline_Embolden(&glyph->outline, std::max<FT_Pos>(64, pixels * 64 / 16));
      if (FT_Render_Glyph(glyph, FT_RENDER_MODE_NORMAL) != 0) continue;
      const FT_Bitmap& bitmap = glyph->bitmap;
      for (unsigned row = 0; row < bitmap.rows; ++row) {
        const int y = baseline - glyph->bitmap_top + static_cast<int>(row);
        if (y < 0 || y >= m_maskHeight) continue;
        for (unsigned column = 0; column < bitmap.width; ++column) {
          const int x = pen + glyph->bitmap_left + static_cast<int>(column);
          if (x < 0 || x >= m_maskWidth) continue;
          std::uint8_t& cell = m_mask[static_cast<std::size_t>(y) * m_maskWidth + x];
          // The boxes of neighbouring glyphs can overlap; the maximum keeps one from erasing the
          // other.
          cell = std::max(cell, bitmap.buffer[row * static_cast<unsigned>(std::abs(bitmap.pitch)) + column]);
        }
      }
      pen += static_cast<int>(glyph->advance.x >> 6);
    }
    // Fills a bar over the line's own width, cut to the mask. At 48 pixels it is 3 lines thick,
    // starting 4 below the baseline for an underline and 14 above it for a strike-out.
    const auto rule = [&](int y) {
      for (int t = 0; t < thickness; ++t) {
        if (y + t < 0 || y + t >= m_maskHeight) continue;
        std::fill_n(m_mask.begin() + static_cast<std::ptrdiff_t>(y + t) * m_maskWidth + alignOffset,
                    std::min(widths[n], m_maskWidth - alignOffset), std::uint8_t{255});
      }
    };
    if (m_info.underline) rule(baseline + std::max(1, pixels / 10));
    if (m_info.strikeOut) rule(baseline - pixels * 3 / 10);
  }
}

void TitleBand::Draw(AVFrame& picture, std::int64_t time) {
  if (picture.format != AV_PIX_FMT_YUV420P || picture.width <= 1 || picture.height <= 1) return;
  const int width = picture.width;
  const int height = picture.height;
  // A negative start means the roll begins with the first picture drawn.
  if (m_start < 0) m_start = time;
  // Only the height matters to the mask; the width comes in when it is placed below.
  if (!m_rendered || m_renderedFor != height) Render(height);
  const Rows rows = BandRows(height);
  if (rows.height <= 0) return;
  // Background.
  if (!m_info.bgClear) {
    const Yuv bg = ToYuv(m_info.bgColor);
    for (int y = rows.top; y < rows.top + rows.height; ++y)
      std::memset(picture.data[0] + static_cast<std::ptrdiff_t>(y) * picture.linesize[0], bg.y, width);
    for (int y = rows.top / 2; y < (rows.top + rows.height) / 2; ++y) {
      std::memset(picture.data[1] + static_cast<std::ptrdiff_t>(y) * picture.linesize[1], bg.u,
                  (width + 1) / 2);
      std::memset(picture.data[2] + static_cast<std::ptrdiff_t>(y) * picture.linesize[2], bg.v,
                  (width + 1) / 2);
    }
  }
  if (m_mask.empty()) return;
  // Where the text starts: aligned, or scrolled through the picture.
  int left = kMargin;
  if (m_info.roll) {
    // One round of the roll, from just outside one edge until the text has left at the other.
    const long long span = static_cast<long long>(width) + m_maskWidth;
    // Scaled to the picture's height, so the speed looks alike at any size; at least one pixel a
    // second, so a roll does not stand still.
    const long long perSecond =
        std::max<long long>(1, static_cast<long long>(m_info.speed) * kScrollPixelsPerCode * height / 240);
    // time counts ten-millionths of a second. With width 640, a mask of 160 and 100 pixels a
    // second, 9 s give 900 % 800 = 100: left is -60 for direction 2, which enters at the left, and
    // 540 otherwise.
    const long long moved = std::max<long long>(0, time - m_start) * perSecond / 10'000'000 % span;
    left = m_info.direction == 2 ? static_cast<int>(moved - m_maskWidth) : static_cast<int>(width - moved);
  } else if (m_info.alignment == 2) {
    left = width - m_maskWidth - kMargin;
  } else if (m_info.alignment == 3) {
    left = (width - m_maskWidth) / 2;
  }
  const int top = rows.top + (rows.height - m_maskHeight) / 2;
  const Yuv text = ToYuv(m_info.fontColor);
  for (int my = 0; my < m_maskHeight; ++my) {
    const int y = top + my;
    // A mask higher than the band, as on a very low picture, loses the lines outside it.
    if (y < rows.top || y >= rows.top + rows.height) continue;
    std::uint8_t* luma = picture.data[0] + static_cast<std::ptrdiff_t>(y) * picture.linesize[0];
    std::uint8_t* u = picture.data[1] + static_cast<std::ptrdiff_t>(y / 2) * picture.linesize[1];
    std::uint8_t* v = picture.data[2] + static_cast<std::ptrdiff_t>(y / 2) * picture.linesize[2];
    const std::uint8_t* coverage = m_mask.data() + static_cast<std::size_t>(my) * m_maskWidth;
    // Cuts the mask to the picture: with left at -60 its first 60 columns are skipped.
    const int from = std::max(0, -left);
    const int to = std::min(m_maskWidth, width - left);
    for (int mx = from; mx < to; ++mx) {
      const int alpha = coverage[mx];
      if (alpha == 0) continue;
      const int x = left + mx;
      luma[x] = Blend(luma[x], text.y, alpha);
      // Chroma once per 2 x 2 block, from its even line and column.
      if ((y & 1) == 0 && (x & 1) == 0) {
        u[x / 2] = Blend(u[x / 2], text.u, alpha);
        v[x / 2] = Blend(v[x / 2], text.v, alpha);
      }
    }
  }
}

}  // namespace lumora
