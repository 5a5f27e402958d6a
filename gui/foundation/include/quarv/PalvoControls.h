#pragma once

// The small controls that the forms of every subsystem share: an edit with
// a placeholder, an owner-drawn grid, a volume track bar with a level bar, a
// memo with a length limit, a label with an end ellipsis, a spin edit that
// ignores half-typed numbers, panels that ignore system commands while full
// screen, border lines, a 20 x 20 avatar list; and the tab buttons with a
// close sub-button, a speed button that shows one frame of a wide glyph and
// the background of an empty conference window.
//
// What the controls need of the application comes through registrations:
// the user avatar lookup of TSmallAvatarImageList (the user registry and
// its avatar objects register it).
//
// GUI thread only.

#include <QDialog>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QHash>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <vector>

#include "quarv/IconsForm.h"
#include "quarv/MovableCtrls.h"
#include "quarv/QuarvGDIPUtils.h"
#include "quarv/QuarvVclUtils.h"
#include "quarv/SkinObject.h"

namespace quarv {

// Where a control docks inside its parent; it follows the parent's size.
enum class TControlAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

// A widget that keeps itself docked to one side of its parent.
class TAlignedWidget : public QWidget {
 public:
  explicit TAlignedWidget(QWidget* parent = nullptr);
  TControlAlign Align() const { return m_align; }
  void SetAlign(TControlAlign align);
  // Places the widget again by its dock (after its own width or height changed).
  void Realign();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void Watch();
  TControlAlign m_align = TControlAlign::alNone;
  QPointer<QWidget> m_watched;
};

// ---- timer and image list ----

class TPalvoTimer : public QTimer {
 public:
  using QTimer::QTimer;
};

class TSmallAvatarImageList : public TImageList {
 public:
  static constexpr int kSize = 20;
  // Fills the user's 20 x 20 colour avatar; false when the user is unknown.
  using UserAvatarLookup = std::function<bool(qint64 userId, QImage& avatar)>;
  static void SetUserAvatarLookup(UserAvatarLookup lookup);

  // Picture 0 is the default avatar.
  TSmallAvatarImageList();
  // The picture of the user, added once; 0 (the default avatar) for a user
  // the registry does not know, which is not cached.
  int GetUserImageIndex(qint64 userId);

 private:
  QHash<QString, int> m_indexOfUser;
};

// ---- edits ----

// Shows a grey placeholder over the edit while it is empty and unfocused.
// The placeholder is a borderless read-only edit beside it in its parent;
// an edit without a parent shows none.
class TPlaceholderEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit TPlaceholderEdit(QWidget* parent = nullptr);
  ~TPlaceholderEdit() override;

  QString Placeholder() const { return m_placeholder; }
  void SetPlaceholder(const QString& text);
  int PlaceholderIndentX() const { return m_indentX; }
  void SetPlaceholderIndentX(int value);
  int PlaceholderIndentY() const { return m_indentY; }
  void SetPlaceholderIndentY(int value);
  int PlaceholderRightIndent() const { return m_rightIndent; }
  void SetPlaceholderRightIndent(int value);

  void ShowPlaceholder();
  void HidePlaceholder();
  // The overlay once created, else null.
  QLineEdit* Overlay() const { return m_overlay; }

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class TPlaceholderOverlay;
  void PlaceOverlay();

  QString m_placeholder;
  int m_indentX = 0;
  int m_indentY = 0;
  int m_rightIndent = 0;
  // Tells the edit when it goes (its parent may free it first).
  QLineEdit* m_overlay = nullptr;
};

// Ignores errors of the change notification: a half-typed number raises nothing.
class TQuarvDecimalSpinEdit : public QDoubleSpinBox {
 public:
  explicit TQuarvDecimalSpinEdit(QWidget* parent = nullptr);
  TNotifyEvent OnChange;
};

// ---- grid ----

// An owner-drawn grid of equal cells with a current and a hot cell.
class TSimpleDrawGrid : public TQuarvCustomControl {
 public:
  using DrawCellEvent = std::function<void(QObject* sender, QPainter& canvas, int cellIndex)>;

  explicit TSimpleDrawGrid(QWidget* parent = nullptr);

  int Col() const { return m_col; }
  void SetCol(int value);
  int Row() const { return m_row; }
  void SetRow(int value);
  int ColCount() const { return m_colCount; }
  void SetColCount(int value);
  int RowCount() const { return m_rowCount; }
  void SetRowCount(int value);
  QColor Color() const { return m_color; }
  void SetColor(const QColor& value);
  int HotRow() const { return m_hotRow; }
  int HotCol() const { return m_hotCol; }

  int CellIndex(int row, int col) const { return col + row * m_colCount; }
  // Empty when either count is not positive.
  QRect GetCellRect(int index) const;
  // Left and top edges inclusive; false when no cell holds the point.
  bool CellAtPos(int x, int y, int& row, int& col) const;
  int GetHotIndex() const { return CellIndex(m_hotRow, m_hotCol); }

