/*
 * Shows a conversation as a list of self-drawn balloons, one per row, and handles their adding,
 * late changes, selection, copying and links. A new balloon goes into m_balloons, and the list box
 * then learns the new row count. Row tops are summed on demand from the balloons' heights, and a
 * change of height must cut them back through RowChanged before the view is resized. Painting also
 * decides which balloons show their child controls. m_selected and m_hot are plain pointers to
 * balloons in the list, so they are reset before their balloon is deleted. Copying rebuilds the
 * message in a hidden rich view.
 */
#include "quarv/ChatRecvBalloonView.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "quarv/AudioPlayerContent.h"
#include "quarv/ChatData.h"
#include "quarv/ChatEventGuard.h"
#include "quarv/ChatItemList.h"
#include "quarv/ChatItems.h"
#include "quarv/ChatLinkRunner.h"
#include "quarv/ChatMessageInfo.h"
#include "quarv/ChatPopupMenu.h"
#include "quarv/ChatRecvRichView.h"
#include "quarv/Graphic.h"
#include "quarv/GraphicContent.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvPicfn.h"
#include "quarv/QuarvTranslator.h"
#include "quarv/QuarvWinfn.h"
#include "quarv/SkinHooks.h"
#include "quarv/SkinPopupMenu.h"
#include "quarv/TextLineChatBalloon.h"
#include "quarv/TextPicChatBalloon.h"
#include "quarv/TimelineChatBalloon.h"
#include "quarv/User.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

TChatPicture NotFoundPicture() {
  return TChatPicture::FromFile(TPalvofn::GetLocalizedImageFile(QStringLiteral("Chat/PicMsgNotFound.png")));
}

// Same year, month, day, hour and minute of local time.
bool SameMinute(TDateTime a, TDateTime b) {
  // Compares calendar parts, not the distance in time: 10:05:01 and 10:05:59 match, while 10:05:59
  // and 10:06:01 do not.
  const QDateTime x = DateTimeToQDateTime(a);
  const QDateTime y = DateTimeToQDateTime(b);
  return x.date() == y.date() && x.time().hour() == y.time().hour() && x.time().minute() == y.time().minute();
}

}  // namespace

TChatRecvBalloonView::TChatRecvBalloonView(QWidget* owner) : TBaseDrawListBox(owner) {
  setObjectName(QStringLiteral("ChatRecvBalloonView"));
  skinseam::Attach(this, QStringLiteral("CHATVIEW"));
  // Never shown to the user: Copy() fills it with one message and lets it do the copying.
  m_copyView = new TChatRecvRichView(this);
  m_copyView->setObjectName(QStringLiteral("CopyView"));
  m_copyView->resize(0, 0);
  m_copyView->hide();

  ppView = new TSkinPopupMenu(this);
  ppView->setObjectName(QStringLiteral("ppView"));
  acCopy = ppView->addAction(QString());
  acCopy->setObjectName(QStringLiteral("acCopy"));
  acCopy->setShortcut(QKeySequence::Copy);
  connect(acCopy, &QAction::triggered, this, [this] { Copy(); });
  // Comes after acCopy is made, because Translate sets that action's text.
  Translate();
}

TChatRecvBalloonView::~TChatRecvBalloonView() {
  // The balloons' child controls go before the viewport that holds them.
  m_balloons.Clear();
}

void TChatRecvBalloonView::Translate() {
  // The texts are set before TranslateForm runs, and the accessible name is read after it, so the
  // name follows whatever text ResViewName then has.
  acCopy->setText(QStringLiteral("复制"));
  ResViewName.SetText(QStringLiteral("聊天记录"));
  Translator().TranslateForm(this);
  setAccessibleName(ResViewName.Text());
}

QFont TChatRecvBalloonView::FormFont() const { return window()->font(); }

// Numbers the fonts by QFont::key, so equal fonts share one id. The id is the font's index in
// m_measureFonts, which is why MeasureChar accepts only ids that came from here.
int TChatRecvBalloonView::MeasureId(const QFont& font) {
  const QString key = font.key();
  const auto found = m_measureIds.constFind(key);
  if (found != m_measureIds.constEnd()) return found.value();
  const int id = static_cast<int>(m_measureFonts.size());
  m_measureFonts.push_back(font);
  m_measureIds.insert(key, id);
  return id;
}

