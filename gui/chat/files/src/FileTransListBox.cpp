#include "quarv/FileTransListBox.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <cmath>

#include "quarv/IconsForm.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvFilefn.h"
#include "quarv/QuarvSystem.h"
#include "quarv/StockBrushes.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// The row's layout, from the content box's top left.
constexpr int kRowMargin = 8;
constexpr int kRowTextLeft = 44;
constexpr int kRowNameTop = 24;
constexpr int kRowBarTop = 48;
constexpr int kRowBarHeight = 10;
constexpr int kRowLine1Top = 62;
constexpr int kRowLineGap = 4;
// Save as stands this far right of Accept.
constexpr int kSaveAsGap = 32;

const QColor kRowTitleColor(0x80, 0x80, 0x80);
const QColor kRowLinkColor(0x00, 0x00, 0xFF);

// The last part of a name after "\" or ":" (and "/", the local separator).
QString FileRowNamePart(const QString& name) {
  qsizetype cut = -1;
  for (const QChar separator : {QLatin1Char('\\'), QLatin1Char(':'), QLatin1Char('/')})
    cut = std::max(cut, name.lastIndexOf(separator));
  return name.mid(cut + 1);
}

QString FileRowTitleOf(const TIMFile& file) {
  const bool up = file.TransType == FILETRANSTYPE_UP;
  if (file.Status == ftsWaitFor) return up ? AppStr().SendFileRequest : AppStr().RecvFileRequest;
  if (!up) return AppStr().RecvFile;
  return file.LineType == TIMFile::kOfflineLineType ? AppStr().SendOffLineFile : AppStr().SendFile;
}

}  // namespace

TFileTransListBox::TFileTransListBox(QWidget* parent)
    : TBaseDrawListBox(parent), m_font(TPalvofn::CreateDefaultFont()) {
  setObjectName(QStringLiteral("lbFileTrans"));
  setAccessibleName(QStringLiteral("文件列表"));
  SetDefaulRowHeight(kRowHeight);
  m_rowMenu = new QMenu(this);
  m_rowMenu->setObjectName(QStringLiteral("ppFileTransRow"));
}

TFileTransListBox::~TFileTransListBox() = default;

TIMFile* TFileTransListBox::AddFile(std::unique_ptr<TIMFile> file) {
  TIMFile* added = m_files.Add(std::move(file));
  UpdateRowCount();
  viewport()->update();
  return added;
}

void TFileTransListBox::RemoveFile(const QString& fileId) {
  const int index = m_files.IndexOfFileID(fileId);
  if (index < 0) return;
  m_links.remove(m_files.GetItem(index));
  m_files.Delete(index);
  UpdateRowCount();
  if (ItemIndex() >= RowCount()) SetItemIndex(RowCount() - 1);
  viewport()->update();
}

void TFileTransListBox::UpdateRowCount() { SetRowCount(m_files.GetCount()); }

QList<TFileTransBtnType> TFileTransListBox::LinksOf(const TIMFile& file) {
  using B = TFileTransBtnType;
  if (file.Status != ftsWaitFor) return {B::ftbtCancel};
  if (file.TransType == FILETRANSTYPE_UP) {
    if (file.LineType == 1) return {B::ftbtCancel, B::ftbtSendOffline};
    return {B::ftbtCancel};
  }
  // An offer of a line type the client cannot take can only be refused.
  if (file.LineType != 1 && file.LineType != TIMFile::kOfflineLineType) return {B::ftbtRefuse};
  return {B::ftbtAccept, B::ftbtSaveAs, B::ftbtRefuse};
}

QRect TFileTransListBox::ContentRect(const QRect& rowRect) {
  const int w = std::min(rowRect.width(), kContentWidth);
  return QRect(rowRect.x() + (rowRect.width() - w) / 2, rowRect.y(), w, rowRect.height());
}

QString TFileTransListBox::LinkText(TFileTransBtnType type) {
  switch (type) {
    case TFileTransBtnType::ftbtAccept:
      return AppStr().Recv;
    case TFileTransBtnType::ftbtSaveAs:
      return AppStr().SaveAs;
    case TFileTransBtnType::ftbtRefuse:
      return AppStr().Refuse;
    case TFileTransBtnType::ftbtCancel:
      return AppStr().Cancel;
    case TFileTransBtnType::ftbtSendOffline:
      return AppStr().SendOffLineFile;
    case TFileTransBtnType::ftbtNone:
      break;
  }
  return QString();
}

