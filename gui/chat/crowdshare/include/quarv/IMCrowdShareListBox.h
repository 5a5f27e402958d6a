#pragma once

// TIMCrowdShareListBox: the rows of a crowd's shared files. A row is 25
// pixels high, the selected one 50 (its second line names the uploader,
// the upload date and the size); each shows the file's icon and name, a
// running transfer's progress, and the row buttons of its state: menu and
// download while the row is hot or selected and the file idle, pause or
// resume and stop while it transfers.
//
// The list owns its files. The hot row, the pressed flag and the buttons'
// rectangles are the view's: worked out when it paints, so a click hits
// what was drawn. A left press on a button emits ButtonClick; the menu key
// on the selected row emits MenuRequested.
//
// GUI thread only.

#include <QHash>
#include <array>

#include "quarv/BaseDrawListBox.h"
#include "quarv/CrowdFileList.h"

namespace quarv {

class TCrowdFile;

// The row buttons, in the order a press tests them.
enum class TCrowdShareBtn { None, Menu, Download, Pause, Resume, Stop };

class TIMCrowdShareListBox : public TBaseDrawListBox {
  Q_OBJECT

 public:
  static constexpr int kSmallRowHeight = 25;
  static constexpr int kLargeRowHeight = 50;
  static constexpr int kProgressWidth = 100;
  static constexpr int kProgressHeight = 10;

  explicit TIMCrowdShareListBox(QWidget* parent = nullptr);
  ~TIMCrowdShareListBox() override;

  TCrowdFileList& Files() { return m_files; }
  const TCrowdFileList& Files() const { return m_files; }
  TCrowdFile* AddFile(std::unique_ptr<TCrowdFile> file);
  // Frees the file; the hot and selected rows forget it.
  void RemoveFile(TCrowdFile* file);
  // The same by row, leaving the row count to the caller (a refresh removes many).
  void RemoveFileAt(int row);
  void UpdateRowCount();
  TCrowdFile* FileAt(int row) const;
  TCrowdFile* SelectedFile() const { return m_selected; }
  void SelectOnly(TCrowdFile* file);
  TCrowdFile* HotFile() const { return m_hot; }
  void SetHotFile(TCrowdFile* file);

  // Whether a row shows the button: menu and download on a hot or selected
  // idle file, pause and resume by the transfer's state, stop while it transfers.
  static bool ButtonShown(TCrowdShareBtn kind, const TCrowdFile& file, bool hotOrSelected);
  // Where the button of that picture size stands in the row (large: the
  // selected row, whose upper half holds the buttons).
  static QRect ButtonRect(TCrowdShareBtn kind, const QRect& rowRect, bool large, const QSize& picture);
  // The button under a point of the viewport as the last paint drew it.
  TCrowdShareBtn ButtonAt(const QPoint& pos, TCrowdFile** file = nullptr) const;
  QRect ButtonRectOf(const TCrowdFile* file, TCrowdShareBtn kind) const;
  static QString ButtonHint(TCrowdShareBtn kind);
  // "42.50%" of a transfer.
  static QString PercentText(const TCrowdFile& file);

  QString RowText(int row) const override;

 Q_SIGNALS:
  void ButtonClick(TCrowdShareBtn kind, TCrowdFile* file);
  void MenuRequested(TCrowdFile* file);

 protected:
  int GetRowHeight(int row) override;
  void DoBeforePaintRows(QPainter& g, const QRect& clientRect) override;
  void DoPaintRow(QPainter& g, int row, const QRect& rowRect) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void DoCurrentRowChanged(int row, Qt::KeyboardModifiers modifiers) override;

 private:
  using TButtonRects = std::array<QRect, 6>;

  TCrowdFileList m_files;
  TCrowdFile* m_hot = nullptr;
  TCrowdFile* m_selected = nullptr;
  bool m_pressed = false;
  QPoint m_mouse{-1, -1};
  QHash<const TCrowdFile*, TButtonRects> m_buttons;
};

}  // namespace quarv