QSizeF TChatRecvBalloonView::MeasureChar(int measureId, char32_t code) {
  // The font id fills the upper 32 bits and the character the lower: id 2 with 'A' (0x41) gives
  // 0x200000041. The cast must come before the shift, as a 32-bit value cannot be shifted by 32.
  const quint64 key = (static_cast<quint64>(measureId) << 32) | code;
  const auto found = m_measured.constFind(key);
  if (found != m_measured.constEnd()) return found.value();
  const QFontMetricsF metrics(m_measureFonts[static_cast<size_t>(measureId)]);
  // fromUcs4 turns a code above U+FFFF into a surrogate pair, so such a character is measured as a
  // whole.
  const QString character = QString::fromUcs4(&code, 1);
  const QSizeF size(metrics.horizontalAdvance(character), metrics.height());
  m_measured.insert(key, size);
  return size;
}

// The answer refers to an entry of m_avatars, so use it before the next call, which may insert
// into the cache or clear it. The key is QImage::cacheKey, which changes when the image is
// altered, so a changed picture is drawn anew.
const QImage& TChatRecvBalloonView::RoundAvatar(const QImage& picture) {
  // A conversation shows few people; a cache that grew past this starts again.
  constexpr int kMaxAvatars = 256;
  const auto found = m_avatars.constFind(picture.cacheKey());
  if (found != m_avatars.constEnd()) return found.value();
  if (m_avatars.size() >= kMaxAvatars) m_avatars.clear();
  const int size = TTextPicChatBalloon::kAvatarSize;
  QImage round(size, size, QImage::Format_ARGB32_Premultiplied);
  round.fill(Qt::transparent);
  {
    // The inner scope ends the painter before the finished image is copied into the cache.
    QPainter g(&round);
    TPalvofn::DrawAvatar(g, picture, QRectF(0, 0, size, size));
  }
  return m_avatars.insert(picture.cacheKey(), round).value();
}

// ---- rows ----

void TChatRecvBalloonView::EnsureTops(int row) {
  // m_tops[i] is the top of row i, and the entry after the last row is the total height: heights
  // 28, 100 and 24 give 0, 28, 128, 152. Balloon heights depend on the width, so a new width
  // starts the sums again from the single 0.
  if (m_topsWidth != ClientWidth()) {
    m_topsWidth = ClientWidth();
    m_tops.assign(1, 0);
  }
  row = std::min(row, m_balloons.Count());
  while (static_cast<int>(m_tops.size()) <= row) {
    // The last known top belongs to row size - 1, so that row's height gives the next top.
    const int index = static_cast<int>(m_tops.size()) - 1;
    m_tops.push_back(m_tops.back() + GetRowHeight(index));
  }
}

int TChatRecvBalloonView::RowTop(int row) {
  // A row past the end answers the total height, a negative one 0.
  row = std::clamp(row, 0, m_balloons.Count());
  EnsureTops(row);
  return m_tops[static_cast<size_t>(row)];
}

int TChatRecvBalloonView::RowAtOffset(int y) {
  if (y < 0) return -1;
  // All tops are needed here, as the last entry must be the total height for the test below.
  EnsureTops(m_balloons.Count());
  if (y >= m_tops.back()) return -1;
  // Finds the first top beyond y and steps back one: with tops 0, 28, 128, 152, y = 28 finds 128
  // at index 2 and answers row 1. A row of height 0 is never the answer.
  return static_cast<int>(std::upper_bound(m_tops.begin(), m_tops.end(), y) - m_tops.begin()) - 1;
}

void TChatRecvBalloonView::RowChanged(int row) {
  // A row's own top depends only on the rows above it, so it stays and the later ones go:
  // RowChanged(1) cuts 0, 28, 128, 152 to 0, 28. Tops that were not yet computed need no cutting.
  if (row >= 0 && row + 1 < static_cast<int>(m_tops.size())) m_tops.resize(static_cast<size_t>(row) + 1);
}

int TChatRecvBalloonView::GetRowHeight(int row) {
  TBaseChatBalloon* balloon = m_balloons.Get(row);
  return balloon != nullptr ? balloon->GetHeight() : 0;
}

QString TChatRecvBalloonView::RowText(int row) const {
  const TBaseChatBalloon* balloon = m_balloons.Get(row);
  return balloon != nullptr ? balloon->RowText() : QString();
}