TFileTransProgressTexts TFileTransListBox::ProgressTexts(const TIMFile& file, int64_t nowMs) {
  TFileTransProgressTexts texts;
  // Speed and remaining time once the transfer began, and not in the
  // millisecond of its begin.
  if (file.BeginTime <= 0 || file.BeginTime >= nowMs) return texts;
  const double elapsed = static_cast<double>(nowMs - file.BeginTime);
  const double speed = static_cast<double>(file.BytesTransed) / elapsed * 1000.0;
  texts.Speed = WideFormat(AppStr().SpeedFmt, TQuarvFilefn::FormatFileSize(std::llround(speed)));
  texts.Bytes = QStringLiteral("%1/%2").arg(TQuarvFilefn::FormatFileSize(file.BytesTransed),
                                            TQuarvFilefn::FormatFileSize(file.FileSize));
  if (speed > 0) {
    const int64_t s = std::llround(static_cast<double>(file.FileSize - file.BytesTransed) / speed);
    texts.Remain = WideFormat(AppStr().RemainTimeFmt, static_cast<int>(s / 3600),
                              static_cast<int>((s % 3600) / 60), static_cast<int>(s % 60));
  }
  return texts;
}

const TFileTransLinkRects& TFileTransListBox::LinkRectsOf(const TIMFile* file) const {
  static const TFileTransLinkRects kNone;
  const auto it = m_links.constFind(file);
  return it == m_links.constEnd() ? kNone : *it;
}

TFileTransBtnType TFileTransListBox::LinkAt(const QPoint& pos, TIMFile** hit) const {
  for (int i = 0; i < m_files.GetCount(); ++i) {
    TIMFile* file = m_files.GetItem(i);
    const TFileTransLinkRects& rects = LinkRectsOf(file);
    TFileTransBtnType type = TFileTransBtnType::ftbtNone;
    if (rects.Accept.contains(pos)) {
      type = TFileTransBtnType::ftbtAccept;
    } else if (rects.SaveAs.contains(pos)) {
      type = TFileTransBtnType::ftbtSaveAs;
    } else if (rects.Cancel.contains(pos)) {
      type = TFileTransBtnType::ftbtCancel;
    } else if (rects.Refuse.contains(pos)) {
      type = TFileTransBtnType::ftbtRefuse;
    } else if (file->LineType == 1 && rects.SendOffline.contains(pos)) {
      type = TFileTransBtnType::ftbtSendOffline;
    }
    if (type != TFileTransBtnType::ftbtNone) {
      if (hit != nullptr) *hit = file;
      return type;
    }
  }
  return TFileTransBtnType::ftbtNone;
}

void TFileTransListBox::ClickLink(TIMFile* file, TFileTransBtnType type) {
  if (m_inBtnClick || file == nullptr || type == TFileTransBtnType::ftbtNone) return;
  m_inBtnClick = true;
  // The handler may remove the row and with it the file.
  const QPointer<TFileTransListBox> alive(this);
  Q_EMIT FileTransBtnClick(file, type);
  if (alive) m_inBtnClick = false;
}

QMenu* TFileTransListBox::RowMenu(int row) {
  if (row < 0 || row >= m_files.GetCount()) return nullptr;
  TIMFile* file = m_files.GetItem(row);
  m_rowMenu->clear();
  const QString fileId = file->FileID;
  for (const TFileTransBtnType type : LinksOf(*file)) {
    QAction* action = m_rowMenu->addAction(LinkText(type));
    connect(action, &QAction::triggered, this, [this, fileId, type] {
      // The row may have gone while the menu was open.
      if (TIMFile* still = m_files.FindByFileID(fileId)) ClickLink(still, type);
    });
  }
  return m_rowMenu->isEmpty() ? nullptr : m_rowMenu;
}

QMenu* TFileTransListBox::DoQueryPopupMenu(int x, int y) {
  const int row = RowAtPos(x, y);
  if (row < 0) return nullptr;
  SetItemIndex(row);
  return RowMenu(row);
}

QString TFileTransListBox::RowText(int row) const {
  if (row < 0 || row >= m_files.GetCount()) return QString();
  return FileRowNamePart(m_files.GetItem(row)->FileName);
}

int TFileTransListBox::GetRowHeight(int) { return kRowHeight; }

void TFileTransListBox::DoBeforePaintRows(QPainter& g, const QRect& clientRect) {
  m_links.clear();
  g.fillRect(clientRect, StockBrushes().WhiteBrush());
}

