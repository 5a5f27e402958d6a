#pragma once

// TContentImage: the picture of a balloon's picture piece, stretched over
// its container with the piece's hint; an animated GIF plays through a
// QMovie, paused while the control is hidden (a long conversation holds
// many). Presses, clicks and double clicks are told through signals (the
// view decides what they do).
//
// GUI thread only.

#include <QWidget>

#include "quarv/ChatPicture.h"

class QBuffer;
class QMovie;

namespace quarv {

class TContentImage : public QWidget {
  Q_OBJECT

 public:
  explicit TContentImage(QWidget* parent = nullptr);
  ~TContentImage() override;

  void SetPicture(const TChatPicture& picture);
  const QImage& Image() const { return m_image; }
  bool Animated() const { return m_movie != nullptr; }
  // Opaque: white behind the picture; else what lies below shows through.
  void SetOpaque(bool value);

 Q_SIGNALS:
  void Pressed();
  void Clicked();
  void DoubleClicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void StopMovie();

  QImage m_image;
  QBuffer* m_buffer = nullptr;
  QMovie* m_movie = nullptr;
  bool m_pressed = false;
  bool m_opaque = true;
};

}  // namespace quarv
