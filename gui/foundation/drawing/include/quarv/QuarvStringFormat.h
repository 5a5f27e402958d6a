#pragma once

// A string format kept in object XML: alignment, trimming and flags as
// QPainter text needs them.

#include <Qt>

#include "quarv/GdipTypes.h"
#include "quarv/QuarvPersistent.h"

namespace quarv {

// What a drawing library string format means for QPainter text.
struct TGPStringFormat {
  Qt::Alignment Alignment = Qt::AlignLeft | Qt::AlignTop;
  Qt::TextElideMode Elide = Qt::ElideNone;
  bool Wrap = true;
  bool Clip = true;
  bool RightToLeft = false;
};

class TQuarvStringFormat : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  int Flags() const { return m_flags; }
  void SetFlags(int value) { Set(m_flags, value); }
  TGPStringAlignment HorzAlign() const { return m_horzAlign; }
  void SetHorzAlign(TGPStringAlignment value) { Set(m_horzAlign, value); }
  TGPStringTrimming Trimming() const { return m_trimming; }
  void SetTrimming(TGPStringTrimming value) { Set(m_trimming, value); }
  TGPStringAlignment VertAlign() const { return m_vertAlign; }
  void SetVertAlign(TGPStringAlignment value) { Set(m_vertAlign, value); }

  const TGPStringFormat& GetGPStringFormat() const;

 private:
  template <class T>
  void Set(T& field, const T& value) {
    if (field == value) return;
    field = value;
    m_dirty = true;
  }

  int m_flags = 0;
  TGPStringAlignment m_horzAlign = StringAlignmentNear;
  TGPStringTrimming m_trimming = StringTrimmingNone;
  TGPStringAlignment m_vertAlign = StringAlignmentNear;
  mutable TGPStringFormat m_format;
  mutable bool m_dirty = true;
};

}  // namespace quarv