void TChatRecvBalloonView::RowsChanged() {
  SetRowCount(m_balloons.Count());
  Resize();
}

void TChatRecvBalloonView::Append(std::unique_ptr<TBaseChatBalloon> balloon) {
  // The new row starts where the last one ended, so the known tops stay valid and RowChanged is
  // not needed.
  m_balloons.Add(std::move(balloon));
  RowsChanged();
}

// ---- adding ----

void TChatRecvBalloonView::AddTimeline(TDateTime time) {
  // 0 means that no time line was added yet, so the first message gets one. Messages at 10:05:10,
  // 10:05:50 and 10:06:02 get a line before the first and the third.
  if (m_lastTimeline != 0 && SameMinute(time, m_lastTimeline)) return;
  Append(std::make_unique<TTimelineChatBalloon>(this, time, FormFont()));
  m_lastTimeline = time;
}

void TChatRecvBalloonView::AddMessage(const TChatMessageInfo& info, int state, bool showPictures,
                                      bool scrollToEnd) {
  // Checked before AddTimeline, so that a message without data leaves no lone time line behind.
  if (info.ChatData == nullptr) return;
  AddTimeline(info.Time);
  auto balloon = std::make_unique<TTextPicChatBalloon>(
      this, info.IsMe ? TBaseChatBalloon::kSideRight : TBaseChatBalloon::kSideLeft);
  // ShowName and Avatar must be set before SetMessage, which lays the message out at once: the
  // width for the content depends on whether there is an avatar.
  balloon->ShowName = m_showNames;
  balloon->Avatar = info.IsMe ? WindowCtx().Me() : info.Sender;
  balloon->SetMessage(*info.ChatData, info.DefaultPicture, info.Time, state, showPictures);
  Append(std::move(balloon));
  if (scrollToEnd) ScrollToBottom();
}

void TChatRecvBalloonView::AddTextLine(const QString& text) {
  Append(std::make_unique<TTextLineChatBalloon>(this, text, FormFont()));
  ScrollToBottom();
  viewport()->update();
}

// ---- changes ----

void TChatRecvBalloonView::SetAudioState(const QString& fileId, int state) {
  for (int i = 0; i < m_balloons.Count(); ++i) {
    auto* balloon = dynamic_cast<TTextPicChatBalloon*>(m_balloons.Get(i));
    if (balloon == nullptr) continue;
    for (TAudioPlayerContent* audio : balloon->Players()) {
      if (audio->Player != nullptr && audio->Player->FileID() == fileId) {
        audio->Player->SetTransState(state);
        // Leaves only this balloon's players. The loop over the balloons goes on, so the same file
        // in another message gets the state too.
        break;
      }
    }
  }
}

void TChatRecvBalloonView::SetPictureFailed(const QString& guid, int result) {
  if (result == 0) return;
  const TChatPicture notFound = NotFoundPicture();
  // Without a placeholder image the pieces keep what they show.
  if (notFound.IsNull()) return;
  for (int i = 0; i < m_balloons.Count(); ++i) {
    auto* balloon = dynamic_cast<TTextPicChatBalloon*>(m_balloons.Get(i));
    if (balloon == nullptr) continue;
    for (TGraphicContent* piece : balloon->GraphicPieces()) {
      if (piece->IsFace || piece->GUID != guid) continue;
      piece->SetPicture(notFound);
      // Two caches hold the old height: the balloon's layout and m_tops. Invalidate drops the
      // first and RowChanged the second; with either left out, the rows below would keep their old
      // places.
      balloon->Invalidate();
      RowChanged(i);
      break;
    }
  }
  Resize();
  viewport()->update();
}

void TChatRecvBalloonView::PictureArrived(const QString& guid, const QString& fileName) {
  for (int i = 0; i < m_balloons.Count(); ++i) {
    auto* balloon = dynamic_cast<TTextPicChatBalloon*>(m_balloons.Get(i));
    if (balloon == nullptr) continue;
    for (TGraphicContent* piece : balloon->GraphicPieces()) {
      if (piece->IsFace || piece->GUID != guid) continue;
      // The file is read only once a piece with the GUID is found, so a picture that no balloon
      // shows costs no decoding.
      TChatPicture picture = TChatPicture::FromFile(fileName);
      if (picture.IsNull()) return;  // the piece stays as it was
      piece->SetPicture(std::move(picture));
      balloon->Invalidate();
      RowChanged(i);
      // A new picture in the last row can push its end out of sight, so the view follows it down;
      // for an earlier row it does not jump to the end.
      if (i == m_balloons.Count() - 1) {
        ScrollToBottom();
      } else {
        Resize();
      }
      viewport()->update();
      return;
    }
  }
}