void TFileTransListBox::DoPaintRow(QPainter& g, int row, const QRect& rowRect) {
  if (row < 0 || row >= m_files.GetCount()) return;
  TIMFile& file = *m_files.GetItem(row);
  const QRect box = ContentRect(rowRect);
  const int x = box.x();
  const int y = box.y();
  const int w = box.width();
  g.save();
  g.setFont(m_font);
  const QFontMetrics metrics(m_font);

  TSystemImageList& icons = IconsForm().sil32;
  if (file.FileIconIndex == -1) file.FileIconIndex = icons.GetFileIconIndex(FileRowNamePart(file.FileName));
  g.drawImage(QPoint(x + kRowMargin, y + kRowMargin), icons.GetImage(file.FileIconIndex));

  g.setPen(kRowTitleColor);
  g.drawText(
      QRect(x + kRowTextLeft, y + kRowMargin, std::max(w - kRowTextLeft - kRowMargin, 0), metrics.height()),
      Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, FileRowTitleOf(file));
  g.setPen(Qt::black);
  const QRect nameRect(x + kRowTextLeft, y + kRowNameTop, std::max(w - 52, 0), kRowHeight);
  g.save();
  g.setClipRect(nameRect);
  g.drawText(nameRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, FileRowNamePart(file.FileName));
  g.restore();

  if (file.FileSize > 0) {
    const double percent =
        std::round(static_cast<double>(file.BytesTransed) * 100.0 / static_cast<double>(file.FileSize));
    TPalvofn::DrawProgressBar(g, QRectF(x + kRowMargin, y + kRowBarTop, w - 2 * kRowMargin, kRowBarHeight),
                              QString(), nullptr, std::clamp(percent, 0.0, 100.0));
  }

  TFileTransLinkRects& rects = m_links[&file];
  rects = TFileTransLinkRects();
  const int a = x + kRowMargin;
  const int r = x + w - kRowMargin;
  const int line1 = y + kRowLine1Top;
  const int line2 = line1 + metrics.height() + kRowLineGap;
  auto textAt = [&](const QString& text, int top, bool rightAligned, const QColor& color) {
    const int width = metrics.horizontalAdvance(text);
    const QRect place(rightAligned ? r - width : a, top, width, metrics.height());
    g.setPen(color);
    g.drawText(place, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    return place;
  };
  auto linkAt = [&](TFileTransBtnType type, int left) {
    const QString text = LinkText(type);
    const QRect place(left, line2, metrics.horizontalAdvance(text), metrics.height());
    g.setPen(kRowLinkColor);
    g.drawText(place, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    return place;
  };
  auto rightLinkAt = [&](TFileTransBtnType type) {
    return linkAt(type, r - metrics.horizontalAdvance(LinkText(type)));
  };

  if (file.Status == ftsWaitFor) {
    textAt(TQuarvFilefn::FormatFileSize(file.FileSize), line1, true, Qt::black);
    const QList<TFileTransBtnType> links = LinksOf(file);
    if (file.TransType == FILETRANSTYPE_UP) {
      if (links.contains(TFileTransBtnType::ftbtSendOffline))
        rects.SendOffline = linkAt(TFileTransBtnType::ftbtSendOffline, a);
      rects.Cancel = rightLinkAt(TFileTransBtnType::ftbtCancel);
    } else {
      if (links.contains(TFileTransBtnType::ftbtAccept)) {
        rects.Accept = linkAt(TFileTransBtnType::ftbtAccept, a);
        rects.SaveAs = linkAt(TFileTransBtnType::ftbtSaveAs, rects.Accept.right() + 1 + kSaveAsGap);
      }
      rects.Refuse = rightLinkAt(TFileTransBtnType::ftbtRefuse);
    }
  } else {
    const TFileTransProgressTexts texts = ProgressTexts(file, WindowCtx().TickMs());
    if (!texts.Speed.isEmpty()) textAt(texts.Speed, line1, false, Qt::black);
    if (!texts.Bytes.isEmpty()) textAt(texts.Bytes, line1, true, Qt::black);
    if (!texts.Remain.isEmpty()) textAt(texts.Remain, line2, false, Qt::black);
    rects.Cancel = rightLinkAt(TFileTransBtnType::ftbtCancel);
  }
  g.restore();
}

void TFileTransListBox::mousePressEvent(QMouseEvent* event) {
  TBaseDrawListBox::mousePressEvent(event);
  if (event->button() != Qt::LeftButton) return;
  const QPoint pos = event->position().toPoint();
  const int row = RowAtPos(pos.x(), pos.y());
  if (row >= 0) SetItemIndex(row);
  TIMFile* file = nullptr;
  const TFileTransBtnType type = LinkAt(pos, &file);
  if (type != TFileTransBtnType::ftbtNone) ClickLink(file, type);
}

void TFileTransListBox::mouseReleaseEvent(QMouseEvent* event) {
  TBaseDrawListBox::mouseReleaseEvent(event);
  if (event->button() == Qt::RightButton) PopupMenuAt(event->position().toPoint());
}

void TFileTransListBox::mouseMoveEvent(QMouseEvent* event) {
  TBaseDrawListBox::mouseMoveEvent(event);
  const bool overLink = LinkAt(event->position().toPoint()) != TFileTransBtnType::ftbtNone;
  viewport()->setCursor(overLink ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TFileTransListBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Menu && ItemIndex() >= 0) {
    PopupMenuAt(GetRowRect(ItemIndex()).center());
    return;
  }
  TBaseDrawListBox::keyPressEvent(event);
}

}  // namespace quarv
