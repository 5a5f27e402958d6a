#pragma once

// A paint box that draws a skin section as its frame.
//
// GUI thread only.

#include <QString>
#include <QWidget>

namespace quarv {

// The frame is the skin section ("ALPHAEDIT" unless set), in its hot look
// while the pointer is over the box.
class TEditPaintBox : public QWidget {
  Q_OBJECT

 public:
  explicit TEditPaintBox(QWidget* parent = nullptr);
  ~TEditPaintBox() override;
  QString SkinSection() const { return m_skinSection; }
  void SetSkinSection(const QString& name);
  bool IsHot() const { return m_hot; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QString m_skinSection = QStringLiteral("ALPHAEDIT");
  bool m_hot = false;
};

}  // namespace quarv