void TChatRecvBalloonView::SetMessageState(const QString& messageId, int state) {
  for (int i = 0; i < m_balloons.Count(); ++i) {
    auto* balloon = dynamic_cast<TTextPicChatBalloon*>(m_balloons.Get(i));
    if (balloon == nullptr || balloon->MessageID != messageId) continue;
    // A state shows only in the painting, so a repaint is enough and no layout is dropped.
    if (balloon->State != state) {
      balloon->State = state;
      viewport()->update();
    }
  }
}

QStringList TChatRecvBalloonView::PictureSizes() const {
  QStringList sizes;
  for (int i = 0; i < m_balloons.Count(); ++i) {
    auto* balloon = dynamic_cast<TTextPicChatBalloon*>(m_balloons.Get(i));
    if (balloon == nullptr) continue;
    for (const TGraphicContent* piece : balloon->GraphicPieces()) {
      if (piece->IsFace) continue;
      const QSize size = piece->Picture().Size();
      sizes << QStringLiteral("%1 %2x%3").arg(piece->GUID).arg(size.width()).arg(size.height());
    }
  }
  return sizes;
}

QStringList TChatRecvBalloonView::MarkedMessages() const {
  QStringList marked;
  auto* self = const_cast<TChatRecvBalloonView*>(this);  // row rectangles are laid out on demand
  for (int i = 0; i < m_balloons.Count(); ++i) {
    auto* balloon = dynamic_cast<TTextPicChatBalloon*>(m_balloons.Get(i));
    if (balloon != nullptr && !balloon->ErrorMarkRect(self->GetRowRect(i)).isEmpty())
      marked << balloon->MessageID;
  }
  return marked;
}

void TChatRecvBalloonView::RemoveLink(const QString& url) {
  // Every balloon is asked, even after one has changed, because |= does not stop at the first
  // true.
  bool changed = false;
  for (int i = 0; i < m_balloons.Count(); ++i) {
    if (auto* balloon = dynamic_cast<TTextPicChatBalloon*>(m_balloons.Get(i)))
      changed |= balloon->RemoveLink(url);
  }
  if (changed) viewport()->update();
}

void TChatRecvBalloonView::DeleteSelected() {
  // Covers both no selection and a pointer that is no longer in the list.
  const int index = m_balloons.IndexOf(m_selected);
  if (index < 0) return;
  // The shown range counts rows as of the last paint, and deleting shifts those numbers. So the
  // controls of the whole range are hidden first and the range is emptied; the next paint shows
  // the right ones again.
  for (int i = std::max(0, m_shownFrom); i <= m_shownTo && i < m_balloons.Count(); ++i)
    m_balloons.Get(i)->HideControls();
  m_shownFrom = m_shownTo = -1;
  if (m_hot == m_selected) m_hot = nullptr;
  m_selected = nullptr;
  m_selectedGraphic = nullptr;
  m_balloons.Delete(index);
  // The row that moves up takes over the deleted row's top, so that entry stays: deleting row 1
  // from tops 0, 28, 128, 152 leaves 0, 28.
  RowChanged(index);
  RowsChanged();
  viewport()->update();
}

void TChatRecvBalloonView::Clear() {
  m_selected = nullptr;
  m_selectedGraphic = nullptr;
  m_hot = nullptr;
  m_balloons.Clear();
  // The next message gets a time line again, even within the same minute.
  m_lastTimeline = 0;
  m_shownFrom = m_shownTo = -1;
  // One entry of 0 must remain, since EnsureTops builds on the last entry.
  m_tops.assign(1, 0);
  RowsChanged();
  viewport()->update();
}

bool TChatRecvBalloonView::HasSelection() const {
  // Only the address is looked up, so the test does not read through m_selected.
  return m_selected != nullptr && m_balloons.IndexOf(m_selected) >= 0;
}