  DrawCellEvent OnDrawCell;

 protected:
  virtual void DrawCell(QPainter& canvas, int cellIndex);
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  int m_col = 0;
  int m_row = 0;
  int m_colCount = 0;
  int m_rowCount = 0;
  int m_hotRow = 0;
  int m_hotCol = 0;
  QColor m_color = Qt::white;
};

// ---- track bar ----

// A horizontal slider that jumps to a click and paints a sound level bar
// over its track (never past the slider).
class TVolumeTrackBar : public QSlider {
 public:
  static constexpr QRgb kLevelColor = 0xFF008AFFu;

  explicit TVolumeTrackBar(QWidget* parent = nullptr);
  int Level() const { return m_level; }
  void SetLevel(int value);
  // The level bar: from x 12, 7 pixels high, vertically centred; empty
  // when there is nothing to show.
  QRect LevelRect() const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  int ThumbLength() const;
  int m_level = 0;
};

// ---- length-limited memo ----

// 0: bytes in the system code page (UTF-8 here), 1: UTF-8 bytes, 2: UTF-16
// code units. Any other unit raises EAssertionFailed.
int CalcTextLength(int lengthUnit, const QString& text);

// A memo whose text never grows past MaxLength in its unit: typing, input
// methods and pasting are refused or cut.
class TLimitLengthDemo : public QPlainTextEdit {
 public:
  static constexpr int kDefaultMaxLength = 300;

  explicit TLimitLengthDemo(QWidget* parent = nullptr);
  int LengthUnit() const { return m_lengthUnit; }
  void SetLengthUnit(int value);
  int MaxLength() const { return m_maxLength; }
  void SetMaxLength(int value);
  int TextLength() const { return CalcTextLength(m_lengthUnit, toPlainText()); }
  // Removes characters from the end until the text fits; the caret stays.
  void CutToLimit();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  bool Fits(const QString& added) const;
  int m_lengthUnit = 0;
  int m_maxLength = kDefaultMaxLength;
};

// ---- label ----

// Without AutoSize the caption ends in "..." where it does not fit; a
// word-wrapped caption is cut at word ends until its lines fit.
class TAutoEndEllipseLabel : public TMvsLabel {
 public:
  explicit TAutoEndEllipseLabel(QWidget* parent = nullptr);
  bool AutoSize() const { return m_autoSize; }
  void SetAutoSize(bool value);
  // The text drawn for a word-wrapped caption in a client rectangle.
  static QString FitWrappedText(const QString& text, const QFont& font, const QSize& client);
  // The text as painted now.
  QString ShownText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool m_autoSize = true;
};

// ---- panels ----

// A panel detached as a full-screen window ignores the system's commands
// (close, minimise, maximise) while it is a window of its own.
template <class Base>
class TFullScreenPanel : public Base {
 public:
  using Base::Base;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
};

class TsSupportFullScreenPanel : public TFullScreenPanel<QFrame> {
 public:
  using TFullScreenPanel::TFullScreenPanel;
};
class TTntSupportFullScreenPanel : public TFullScreenPanel<QFrame> {
 public:
  using TFullScreenPanel::TFullScreenPanel;
};

// ---- borders ----

// A grey border line, plain or fading out at both ends (Shadow).
class TBorderPaintBox : public TAlignedWidget {
 public:
  static constexpr QRgb kGray = 0xFF808080u;
  explicit TBorderPaintBox(QWidget* parent = nullptr);
  bool Shadow() const { return m_shadow; }
  void SetShadow(bool value);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool m_shadow = false;
};

class TLeftBorder : public TBorderPaintBox {
 public:
  explicit TLeftBorder(QWidget* parent = nullptr);
};

// A 1-pixel light grey line docked to one side of its parent.
class TConfBorderLine : public TAlignedWidget {
 public:
  static constexpr QRgb kLineColor = 0xFFD5D5D5u;
  explicit TConfBorderLine(QWidget* parent = nullptr);
  // Top, bottom, left or right: 1 pixel thick there, and visible.
  void SetBorderAlign(TControlAlign align);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// ---- tab buttons ----

// The close sub-button of a tab: painted from its skin section (a cross
// without one). Not a push button, so that no style sheet sizes it.
class TIconCloseButton : public QAbstractButton {
 public:
  explicit TIconCloseButton(QWidget* parent);
  QString SkinSection() const { return m_skinSection; }
  void SetSkinSection(const QString& section);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_skinSection;
};

// A skinned button with a close sub-button, used as a tab. It paints its
// skin section ("BUTTON" unless set) into a cache: normal, hot, down (also
// while Down is set) or disabled.
class TIconButton : public QPushButton, public ISkinCachedControl {
  Q_OBJECT

