#pragma once

// The files of my personal space on the server: one 30-pixel row per file
// that matches the keyword, a check mark per file (one checked at a time by
// clicking) and the file name as the hint. The rows are painted by the data
// model's file painter in the services object.
//
// GUI thread only.

#include "quarv/BaseDrawListBox.h"
#include "quarv/PersonalSpaceFile.h"

namespace quarv {

class TPersonalSpaceFileListBox : public TBaseDrawListBox {
  Q_OBJECT

 public:
  static constexpr int kRowHeight = 30;
  static constexpr int kHintLineLength = 60;

  explicit TPersonalSpaceFileListBox(QWidget* parent = nullptr);
  ~TPersonalSpaceFileListBox() override;

  TPersonalSpaceFileDrawOptions& DrawOptions() { return *m_drawOptions; }
  int FileNameColWidth() const { return m_fileNameColWidth; }
  void SetFileNameColWidth(int value);
  int FileSizeColWidth() const { return m_fileSizeColWidth; }
  void SetFileSizeColWidth(int value);

  TPersonalSpaceFile* AddFile(const QString& fileName, int64_t fileSize);
  TPersonalSpaceFileList& Files() { return m_files; }

  int GetCount() const;
  // The index-th matching file; nil out of range.
  TPersonalSpaceFile* GetItem(int index) const;
  int GetCheckedCount() const;
  QString Keyword() const { return m_keyword; }
  void SetKeyword(const QString& text);
  void UpdateRowCount();
  // The file's name, for type-ahead and screen readers.
  QString RowText(int row) const override;

  // The file's name broken into lines of at most kHintLineLength characters.
  static QString MakeHint(const QString& fileName);

 protected:
  int GetRowHeight(int row) override;
  void DoBeforePaintRows(QPainter& g, const QRect& clientRect) override;
  void DoPaintRow(QPainter& g, int row, const QRect& rowRect) override;
  // A keyboard move checks and selects the file as a click does.
  void DoCurrentRowChanged(int row, Qt::KeyboardModifiers modifiers) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TPersonalSpaceFileList m_files;
  TPersonalSpaceFileDrawOptions* m_drawOptions;
  int m_fileNameColWidth = 200;
  int m_fileSizeColWidth = 120;
  QString m_keyword;
  QImage m_checked;
  QImage m_unchecked;

  void ChooseFile(TPersonalSpaceFile* file);
};

}  // namespace quarv