bool TChatRecvBalloonView::CanCopy() const {
  // The same condition as in Copy(), so the menu item is enabled only when Copy() would go ahead.
  const TTextPicChatBalloon* balloon = SelectedBalloon();
  return balloon != nullptr && !balloon->HasVoice();
}

TTextPicChatBalloon* TChatRecvBalloonView::SelectedBalloon() const {
  if (!HasSelection()) return nullptr;
  return dynamic_cast<TTextPicChatBalloon*>(m_balloons.Get(m_balloons.IndexOf(m_selected)));
}

TTextPicChatBalloon* TChatRecvBalloonView::HotBalloon() const {
  return dynamic_cast<TTextPicChatBalloon*>(m_hot);
}

QString TChatRecvBalloonView::SelectedMessageID() const {
  const TTextPicChatBalloon* balloon = SelectedBalloon();
  return balloon != nullptr ? balloon->MessageID : QString();
}

void TChatRecvBalloonView::SetHighlight(bool value) {
  m_highlight = value;
  viewport()->update();
}

void TChatRecvBalloonView::SetShowNames(bool value) {
  if (m_showNames == value) return;
  m_showNames = value;
  for (int i = 0; i < m_balloons.Count(); ++i) m_balloons.Get(i)->ShowName = value;
  // The name can add to the height of any row, so all tops but the first 0 are dropped.
  RowChanged(0);
  Resize();
  viewport()->update();
}

// ---- copying ----

bool TChatRecvBalloonView::Copy() {
  TTextPicChatBalloon* balloon = SelectedBalloon();
  if (balloon == nullptr || balloon->HasVoice()) return false;
  TChatData chatData;
  try {
    // The message is parsed again from its XML; if that fails, the error is logged and nothing is
    // copied.
    chatData.LoadFromXmlText(balloon->MessageXml);
  } catch (const EQuarvError& error) {
    chatguard::LogEventError(this, 0, error);
    return false;
  }
  // The rebuilt message keeps the origin of the shown one, on which the handling of its links
  // depends.
  chatData.SetOrigin(balloon->Origin);
  // The pictures as the balloon shows them, in order.
  const std::vector<TGraphicContent*> pieces = balloon->GraphicPieces();
  // Walks the pieces once, in step with the items. With pieces emoticon, A, B and items A, B, the
  // first item skips the emoticon and takes piece 1, the second takes piece 2. Because next moves
  // past a used piece, two pictures with the same GUID each get their own.
  size_t next = 0;
  TChatItemList& items = *chatData.ItemList();
  for (int i = 0; i < items.GetCount(); ++i) {
    auto* picture = dynamic_cast<TPictureChatItem*>(items.GetItem(i));
    if (picture == nullptr) continue;
    while (next < pieces.size() && (pieces[next]->IsFace || pieces[next]->GUID != picture->GUID)) ++next;
    // No piece is left for this item, so it and the items after it keep the pictures they were
    // loaded with.
    if (next == pieces.size()) break;
    picture->SetPicture(pieces[next++]->Picture().ToGraphic());
  }
  // info holds only raw pointers to this graphic and to chatData, so both must live until
  // AddMessage has returned.
  const std::unique_ptr<TGraphic> notFound = NotFoundPicture().ToGraphic();
  TChatMessageInfo info;
  info.ChatData = &chatData;
  info.Sender = balloon->Avatar;
  info.IsMe = balloon->Avatar != nullptr && balloon->Avatar->IsMe();
  info.Time = balloon->Time;
  info.DefaultPicture = notFound.get();
  info.FormatNow = true;
  // Removes the message of the previous copy; otherwise selectAll would take it along.
  m_copyView->ClearAll();
  m_copyView->AddMessage(info, 0, true, false, false);
  m_copyView->selectAll();
  m_copyView->copy();
  return true;
}

// ---- pictures and links ----

void TChatRecvBalloonView::GraphicPressed(TTextPicChatBalloon* balloon, TGraphicContent* piece) {
  setFocus(Qt::MouseFocusReason);
  // Selects the balloon as mousePressEvent does, and notes the piece too. The next mouse move or
  // press over the view forgets the piece but a move keeps the balloon.
  m_selected = balloon;
  m_selectedGraphic = piece;
  viewport()->update();
}

void TChatRecvBalloonView::GraphicClicked(TTextPicChatBalloon* balloon, TGraphicContent* piece) {
  if (piece->LinkIndex >= 0) LinkClicked(balloon, piece->LinkIndex);
}

