#pragma once

// A plain text drawn into the bounds of its two points (the editor's
// corners) with its font, the font's colour and alpha, and its string
// format. An empty text draws nothing.
//
// GUI thread only.

#include "quarv/BaseRectMeta.h"
#include "quarv/QuarvFont.h"
#include "quarv/QuarvStringFormat.h"

namespace quarv {

class TTextMeta : public TBaseRectMeta {
  QUARV_RTTI_CLASS()

 public:
  // The default font at 14 points; a format of flags 0, no trimming and
  // near alignment both ways.
  TTextMeta();
  ~TTextMeta() override;

  TQuarvFont& Font() const { return *m_font; }
  TQuarvStringFormat& StrFmt() const { return *m_strFmt; }
  QString Text;

  void Draw(QPainter& g) override;

 private:
  std::unique_ptr<TQuarvFont> m_font;
  std::unique_ptr<TQuarvStringFormat> m_strFmt;
};

}  // namespace quarv