 public:
  static constexpr int kCheckMs = 200;
  // The caption starts this far from the left edge.
  static constexpr int kCaptionLeft = 8;
  static constexpr QRgb kMarkColor = 0xFFFF0000u;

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
  bool CheckTimerActive() const { return m_checkTimer->isActive(); }
  bool IsClosing() const { return m_closing; }
  // The look painted now: 0 normal, 1 hot, 2 down, 3 disabled.
  int SkinState() const;
  // Where the caption and the icon go.
  QRect CaptionRect() const;
  QRect GlyphRect() const;

  void RebuildSkinCache() override;
  // A size that a style sheet's minimum does not override.
  void KeepFixedSize(const QSize& size);

  TNotifyEvent OnCloseButtonClick;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // One tick of the sub-button check.
  void CheckTick();
  virtual QPoint GlobalCursorPos() const;
  // The sub-button was clicked: the handler runs with the closing flag up.
  void CloseButtonClicked();

 private:
  void PlaceCloseButton();
  void ShowCloseButton(bool visible);
  QSize m_keptSize;
  void PaintCache(QImage& cache) const;

  TIconCloseButton* m_close;
  QTimer* m_checkTimer;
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

// A data-sharing tab of the conference window.
class TConfWBoardTabButton : public TIconButton {
  Q_OBJECT

 public:
  static constexpr int kHeight = 25;
  static constexpr int kMinWidth = 100;
  static constexpr int kMaxWidth = 200;
  // Room for the caption beside the icon, the padding and the close button.
  static constexpr int kExtraWidth = 70;
  static constexpr int kMaxCaptionWidth = 130;

  TConfWBoardTabButton(QWidget* panel, const QString& caption, const QString& id);
  QString Id() const { return m_id; }
  void SetId(const QString& id) { m_id = id; }
  int Number() const { return m_number; }
  void SetNumber(int value) { m_number = value; }

 private:
  QString m_id;
  int m_number = 0;
};

// The tab buttons of one tab bar; buttons still held are freed with the list.
class TConfWBoardTabButtonList {
 public:
  TConfWBoardTabButtonList() = default;
  ~TConfWBoardTabButtonList();
  TConfWBoardTabButtonList(const TConfWBoardTabButtonList&) = delete;
  TConfWBoardTabButtonList& operator=(const TConfWBoardTabButtonList&) = delete;

  int Count() const { return static_cast<int>(m_items.size()); }
  void Add(TConfWBoardTabButton* button) { m_items.emplace_back(button); }
  // Null for an index out of range or a button freed elsewhere.
  TConfWBoardTabButton* GetItem(int index) const;
  // Frees the button.
  void Delete(int index);
  int IndexOfId(const QString& id) const;
  TConfWBoardTabButton* FindById(const QString& id) const;
  // The largest Number; 0 for an empty list.
  int MaxNumber() const;

 private:
  std::vector<QPointer<TConfWBoardTabButton>> m_items;
};

// ---- speed buttons ----

class TsSpeedButtonEx : public QToolButton {
 public:
  using QToolButton::QToolButton;
};

// A speed button whose glyph is a strip; with four frames (NumGlyphs 4) it
// shows the frame of its state: normal, hot, down.
class TWideImageSpeedButton : public QToolButton {
 public:
  explicit TWideImageSpeedButton(QWidget* parent = nullptr);
  const QImage& Glyph() const { return m_glyph; }
  void SetGlyph(const QImage& glyph);
  int NumGlyphs() const { return m_numGlyphs; }
  void SetNumGlyphs(int value);
  // A pressed button shifts its glyph by (1, 1) unless this is off.
  bool DownOffset() const { return m_downOffset; }
  void SetDownOffset(bool value);
  // 0 normal, 1 hot, 2 down.
  int SkinState() const;
  // The visible glyph area (one frame), as painted now.
  QRect GlyphRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage m_glyph;
  int m_numGlyphs = 1;
  bool m_downOffset = true;
};

// ---- conference background ----

// The background of an empty conference window: "Conf/MainBg.png" of the
// localized images centred, and the default avatar in grey above the centre.
class TConfWelcomeControl : public TAlignedWidget {
 public:
  static constexpr QRgb kBackColor = 0xFFECECECu;
  static constexpr int kLogoRaise = 32;

  explicit TConfWelcomeControl(QWidget* parent = nullptr);
  const TQuarvBitmap& BackgroundPicture() const { return m_background; }
  const TQuarvBitmap& Logo() const { return m_logo; }
  // Each pixel grey at min((R + G + B) / 3 + 20, 255), alpha kept.
  static QImage LightGray(const QImage& image);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TQuarvBitmap m_background;
  TQuarvBitmap m_logo;
};

}  // namespace quarv