void TChatRecvBalloonView::GraphicDoubleClicked(TGraphicContent* piece) {
  // A picture with a link does not open here, since its click already runs the link.
  if (piece->IsFace || piece->LinkIndex >= 0 || piece->Picture().IsNull()) return;
  const QString folder = TPalvofn::GetUserFolder();
  if (folder.isEmpty()) return;
  // What opens is the decoded picture in our own temporary file, never a
  // file under a name that came with the message.
  const std::unique_ptr<TGraphic> graphic = piece->Picture().ToGraphic();
  // The name is fixed but for the extension, so a later picture of the same type is written to the
  // same file.
  const QString file = folder + QStringLiteral("temp") + piece->Picture().Extension();
  try {
    QDir().mkpath(folder);
    TQuarvPicfn::SaveGraphicFile(*graphic, file);
  } catch (const EQuarvError& error) {
    chatguard::LogEventError(this, 0, error);
    return;
  }
  TQuarvWinfn::ShellOpen(file);
}

QStringList TChatRecvBalloonView::LinkRects() const {
  QStringList found;
  const QRect shown = viewport()->rect();
  // Link areas are in viewport coordinates and the answer is in the view's own: with the viewport
  // at (1, 1), a link at (10, 20) is reported at (11, 21).
  const QPoint offset = viewport()->geometry().topLeft();
  for (int i = std::max(0, m_shownFrom); i <= m_shownTo && i < m_balloons.Count(); ++i) {
    auto* balloon = dynamic_cast<TTextPicChatBalloon*>(m_balloons.Get(i));
    if (balloon == nullptr) continue;
    for (const auto& [text, bounds] : balloon->LinkAreas()) {
      // Bounds are empty before the balloon's first paint, and a link that is partly scrolled out
      // is left out altogether.
      if (bounds.isEmpty() || !shown.contains(bounds)) continue;
      const QRect at = bounds.translated(offset);
      found << QStringLiteral("%1\t%2 %3 %4 %5")
                   .arg(text)
                   .arg(at.x())
                   .arg(at.y())
                   .arg(at.width())
                   .arg(at.height());
    }
  }
  return found;
}

void TChatRecvBalloonView::LinkClicked(TTextPicChatBalloon* balloon, int linkIndex) {
  const TLink* link = balloon->Links().Get(linkIndex);
  if (link == nullptr) return;
  // Running a link can set off changes to the chat, and the pointer is into the balloon's own
  // list; the copy does not depend on the balloon living on.
  const TLink copy = *link;
  viewport()->update();
  ExecuteChatLink(copy.LinkType, copy.URL, this, copy.Origin);
}

// ---- painting ----

void TChatRecvBalloonView::DoBeforePaintRows(QPainter& g, const QRect& clientRect) {
  // The list box has filled the client with the view's white already.
  TBaseDrawListBox::DoBeforePaintRows(g, clientRect);
}

void TChatRecvBalloonView::DoPaintRow(QPainter& g, int row, const QRect& rowRect) {
  if (TBaseChatBalloon* balloon = m_balloons.Get(row)) balloon->Draw(g, rowRect);
}

void TChatRecvBalloonView::DoAfterPaintRows(QPainter& g, const QRect& clientRect, int fromRow, int toRow) {
  // Child controls do not vanish when their row is no longer painted, so they are hidden by hand.
  // If rows 3 to 7 were shown and now 5 to 9 are, rows 3 and 4 hide theirs and 5 to 9 show theirs.
  // After a reset to -1 the first loop does nothing.
  for (int i = std::max(0, m_shownFrom); i <= m_shownTo && i < m_balloons.Count(); ++i) {
    if (i < fromRow || i > toRow) m_balloons.Get(i)->HideControls();
  }
  for (int i = std::max(0, fromRow); i <= toRow && i < m_balloons.Count(); ++i)
    m_balloons.Get(i)->ShowControls();
  // Kept for the next paint, and also read by LinkRects and DeleteSelected.
  m_shownFrom = fromRow;
  m_shownTo = toRow;
  TBaseDrawListBox::DoAfterPaintRows(g, clientRect, fromRow, toRow);
}

// Gives the list box no menu of its own; contextMenuEvent opens it instead.
QMenu* TChatRecvBalloonView::DoQueryPopupMenu(int, int) { return nullptr; }

