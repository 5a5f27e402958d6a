#pragma once

// Saves every format on the clipboard when created and puts them back, in
// the same order, when freed: used around operations that borrow the
// clipboard. GUI thread only.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <utility>
#include <vector>

namespace quarv {

class TQuarvClipboardRecall {
 public:
  TQuarvClipboardRecall();
  ~TQuarvClipboardRecall();
  TQuarvClipboardRecall(const TQuarvClipboardRecall&) = delete;
  TQuarvClipboardRecall& operator=(const TQuarvClipboardRecall&) = delete;

  int FormatCount() const { return static_cast<int>(m_formats.size()); }

 private:
  std::vector<std::pair<QString, QByteArray>> m_formats;
  QImage m_image;
  bool m_hasImage = false;
};

}  // namespace quarv
