#pragma once

// A page button of an options navigator: icon and caption left-aligned,
// checked while its page is the one shown. It keeps the page once made.
//
// GUI thread only.

#include <QPointer>
#include <QPushButton>

namespace quarv {

class TBaseOptionsFrame;

class TNavBtn : public QPushButton {
  Q_OBJECT

 public:
  explicit TNavBtn(QWidget* parent = nullptr);

  // Wide enough for the bold caption the skin draws while checked, so that
  // a column sized by it never cuts the shown page's title.
  QSize sizeHint() const override;

  // Null until the page was first shown.
  QPointer<TBaseOptionsFrame> Page;

  static constexpr int kMargin = 8;
  static constexpr int kSpacing = 12;
};

}  // namespace quarv
