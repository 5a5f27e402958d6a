/*
 * Shows one chat picture, still or animated, stretched over the widget, and reports mouse presses
 * and clicks as signals. SetPicture stores the image and, for an animation, starts a movie whose
 * frames replace it; paintEvent draws whatever m_image holds.
 */
#include "quarv/ContentImage.h"

#include <QBuffer>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>

namespace quarv {

TContentImage::TContentImage(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

TContentImage::~TContentImage() { StopMovie(); }

// The movie reads from the buffer, so it must be deleted first.
void TContentImage::StopMovie() {
  delete m_movie;
  m_movie = nullptr;
  delete m_buffer;
  m_buffer = nullptr;
}

void TContentImage::SetPicture(const TChatPicture& picture) {
  StopMovie();
  m_image = picture.Image();
  if (picture.Animated()) {
    m_buffer = new QBuffer(this);
    m_buffer->setData(picture.AnimationBytes());
    m_buffer->open(QIODevice::ReadOnly);
    m_movie = new QMovie(m_buffer, QByteArray("gif"), this);
    connect(m_movie, &QMovie::frameChanged, this, [this] {
      m_image = m_movie->currentImage();
      update();
    });
    m_movie->start();
    // A widget that is not visible gets no hide event to pause the movie, so it is paused here and
    // showEvent resumes it.
    if (!isVisible()) m_movie->setPaused(true);
  }
  update();
}

void TContentImage::SetOpaque(bool value) {
  m_opaque = value;
  // The attribute stops Qt from clearing the background, so it may be set only while paintEvent
  // fills the whole rectangle.
  setAttribute(Qt::WA_OpaquePaintEvent, value);
  update();
}

void TContentImage::showEvent(QShowEvent*) {
  if (m_movie != nullptr) m_movie->setPaused(false);
}

void TContentImage::hideEvent(QHideEvent*) {
  if (m_movie != nullptr) m_movie->setPaused(true);
}

void TContentImage::paintEvent(QPaintEvent*) {
  QPainter g(this);
  if (m_opaque) g.fillRect(rect(), Qt::white);
  if (!m_image.isNull()) {
    g.setRenderHint(QPainter::SmoothPixmapTransform);
    g.drawImage(rect(), m_image);
  }
}

void TContentImage::mousePressEvent(QMouseEvent* event) {
  m_pressed = event->button() == Qt::LeftButton;
  event->accept();
  Q_EMIT Pressed();
}

void TContentImage::mouseReleaseEvent(QMouseEvent* event) {
  // Dragging off the picture before the release cancels the click.
  const bool click =
      m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  m_pressed = false;
  event->accept();
  if (click) Q_EMIT Clicked();
}

void TContentImage::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() == Qt::LeftButton) Q_EMIT DoubleClicked();
}

}  // namespace quarv
