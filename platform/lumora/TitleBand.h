#pragma once

// One title text of a local channel (a caption or a banner) as the engine
// draws it into captured pictures: a band across the picture at the
// record's height and position, filled with its background colour unless it
// is clear, holding the text's lines in the record's face (found through
// fontconfig; a face it cannot match gives its default sans face), size,
// weight, slant, underline and strike-out, aligned or scrolling
// horizontally. The text's rendering (its coverage mask) is kept until the
// text, its style or the picture's size changes; each picture only places
// and blends it.
//
// Not thread-safe: the channel calls it under a lock of its own.

#include <cstdint>
#include <memory>
#include <vector>

#include "lumora/TitleBanner.h"

struct AVFrame;

namespace lumora {

class TitleBand {
 public:
  // Scrolling speed: the record's code times this many pixels per second
  // on a picture 240 lines high (more on a higher one).
  static constexpr int kScrollPixelsPerCode = 4;
  // Margin of an aligned text from the picture's side, in pixels.
  static constexpr int kMargin = 4;

  // start: the time (100-ns units) the scrolling counts from; negative:
  // the first picture's.
  TitleBand(const TitleBannerInfo& info, std::int64_t start);
  ~TitleBand();
  TitleBand(const TitleBand&) = delete;
  TitleBand& operator=(const TitleBand&) = delete;

  // A new record; the rendering is kept when only the start would change.
  void Set(const TitleBannerInfo& info);
  // Draws into picture (writable 8-bit 4:2:0) at its time.
  void Draw(AVFrame& picture, std::int64_t time);

  // The band's rows on a picture of this height: [top, top + height).
  struct Rows {
    int top;
    int height;
  };
  Rows BandRows(int pictureHeight) const;
  // How many times the text was rendered (for tests of the cache).
  int Renders() const { return m_renders; }

 private:
  struct Font;
  // Renders m_info's text for a picture of this height into m_mask.
  void Render(int pictureHeight);
  int PixelSize(int pictureHeight) const;

  TitleBannerInfo m_info;
  std::int64_t m_start;
  std::unique_ptr<Font> m_font;
  bool m_rendered = false;
  int m_renderedFor = 0;  // picture height
  std::vector<std::uint8_t> m_mask;
  int m_maskWidth = 0;
  int m_maskHeight = 0;
  int m_renders = 0;
};

}  // namespace lumora
