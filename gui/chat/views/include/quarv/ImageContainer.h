#pragma once

// TImageContainer: the opaque, white child control of the balloon view
// that holds a picture piece's TContentImage over its whole client area.
// An emoticon's container is see-through: the balloon shows around it.
//
// GUI thread only.

#include <QWidget>

namespace quarv {

class TContentImage;

class TImageContainer : public QWidget {
  Q_OBJECT

 public:
  explicit TImageContainer(QWidget* parent = nullptr);

  TContentImage* Image() const { return m_image; }
  void SetOpaque(bool value);
  bool Opaque() const { return m_opaque; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  TContentImage* m_image;
  bool m_opaque = true;
};

}  // namespace quarv
