#include "quarv/RequestMsgsFram.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "quarv/AllDataList.h"
#include "quarv/AppInfo.h"
#include "quarv/BaseAvatarObject.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvSysfn.h"
#include "quarv/RequestItem.h"
#include "quarv/RequestListBox.h"
#include "quarv/User.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

const QColor kGreyText(128, 128, 128);
const QColor kDateText(150, 150, 150);
const QLatin1String kRowTextSeparator(" | ");

}  // namespace

TRequestMsgsFrame::TRequestMsgsFrame(QWidget* owner, const QString& buttonSection, bool wordEllipsis)
    : TBaseFrame(owner), m_buttonSection(buttonSection), m_wordEllipsis(wordEllipsis) {
  lvHistories = new TRequestListBox(pnlFrameClient, this);
  auto* layout = new QVBoxLayout(pnlFrameClient);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(lvHistories);
  m_nameFont = font();
  m_greyFont = font();
  m_dateFont = font();
  if (m_dateFont.pointSizeF() > 2) m_dateFont.setPointSizeF(m_dateFont.pointSizeF() - 1);
  m_stateFont = font();

  ppHistories = new QMenu(this);
  ppHistories->setObjectName(QStringLiteral("ppHistories"));
  acDelete = new QAction(this);
  acDelete->setObjectName(QStringLiteral("acDelete"));
  // The list takes the Delete key itself; the menu shows the key.
  acDelete->setShortcut(QKeySequence::Delete);
  acDelete->setShortcutContext(Qt::WidgetShortcut);
  ppHistories->addAction(acDelete);
  connect(ppHistories, &QMenu::aboutToShow, this, &TRequestMsgsFrame::UpdateActions);
  connect(acDelete, &QAction::triggered, this, &TRequestMsgsFrame::DeleteSelected);
  connect(lvHistories, &TBaseDrawListBox::CurrentRowChanged, this, &TRequestMsgsFrame::UpdateActions);
  lvHistories->OnQueryPopupMenu.Set(this, [this](int, int, QMenu*& menu) {
    UpdateActions();
    menu = PopupMenu();
  });
  UpdateActions();
}

TRequestMsgsFrame::~TRequestMsgsFrame() = default;

void TRequestMsgsFrame::Translate() {
  acDelete->setText(QStringLiteral("删除"));
  lvHistories->setAccessibleName(QStringLiteral("请求"));
  TBaseFrame::Translate();
  Repaint();
}

QMenu* TRequestMsgsFrame::PopupMenu() const { return lvHistories->RowCount() > 0 ? ppHistories : nullptr; }

void TRequestMsgsFrame::UpdateActions() {
  acDelete->setEnabled(lvHistories->ItemIndex() >= 0 && lvHistories->ItemIndex() < ItemCount());
}

void TRequestMsgsFrame::DeleteSelected() {
  const int row = lvHistories->ItemIndex();
  if (row < 0 || row >= ItemCount()) return;
  DeleteRow(row);
  lvHistories->SetItemIndex(-1);
  ItemsChanged();
}

void TRequestMsgsFrame::ItemsChanged() {
  lvHistories->SetRowCount(ItemCount());
  lvHistories->Resize();
  UpdateActions();
  Repaint();
}

void TRequestMsgsFrame::Repaint() { lvHistories->viewport()->update(); }

QString TRequestMsgsFrame::DateText(int64_t saveDateUtc) {
  return TPalvofn::FormatChatTime(TQuarvSysfn::UtcUnixToLocal(saveDateUtc));
}

TUser* TRequestMsgsFrame::RequestUser(int64_t userID, const QString& nickname, bool create) {
  TAllUserList& users = WindowCtx().AllUsers();
  TUser* user = users.FindUser(userID);
  if (user != nullptr || !create || userID == 0) return user;
  auto added = New<TUser>();
  added->SetUserID(userID);
  added->BaseInfo().Nickname = nickname;
  std::unique_ptr<TQuarvBase> base = std::move(added);
  return users.GetItem(users.Insert(base));
}

QString TRequestMsgsFrame::RowText(int row) const {
  TRowContent content;
  if (ItemAt(row) == nullptr || !RowContent(row, content)) return QString();
  QStringList parts{content.Line1};
  if (!content.Line2.trimmed().isEmpty()) parts << content.Line2;
  if (!content.State.isEmpty()) parts << content.State;
  return parts.join(kRowTextSeparator);
}

QString TRequestMsgsFrame::Elided(const QString& text, const QFontMetrics& metrics, int width) const {
  QString flat = text;
  flat.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
  const QString cut = metrics.elidedText(flat, Qt::ElideRight, width);
  if (!m_wordEllipsis || cut == flat) return cut;
  // Back to the last whole word that still fits before the ellipsis.
  const int space = cut.lastIndexOf(QLatin1Char(' '), cut.size() - 2);
  return space > 0 ? cut.left(space) + QChar(0x2026) : cut;
}

