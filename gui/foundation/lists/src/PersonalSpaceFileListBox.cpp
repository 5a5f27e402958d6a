/*
 * Shows personal space files as rows with a check box, a name and a size, narrowed by a keyword.
 * Row numbers are positions among the matching files, not indexes into m_files, so row lookups go
 * through GetItem. A change to the files or the keyword must be followed by UpdateRowCount and a
 * viewport repaint, or the base class works with a stale number of rows. Mouse and current-row
 * changes both end in ChooseFile, which keeps a single file checked.
 */
#include "quarv/PersonalSpaceFileListBox.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolTip>

#include "quarv/IconsForm.h"
#include "quarv/StockBrushes.h"

namespace quarv {

namespace {
constexpr int kCheckedPicture = 3;
constexpr int kUncheckedPicture = 2;
}  // namespace

TPersonalSpaceFileListBox::TPersonalSpaceFileListBox(QWidget* parent)
    : TBaseDrawListBox(parent), m_drawOptions(new TPersonalSpaceFileDrawOptions(viewport())) {
  m_checked = IconsForm().pilCheckBox.GetImage(kCheckedPicture);
  m_unchecked = IconsForm().pilCheckBox.GetImage(kUncheckedPicture);
}

TPersonalSpaceFileListBox::~TPersonalSpaceFileListBox() { delete m_drawOptions; }

void TPersonalSpaceFileListBox::SetFileNameColWidth(int value) {
  if (value == m_fileNameColWidth) return;
  m_fileNameColWidth = value;
  viewport()->update();
}

void TPersonalSpaceFileListBox::SetFileSizeColWidth(int value) {
  if (value == m_fileSizeColWidth) return;
  m_fileSizeColWidth = value;
  viewport()->update();
}

// The list takes the new item and the caller gets a plain pointer to it. A file that doesn't match
// the current keyword is stored but gets no row until the keyword changes.
TPersonalSpaceFile* TPersonalSpaceFileListBox::AddFile(const QString& fileName, int64_t fileSize) {
  auto* file = m_files.Add(New<TPersonalSpaceFile>());
  file->FileName = fileName;
  file->FileSize = fileSize;
  UpdateRowCount();
  viewport()->update();
  return file;
}

int TPersonalSpaceFileListBox::GetCount() const { return m_files.GetFilteredCount(m_keyword); }

// Walks the list from its start on each call, since filtered positions are not cached. Returns
// nullptr for a row outside the filtered range, which callers use to detect a miss.
TPersonalSpaceFile* TPersonalSpaceFileListBox::GetItem(int index) const {
  return m_files.GetFilteredItem(index, m_keyword);
}

int TPersonalSpaceFileListBox::GetCheckedCount() const { return m_files.GetCheckedCount(m_keyword); }

void TPersonalSpaceFileListBox::SetKeyword(const QString& text) {
  if (text == m_keyword) return;
  m_keyword = text;
  UpdateRowCount();
  viewport()->update();
}

void TPersonalSpaceFileListBox::UpdateRowCount() { SetRowCount(GetCount()); }

QString TPersonalSpaceFileListBox::MakeHint(const QString& fileName) {
  const QString name = QFileInfo(fileName).fileName();
  QStringList lines;
  // Cuts the name into pieces of kHintLineLength characters; mid() returns a shorter last piece.
  // If the length were 10, a name of 25 characters would give lines of 10, 10 and 5. An empty name
  // gives an empty hint.
  for (qsizetype at = 0; at < name.size(); at += kHintLineLength) lines.append(name.mid(at, kHintLineLength));
  return lines.join(QLatin1Char('\n'));
}

int TPersonalSpaceFileListBox::GetRowHeight(int) { return kRowHeight; }

void TPersonalSpaceFileListBox::DoBeforePaintRows(QPainter& g, const QRect& clientRect) {
  g.fillRect(clientRect, StockBrushes().WhiteBrush());
}

void TPersonalSpaceFileListBox::DoPaintRow(QPainter& g, int row, const QRect& rowRect) {
  TPersonalSpaceFile* file = GetItem(row);
  if (!file) return;
  // The row is shrunk by one pixel at the top and bottom, which leaves a thin white gap between
  // neighbouring rows.
  file->Draw(g, *m_drawOptions, rowRect.adjusted(0, 1, 0, -1), m_drawOptions->HotObject() == file,
             m_fileNameColWidth, m_fileSizeColWidth, file->Checked ? m_checked : m_unchecked);
}

void TPersonalSpaceFileListBox::mousePressEvent(QMouseEvent* event) {
  TBaseDrawListBox::mousePressEvent(event);
  const QPoint pos = event->position().toPoint();
  TPersonalSpaceFile* file = GetItem(RowAtPos(pos.x(), pos.y()));
  // A press outside the rows drops the selection but leaves the check marks as they are.
  if (!file) {
    m_drawOptions->SetSelected(nullptr);
    viewport()->update();
    return;
  }
  ChooseFile(file);
}

void TPersonalSpaceFileListBox::ChooseFile(TPersonalSpaceFile* file) {
  // Runs over the whole list rather than the filtered rows, so a file hidden by the keyword loses
  // its check mark too.
  for (int i = 0; i < m_files.GetCount(); ++i) m_files.GetItem(i)->Checked = m_files.GetItem(i) == file;
  viewport()->update();
  if (!m_drawOptions->CanMultiSelect()) m_drawOptions->SetSelected(file);
}

QString TPersonalSpaceFileListBox::RowText(int row) const {
  const TPersonalSpaceFile* file = GetItem(row);
  return file ? QFileInfo(file->FileName).fileName() : QString();
}

void TPersonalSpaceFileListBox::DoCurrentRowChanged(int row, Qt::KeyboardModifiers) {
  if (TPersonalSpaceFile* file = GetItem(row)) ChooseFile(file);
}

void TPersonalSpaceFileListBox::mouseReleaseEvent(QMouseEvent* event) {
  TBaseDrawListBox::mouseReleaseEvent(event);
  // The press has already chosen the file under the cursor, whichever button was used, so the menu
  // opens with that file checked.
  if (event->button() == Qt::RightButton) PopupMenuAt(event->position().toPoint());
}

void TPersonalSpaceFileListBox::mouseMoveEvent(QMouseEvent* event) {
  TBaseDrawListBox::mouseMoveEvent(event);
  const QPoint pos = event->position().toPoint();
  TPersonalSpaceFile* file = GetItem(RowAtPos(pos.x(), pos.y()));
  m_drawOptions->SetHotObject(file);
  if (!file) {
    // Clearing the hint lets the tooltip appear again when the mouse returns to the same file.
    SetHint(QString());
    QToolTip::hideText();
  } else {
    const QString hint = MakeHint(file->FileName);
    // Shows the tooltip only when its text changes; otherwise each small move within a row would
    // show it anew.
    if (hint != Hint()) {
      SetHint(hint);
      QToolTip::showText(viewport()->mapToGlobal(pos), hint, viewport());
    }
  }
  viewport()->update();
}

void TPersonalSpaceFileListBox::keyPressEvent(QKeyEvent* event) {
  // Drops other modifier bits, such as the keypad one, so that the comparison below means Shift
  // and no Ctrl or Alt.
  const auto mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  if (event->key() == Qt::Key_A && mods == Qt::ShiftModifier) {
    if (m_drawOptions->CanMultiSelect()) {
      // Selects only files that match the keyword, so hidden ones are not picked up unseen.
      for (int i = 0; i < m_files.GetCount(); ++i)
        if (m_files.GetItem(i)->MatchKeyword(m_keyword)) m_drawOptions->Select(m_files.GetItem(i));
      viewport()->update();
    }
    // The key is consumed even when multiple selection is off and nothing was selected.
    return;
  }
  TBaseDrawListBox::keyPressEvent(event);
}

}  // namespace quarv
