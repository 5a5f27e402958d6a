#pragma once

// A rich text: lines of characters in fonts of their own (gui/model's
// TWBRichText), drawn with its top-left at the first point.
//
// GUI thread only.

#include "quarv/BaseRectMeta.h"
#include "quarv/WBRichText.h"

namespace quarv {

class TWBRichTextMeta : public TBaseRectMeta {
  QUARV_RTTI_CLASS()

 public:
  TWBRichTextMeta();
  ~TWBRichTextMeta() override;

  TWBRichText& RichText() const { return *m_richText; }

  void Draw(QPainter& g) override;

 private:
  std::unique_ptr<TWBRichText> m_richText;
};

}  // namespace quarv
