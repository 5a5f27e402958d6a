/*
 * Shows the received messages of a chat in two child views, a balloon view and a rich view,
 * stacked so that one of them is on screen. New messages, arrived pictures, state changes, removed
 * links and clears go to both, so a switch of mode finds the other view already filled. Questions
 * about content or selection are mostly answered by the shown view, which RichViewShown picks.
 * ApplyShowMode reads the mode from the user's config at construction and again whenever the
 * options change.
 */
#include "quarv/ChatRecvView.h"

#include <QAbstractTextDocumentLayout>
#include <QStackedLayout>

#include "quarv/ChatData.h"
#include "quarv/ChatMessageInfo.h"
#include "quarv/ChatMsgs.h"
#include "quarv/ChatRecvBalloonView.h"
#include "quarv/ChatRecvRichView.h"
#include "quarv/ConfigClasses.h"
#include "quarv/Graphic.h"
#include "quarv/GraphicContent.h"
#include "quarv/HistoriesTable.h"
#include "quarv/MyConfig.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QMsgMonitor.h"
#include "quarv/QuarvSysfn.h"
#include "quarv/QuarvTranslator.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"
#include "quarv/UserDBClasses.h"
#include "quarv/WindowContext.h"

namespace quarv {

TChatRecvView::TChatRecvView(QWidget* owner)
    : QWidget(owner),
      m_balloonView(new TChatRecvBalloonView(this)),
      m_richView(new TChatRecvRichView(this)),
      m_layout(new QStackedLayout(this)) {
  setObjectName(QStringLiteral("ChatRecvView"));
  m_layout->setContentsMargins(0, 0, 0, 0);
  m_layout->addWidget(m_balloonView);
  m_layout->addWidget(m_richView);
  ApplyShowMode();
  Translate();

  // Both listeners are registered under this, the key by which the destructor removes them
  // together.
  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener<TChatMonitorRecvBinaryResultMsg>(this, [this](TChatMonitorRecvBinaryResultMsg& msg) {
    if (msg.DownloadResult == 0) return;  // a success arrives through PictureArrived
    if (msg.BinaryType == TChatData::kPictureBinary) {
      m_richView->PictureFailed(msg.BinaryID, msg.DownloadResult);
      m_balloonView->SetPictureFailed(msg.BinaryID, msg.DownloadResult);
    } else if (msg.BinaryType == TChatData::kAudioBinary) {
      // The rich view's players follow the message themselves.
      m_balloonView->SetAudioState(msg.BinaryID, msg.DownloadResult);
    }
  });
  bus.AddListener<TUIIMSysOptionsChangedMsg>(this, [this](TUIIMSysOptionsChangedMsg&) { ApplyShowMode(); });
}

TChatRecvView::~TChatRecvView() {
  // No bus message reaches the views while they go.
  WindowCtx().Bus().RemoveListener(this);
}

void TChatRecvView::Translate() {
  Translator().TranslateForm(this);
  m_balloonView->Translate();
  m_richView->Translate();
}

// The balloon view is the fallback: it is shown when there is no config yet and for every mode
// other than cmsmRichView.
void TChatRecvView::ApplyShowMode() {
  const TMyConfig* config = CurrentMyConfig();
  const bool rich = config != nullptr && config->IMChatFormInfo().ChatMsgShowMode == cmsmRichView;
  m_layout->setCurrentWidget(rich ? static_cast<QWidget*>(m_richView) : m_balloonView);
}

// The layout's current widget is the record of the mode, so there is no separate flag to keep in
// step with it.
bool TChatRecvView::RichViewShown() const { return m_layout->currentWidget() == m_richView; }

void TChatRecvView::AddMessage(const TChatMessageInfo& info, int state, bool showPictures, bool scrollToEnd) {
  m_richView->AddMessage(info, state, showPictures, scrollToEnd, true);
  m_balloonView->AddMessage(info, state, showPictures, scrollToEnd);
}

// Rebuilds a message from its stored record and adds it through AddMessage like a live one. A
// record whose content cannot be loaded adds nothing.
void TChatRecvView::AddHistoryRecord(const THistoryRecord& record) {
  TChatData chatData;
  if (!THistoriesTable::LoadChatData(record.Content, record.FromUserID, chatData)) return;
  const std::unique_ptr<TGraphic> notFound =
      TChatPicture::FromFile(TPalvofn::GetLocalizedImageFile(QStringLiteral("Chat/PicMsgNotFound.png")))
          .ToGraphic();
  TChatMessageInfo info;
  // info borrows chatData here and notFound below; both are locals that die when this function
  // returns.
  info.ChatData = &chatData;
  // A sender ID of 0 gives a null Sender, and IsMe is then false because the null test comes
  // before the call.
  info.Sender = record.FromUserID == 0 ? nullptr : WindowCtx().AllUsers().GetOrCreateUser(record.FromUserID);
  info.IsMe = info.Sender != nullptr && info.Sender->IsMe();
  info.Time = TQuarvSysfn::UtcUnixToLocal(record.SaveDate);
  info.Combine = false;
  info.FormatNow = false;
  info.DefaultPicture = notFound.get();
  // The last argument is scrollToEnd: a history record does not ask the views to jump to the end.
  AddMessage(info, static_cast<int>(record.TransState), true, false);
}

void TChatRecvView::AddTextLine(const QString& text) { m_balloonView->AddTextLine(text); }

void TChatRecvView::PictureArrived(const QString& guid, const QString& fileName) {
  m_richView->PictureArrived(guid, fileName);
  m_balloonView->PictureArrived(guid, fileName);
}

void TChatRecvView::SetMessageState(const QString& messageId, int state) {
  m_richView->SetMessageState(messageId, state);
  m_balloonView->SetMessageState(messageId, state);
}

void TChatRecvView::RemoveLink(const QString& url) {
  m_richView->RemoveLink(url);
  m_balloonView->RemoveLink(url);
}

void TChatRecvView::DeleteSelected() { m_balloonView->DeleteSelected(); }

void TChatRecvView::Clear() {
  m_richView->ClearAll();
  m_balloonView->Clear();
}

// The size itself is thrown away; asking the layout for it makes Qt finish laying out the text
// added so far.
void TChatRecvView::FormatNewMessages() { m_richView->document()->documentLayout()->documentSize(); }

QStringList TChatRecvView::PictureSizes() const {
  return RichViewShown() ? m_richView->PictureSizes() : m_balloonView->PictureSizes();
}

// Marks exist for the balloon view alone, so the list is empty while the rich view is shown.
QStringList TChatRecvView::MarkedMessages() const {
  return RichViewShown() ? QStringList() : m_balloonView->MarkedMessages();
}

bool TChatRecvView::HasSelection() const {
  return RichViewShown() ? m_richView->textCursor().hasSelection() : m_balloonView->HasSelection();
}

bool TChatRecvView::CanCopy() const {
  return RichViewShown() ? m_richView->textCursor().hasSelection() : m_balloonView->CanCopy();
}

bool TChatRecvView::CanSelectAll() const { return RichViewShown() && !m_richView->IsEmpty(); }

bool TChatRecvView::IsEmpty() const {
  return RichViewShown() ? m_richView->IsEmpty() : m_balloonView->IsEmpty();
}

// Gives a null image when no single picture is selected, in either mode.
QImage TChatRecvView::SelectedGraphic() const {
  if (RichViewShown()) {
    const QTextCursor cursor = m_richView->textCursor();
    // A picture takes one character position in the rich document, so only a selection of length
    // one can be a picture: 7 to 8 looks up position 7, while 7 to 9 returns a null image.
    if (cursor.selectionEnd() - cursor.selectionStart() != 1) return QImage();
    const TChatPicture* picture = m_richView->PictureAt(cursor.selectionStart());
    return picture != nullptr ? picture->Image() : QImage();
  }
  const TGraphicContent* piece = m_balloonView->SelectedGraphic();
  return piece != nullptr ? piece->Picture().Image() : QImage();
}

QString TChatRecvView::SelectedMessageID() const {
  return RichViewShown() ? QString() : m_balloonView->SelectedMessageID();
}

// The result changes with the show mode, so a caller that keeps it may hold the hidden view after
// an options change.
QWidget* TChatRecvView::ViewHandle() const {
  return RichViewShown() ? static_cast<QWidget*>(m_richView) : m_balloonView;
}

void TChatRecvView::ScrollToBottom() { m_balloonView->ScrollToBottom(); }

// Reports false while the balloon view is shown, whatever SetAutoFitPictures has stored in the
// rich view.
bool TChatRecvView::AutoFitPictures() const { return RichViewShown() && m_richView->AutoFitPictures(); }

void TChatRecvView::SetAutoFitPictures(bool value) { m_richView->SetAutoFitPictures(value); }

int TChatRecvView::MaxMessages() const { return m_richView->MaxMessages; }

// The limit is stored in the rich view; the balloon view is not told of it.
void TChatRecvView::SetMaxMessages(int value) { m_richView->MaxMessages = value; }

void TChatRecvView::SetPopupMenu(QMenu* menu) {
  m_richView->SetPopupMenu(menu);
  m_balloonView->SetPopupMenu(menu);
}

// Styles other than bsSingle remove the frame. The balloon view is left as it is.
void TChatRecvView::SetBorderStyle(TBorderStyle style) {
  m_richView->setFrameShape(style == bsSingle ? QFrame::Box : QFrame::NoFrame);
}

void TChatRecvView::SetHighlight(bool value) { m_balloonView->SetHighlight(value); }

void TChatRecvView::SetShowNames(bool value) { m_balloonView->SetShowNames(value); }

void TChatRecvView::Invalidate() {
  update();
  // Scroll areas paint their content on the viewport, so each viewport is marked for repainting
  // itself.
  m_balloonView->viewport()->update();
  m_richView->viewport()->update();
}

}  // namespace quarv
