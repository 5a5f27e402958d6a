#pragma once

// TGraphicContent: a picture or an emoticon inside a message balloon,
// shown by a child control of the view (TImageContainer with its
// TContentImage) that the view places over the piece's box whenever the
// row is painted and hides while it is not. The piece keeps the decoded
// picture; its natural size is the picture's, or the item's Width and
// Height when it does not resize with the view.
//
// GUI thread only.

#include <QPointer>
#include <QString>

#include "quarv/BaseRectContent.h"
#include "quarv/ChatPicture.h"
#include "quarv/ImageContainer.h"

class QWidget;

namespace quarv {

class TGraphicContent : public TBaseRectContent {
 public:
  // The control is made hidden, parented to the view's viewport.
  explicit TGraphicContent(QWidget* viewport);
  ~TGraphicContent() override;

  void SetPicture(TChatPicture picture);
  const TChatPicture& Picture() const { return m_picture; }
  TImageContainer* Container() const { return m_container.data(); }
  // The size the piece shows at when given the available width.
  QSizeF SizeFor(double availableWidth) const;

  bool AutoResize = true;
  QString FileExt;
  QString GUID;
  bool IsFace = false;
  QString Hint;
  // The item's size, used when the picture does not resize.
  int FixedWidth = 0;
  int FixedHeight = 0;

 private:
  TChatPicture m_picture;
  QPointer<TImageContainer> m_container;
};

}  // namespace quarv
