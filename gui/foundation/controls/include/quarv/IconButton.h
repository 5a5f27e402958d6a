#pragma once

// A skinned button with a close sub-button, used as a tab. The close
// sub-button follows the pointer's entering and leaving.
//
// GUI thread only.

#include <QImage>
#include <QPushButton>
#include <QString>

#include "quarv/IconCloseButton.h"
#include "quarv/SkinHooks.h"

namespace quarv {

// A skinned button with a close sub-button, used as a tab. It paints its
// skin section ("BUTTON" unless set) into a cache: normal, hot, down (also
// while Down is set) or disabled.
class TIconButton : public QPushButton, public ISkinCachedControl {
  Q_OBJECT

 public:
  // The caption starts this far from the left edge.
  static constexpr int kCaptionLeft = 8;
  static constexpr QRgb kMarkColor = 0xFFFF0000u;
  // The mark is this wide and high, and this far after a caption without icon.
  static constexpr int kMarkSize = 8;
  static constexpr int kMarkGap = 3;

  explicit TIconButton(QWidget* parent = nullptr);
  ~TIconButton() override;

  // When the sub-button shows: 0 never, 1 while down, 2 while the mouse is
  // over a down button, 3 always.
  int CloseButtonMode() const { return m_closeMode; }
  void SetCloseButtonMode(int mode);
  void SetCloseButtonWidth(int value);
  void SetCloseButtonHeight(int value);
  int CloseButtonRightMargin() const { return m_closeRightMargin; }
  void SetCloseButtonRightMargin(int value);
  void SetCloseButtonHint(const QString& text);
  TIconCloseButton* CloseButton() const { return m_close; }
  QRect GetCloseButtonBounds() const { return m_close->geometry(); }
  bool Marked() const { return m_marked; }
  void SetMarked(bool value);
  // The tab's selected state; a pressed button counts as down too.
  bool Down() const { return m_down || isDown(); }
  void SetDown(bool value);
  QString SkinSection() const { return m_skinSection; }
  void SetSkinSection(const QString& section);
  bool IsClosing() const { return m_closing; }
  // The look painted now: 0 normal, 1 hot, 2 down, 3 disabled.
  int SkinState() const;
  // Where the caption and the icon go.
  QRect CaptionRect() const;
  QRect GlyphRect() const;
  // Where the red mark goes.
  QRect MarkRect() const;

  void RebuildSkinCache() override;

  // A size that a style sheet's minimum does not override.
  void KeepFixedSize(const QSize& size);

 Q_SIGNALS:
  // The close sub-button was clicked; the closing flag is up while the
  // receivers run.
  void CloseButtonClick();

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The sub-button's visibility by mode, with the pointer inside or not.
  void UpdateCloseButton(bool mouseInside);
  // The sub-button was clicked: the handler runs with the closing flag up.
  void CloseButtonClicked();

 private:
  void PlaceCloseButton();
  void ShowCloseButton(bool visible);
  QSize m_keptSize;
  void PaintCache(QImage& cache) const;

  TIconCloseButton* m_close;
  int m_closeMode = 2;
  int m_closeRightMargin = 0;
  bool m_marked = false;
  bool m_down = false;
  bool m_hot = false;
  bool m_closing = false;
  bool m_closePressed = false;
  QString m_skinSection = QStringLiteral("BUTTON");
  QImage m_cache;
  QString m_cacheKey;
};

}  // namespace quarv
