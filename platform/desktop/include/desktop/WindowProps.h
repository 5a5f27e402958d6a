#pragma once

// Readers of the window properties other programs write: a window's title
// and its _NET_WM_ICON. What they read is outside input; a malformed value
// gives an empty result, never a read past its end.
// Any thread.

#include <QImage>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace palvo::desktop {

// Titles longer than this are cut: a list row shows far less, and a
// program may write megabytes into its name.
constexpr int kMaxTitleLength = 1000;
// Icons larger than this are skipped: nobody draws one, and width x height
// items would be read for it.
constexpr uint32_t kMaxIconSide = 1024;
// The size the picker's rows draw icons at.
constexpr int kPreferredIconSide = 32;

// _NET_WM_NAME's bytes as UTF-8 (utf8 true) or WM_NAME's as Latin-1, cut
// to kMaxTitleLength characters, stopped at the first NUL.
QString DecodeTitle(const char* bytes, std::size_t size, bool utf8);

// The _NET_WM_ICON items (each 32 bits: width, height, then width x height
// ARGB pixels, repeated) to the image whose larger side is nearest
// preferredSide (the larger on a tie). An image whose sizes do not fit the
// items left, or exceed kMaxIconSide, ends the reading: the images before
// it still count. Null when none fits.
QImage ReadNetWmIcon(const uint32_t* items, std::size_t count, int preferredSide = kPreferredIconSide);

}  // namespace palvo::desktop
