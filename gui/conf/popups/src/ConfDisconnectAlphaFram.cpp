/*
 * The constructor grabs the owner into FBitmap through Darkened, hands that image by reference to
 * a child box that paints it stretched to its own size, and only then shows and raises the frame.
 */
#include "quarv/ConfDisconnectAlphaFram.h"

#include <QPainter>
#include <QVBoxLayout>

namespace quarv {

namespace {

// Paints the frame's picture stretched over itself.
class TPictureBox : public QWidget {
 public:
  TPictureBox(QWidget* parent, const QImage& picture) : QWidget(parent), m_picture(picture) {
    setObjectName(QStringLiteral("PaintBox"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter g(this);
    g.drawImage(rect(), m_picture);
  }

 private:
  // Refers to the frame's FBitmap, not to a copy, so the image must stay alive as long as the box
  // can paint.
  const QImage& m_picture;
};

}  // namespace

QImage TConfDisconnectAlphaFrame::Darkened(const QImage& picture) {
  QImage image = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter g(&image);
  // Black at alpha 128 leaves 127/255 of each channel, so 200 becomes about 100.
  g.fillRect(image.rect(), QColor(0, 0, 0, kDarkenAlpha));
  return image;
}

TConfDisconnectAlphaFrame::TConfDisconnectAlphaFrame(QWidget* owner)
    : TBaseConfMainFrame(owner), FBitmap(Darkened(owner->grab(owner->rect()).toImage())) {
  Q_ASSERT(owner != nullptr);
  setObjectName(QStringLiteral("ConfDisconnectAlphaFrame"));
  PaintBox = new TPictureBox(pnlFrameClient, FBitmap);
  auto* layout = new QVBoxLayout(pnlFrameClient);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(PaintBox);
  hide();
  setGeometry(owner->rect());
  AfterConstruction();
  show();
  raise();
  PaintBox->update();
}

TConfDisconnectAlphaFrame::~TConfDisconnectAlphaFrame() = default;

}  // namespace quarv