void TRequestMsgsFrame::BeforePaintRows() {
  for (int i = 0; i < ItemCount(); ++i) ItemAt(i)->Drawn = false;
}

void TRequestMsgsFrame::AfterPaintRows() {
  for (int i = 0; i < ItemCount(); ++i) {
    TRequestItem* item = ItemAt(i);
    if (!item->Drawn) item->HideButtons();
  }
}

void TRequestMsgsFrame::PaintEmpty(QPainter& g, const QRect& clientRect) const {
  if (ItemCount() > 0) return;
  g.save();
  g.setFont(m_greyFont);
  g.setPen(palette().color(QPalette::PlaceholderText));
  g.drawText(clientRect, Qt::AlignCenter | Qt::TextWordWrap, EmptyText());
  g.restore();
}

void TRequestMsgsFrame::PaintRow(QPainter& g, int row, const QRect& rowRect, bool selected, bool hot) {
  TRequestItem* item = ItemAt(row);
  if (item == nullptr) return;
  item->Drawn = true;
  TRowContent content;
  if (!RowContent(row, content)) {
    item->HideButtons();
    return;
  }
  if (selected) {
    g.fillRect(rowRect, AppInfo().GetSelectedItemBrush());
  } else if (hot) {
    g.fillRect(rowRect, AppInfo().GetHotItemBrush());
  }
  const int right = rowRect.x() + rowRect.width();
  if (content.AvatarOf != nullptr) {
    const QImage picture = content.AvatarOf->GetNormalAvatar().GetGPImage();
    const QSize size = picture.isNull() ? QSize(kAvatarBox, kAvatarBox)
                                        : picture.size().boundedTo(QSize(kAvatarBox, kAvatarBox));
    const QRect square(rowRect.x() + (kAvatarBox - size.width()) / 2,
                       rowRect.y() + (rowRect.height() - size.height()) / 2, size.width(), size.height());
    TPalvofn::DrawAvatarEx(picture, QImage(), false, 0, square, g);
  }

  const QFontMetrics nameMetrics(m_nameFont);
  const QFontMetrics greyMetrics(m_greyFont);
  const QFontMetrics dateMetrics(m_dateFont);
  const int left = rowRect.x() + kAvatarBox + kTextIndent;
  const int width = std::max(0, right - kTextRightReserve - left);
  const int heights = nameMetrics.height() + greyMetrics.height() + dateMetrics.height();
  const int gap = static_cast<int>(std::lround((rowRect.height() - heights) / 4.0));
  int y = rowRect.y() + gap;
  g.setFont(m_nameFont);
  g.setPen(palette().color(QPalette::WindowText));
  g.drawText(QRect(left, y, width, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
             Elided(content.Line1, nameMetrics, width));
  y += nameMetrics.height() + gap;
  g.setFont(m_greyFont);
  g.setPen(kGreyText);
  const QString line2 = content.Line2.isEmpty() ? QStringLiteral(" ") : content.Line2;
  g.drawText(QRect(left, y, width, greyMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
             Elided(line2, greyMetrics, width));
  y += greyMetrics.height() + gap;
  g.setFont(m_dateFont);
  g.setPen(kDateText);
  g.drawText(QRect(left, y, width, dateMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
             DateText(item->SaveDate()));

  if (content.Buttons) {
    item->EnsureButtons(
        lvHistories->viewport(), m_buttonSection, [this, item] { AcceptClick(item); },
        [this, item] { RefuseClick(item); });
    const int top = rowRect.y() + (rowRect.height() - kButtonHeight) / 2;
    const struct {
      QPushButton* button;
      int fromRight;
      QString text;
    } buttons[] = {{item->AcceptButton(), kAcceptFromRight, ImStr().Accept},
                   {item->RefuseButton(), kRefuseFromRight, ImStr().Refuse}};
    for (const auto& b : buttons) {
      b.button->setText(b.text);
      b.button->setAccessibleName(b.text + QLatin1Char(' ') + content.Line1);
      b.button->setGeometry(right - b.fromRight, top, kButtonWidth, kButtonHeight);
      if (!b.button->isVisible()) b.button->show();
      b.button->update();
    }
  } else {
    item->HideButtons();
  }
  if (!content.State.isEmpty()) {
    g.setFont(m_stateFont);
    g.setPen(palette().color(QPalette::WindowText));
    g.drawText(QRect(right - kStateFromRight, rowRect.y(), kStateWidth, rowRect.height()),
               Qt::AlignLeft | Qt::AlignVCenter,
               Elided(content.State, QFontMetrics(m_stateFont), kStateWidth));
  }
}

}  // namespace quarv