// ---- events ----

bool TChatRecvBalloonView::event(QEvent* event) {
  return chatguard::HandleGuarded(
      this, event, [&] { return TBaseDrawListBox::event(event); }, [this] { Q_EMIT EventFailed(); });
}

void TChatRecvBalloonView::SetHot(TTextPicChatBalloon* balloon) {
  if (m_hot == balloon) return;
  // The point (-1, -1) lies outside every row, so the balloon that loses the pointer can drop its
  // hot piece.
  if (TTextPicChatBalloon* old = HotBalloon()) old->MouseMove(Qt::NoModifier, -1, -1);
  m_hot = balloon;
}

void TChatRecvBalloonView::mouseMoveEvent(QMouseEvent* event) {
  TBaseDrawListBox::mouseMoveEvent(event);
  m_selectedGraphic = nullptr;
  const QPoint pos = event->position().toPoint();
  // Time lines and notices fail the cast and count as no balloon, so moving onto one also ends the
  // hot state of the last message.
  auto* balloon = dynamic_cast<TTextPicChatBalloon*>(m_balloons.Get(RowAtPos(pos.x(), pos.y())));
  SetHot(balloon);
  bool hand = false;
  if (balloon != nullptr) {
    balloon->MouseMove(event->modifiers(), pos.x(), pos.y());
    // Read only after MouseMove has passed on the new position, or the cursor would lag one move
    // behind.
    hand = balloon->HotContent() != nullptr && balloon->HotContent()->LinkIndex >= 0;
  }
  if (hand) {
    viewport()->setCursor(Qt::PointingHandCursor);
  } else {
    viewport()->unsetCursor();
  }
  viewport()->update();
}

void TChatRecvBalloonView::DoMouseLeave() {
  SetHot(nullptr);
  viewport()->unsetCursor();
  viewport()->update();
}

void TChatRecvBalloonView::mousePressEvent(QMouseEvent* event) {
  TBaseDrawListBox::mousePressEvent(event);
  m_selectedGraphic = nullptr;
  // A press beside the messages or on a time line leaves nothing selected.
  m_selected = nullptr;
  const QPoint pos = event->position().toPoint();
  TBaseChatBalloon* balloon = m_balloons.Get(RowAtPos(pos.x(), pos.y()));
  if (auto* message = dynamic_cast<TTextPicChatBalloon*>(balloon)) m_selected = message;
  viewport()->update();
  // Comes last, so that whatever the press sets off finds the new selection in place; balloon is
  // not used afterwards.
  if (balloon != nullptr) balloon->MouseDown(event->button(), event->modifiers(), pos.x(), pos.y());
}

void TChatRecvBalloonView::mouseReleaseEvent(QMouseEvent* event) {
  TBaseDrawListBox::mouseReleaseEvent(event);
  const QPoint pos = event->position().toPoint();
  // The release goes to the balloon now under the pointer, which need not be the one that was
  // pressed.
  if (TBaseChatBalloon* balloon = m_balloons.Get(RowAtPos(pos.x(), pos.y())))
    balloon->MouseUp(event->button(), event->modifiers(), pos.x(), pos.y());
}

void TChatRecvBalloonView::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    Copy();
    // Accepted even when Copy() had nothing to copy, so the key goes no further.
    event->accept();
    return;
  }
  // The base class moves the current row first, so ItemIndex() below is the new one. On a row
  // without a message the old selection stays.
  TBaseDrawListBox::keyPressEvent(event);
  // The keys choose the balloon that copying takes.
  if (auto* balloon = dynamic_cast<TTextPicChatBalloon*>(m_balloons.Get(ItemIndex()))) m_selected = balloon;
}

void TChatRecvBalloonView::contextMenuEvent(QContextMenuEvent* event) {
  acCopy->setEnabled(CanCopy());
  // Gives the menu a place by the current row, or the viewport's top left corner when there is no
  // such row. The position is passed in screen coordinates.
  const QRect current = GetRowRect(ItemIndex());
  PopupChatMenu(m_popupMenu != nullptr ? m_popupMenu : ppView, *event,
                viewport()->mapToGlobal(current.isEmpty() ? QPoint(0, 0) : current.bottomLeft()));
  event->accept();
}

}  // namespace quarv
