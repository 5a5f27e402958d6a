#pragma once

// TFileTransListBox: the rows of a one-to-one file panel, one 100-pixel row
// per file with its icon, title, name, progress bar, speed, remaining time
// and the links that fit its direction and state (accept, save as, refuse,
// cancel, send offline). The content of a row is at most 243 pixels wide
// and centred in a wider row.
//
// The list owns its files. It keeps where its last paint put each row's
// links (cleared at the start of every paint), so clicks hit what was
// drawn; the files themselves hold no rectangles. A left press on a link,
// or the row's menu (right click, the menu key) offering the same links,
// emits FileTransBtnClick, never while an earlier one is still handled.
//
// GUI thread only.

#include <QFont>
#include <QHash>
#include <QRect>

#include "quarv/BaseDrawListBox.h"
#include "quarv/FileLists.h"

class QMenu;

namespace quarv {

enum class TFileTransBtnType { ftbtNone, ftbtAccept, ftbtSaveAs, ftbtRefuse, ftbtCancel, ftbtSendOffline };

// Where one row's links were painted; empty for a link not shown.
struct TFileTransLinkRects {
  QRect Accept;
  QRect SaveAs;
  QRect Refuse;
  QRect Cancel;
  QRect SendOffline;
};

// A running row's speed, bytes done of all and remaining time; empty before
// the begin and in its millisecond (and no remaining time at speed 0).
struct TFileTransProgressTexts {
  QString Speed;
  QString Bytes;
  QString Remain;
};

class TFileTransListBox : public TBaseDrawListBox {
  Q_OBJECT

 public:
  static constexpr int kRowHeight = 100;
  // The content of a row never grows wider than the panel's preferred width.
  static constexpr int kContentWidth = 243;

  explicit TFileTransListBox(QWidget* parent = nullptr);
  ~TFileTransListBox() override;

  TIMFileList& Files() { return m_files; }
  const TIMFileList& Files() const { return m_files; }
  // Takes the file; the row count follows.
  TIMFile* AddFile(std::unique_ptr<TIMFile> file);
  void RemoveFile(const QString& fileId);
  void UpdateRowCount();

  // The links a row of that direction, state and line type shows, in the
  // order a press tests them.
  static QList<TFileTransBtnType> LinksOf(const TIMFile& file);
  // The content box of a row: at most kContentWidth wide, centred.
  static QRect ContentRect(const QRect& rowRect);
  static TFileTransProgressTexts ProgressTexts(const TIMFile& file, int64_t nowMs);
  // The link under a point of the viewport (ftbtNone for none).
  TFileTransBtnType LinkAt(const QPoint& pos, TIMFile** file = nullptr) const;
  const TFileTransLinkRects& LinkRectsOf(const TIMFile* file) const;
  bool InBtnClick() const { return m_inBtnClick; }
  // Emits FileTransBtnClick unless one is being handled.
  void ClickLink(TIMFile* file, TFileTransBtnType type);
  // The row's links as menu entries (null for a row without any).
  QMenu* RowMenu(int row);

  QString RowText(int row) const override;

 Q_SIGNALS:
  void FileTransBtnClick(TIMFile* file, TFileTransBtnType type);

 protected:
  int GetRowHeight(int row) override;
  void DoBeforePaintRows(QPainter& g, const QRect& clientRect) override;
  void DoPaintRow(QPainter& g, int row, const QRect& rowRect) override;
  QMenu* DoQueryPopupMenu(int x, int y) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  static QString LinkText(TFileTransBtnType type);

  TIMFileList m_files;
  QFont m_font;
  QHash<const TIMFile*, TFileTransLinkRects> m_links;
  QMenu* m_rowMenu = nullptr;
  bool m_inBtnClick = false;
};

}  // namespace quarv
