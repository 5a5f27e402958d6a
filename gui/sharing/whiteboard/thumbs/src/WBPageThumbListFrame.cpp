/*
 * Builds the title bar and the thumbnail list, and turns bus messages into changes of that list. A
 * page list replaces the rows, an added page appends one, an activation can move the marked page
 * and a background message sets a page's file. Each handler first drops messages for other boards.
 * In the other direction, clicks leave as OnPageClick, and the menu and its action work on the hot
 * thumbnail.
 */
#include "quarv/WBPageThumbListFrame.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include "quarv/CmdSenders.h"
#include "quarv/ConfObject.h"
#include "quarv/IconSet.h"
#include "quarv/MovableCtrls.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/SkinHooks.h"
#include "quarv/WBCanvas.h"
#include "quarv/WBPageThumbListBox.h"
#include "quarv/WBoardCmdSender.h"
#include "quarv/WBoardMsgs.h"
#include "quarv/WindowContext.h"

namespace quarv {

TWBPageThumbListFrame::TWBPageThumbListFrame(QWidget* owner, const QString& wBoardId)
    : TBaseFrame(owner), m_wBoardId(wBoardId) {
  auto* column = new QVBoxLayout(pnlFrameClient);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  pnlTitle = new TMvsPanel(pnlFrameClient);
  pnlTitle->setObjectName(QStringLiteral("pnlTitle"));
  pnlTitle->setFixedHeight(kTitleHeight);
  skinseam::Attach(pnlTitle, QStringLiteral("CONFCHATTITLE"));
  auto* title = new QHBoxLayout(pnlTitle);
  title->setContentsMargins(8, 0, 4, 0);
  lblTitle = new QLabel(QStringLiteral("缩略图"), pnlTitle);
  lblTitle->setObjectName(QStringLiteral("lblTitle"));
  lblTitle->setTextFormat(Qt::PlainText);
  btnClose = new QToolButton(pnlTitle);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  btnClose->setAutoRaise(true);
  btnClose->setFocusPolicy(Qt::StrongFocus);
  btnClose->setIcon(TIconSet::Icon(QStringLiteral("dialog-cancel")));
  btnClose->setFixedSize(20, 20);
  btnClose->setToolTip(QStringLiteral("关闭"));
  btnClose->setAccessibleName(QStringLiteral("关闭"));
  skinseam::Attach(btnClose, QStringLiteral("CONFMAINCLOSEFRAMEBTN"));
  connect(btnClose, &QToolButton::clicked, this, &TWBPageThumbListFrame::btnCloseClick);
  title->addWidget(lblTitle, 1);
  title->addWidget(btnClose);
  column->addWidget(pnlTitle);

  m_listBox = new TWBPageThumbListBox(pnlFrameClient);
  m_listBox->setAccessibleName(QStringLiteral("缩略图"));
  column->addWidget(m_listBox, 1);
  connect(m_listBox, &TWBPageThumbListBox::Click, this, &TWBPageThumbListFrame::OnPageClick);
  // The position is not needed for the answer: the list sets its hot row before it asks.
  m_listBox->OnQueryPopupMenu.Set(this, [this](int x, int y, QMenu*& menu) { QueryPopupMenu(x, y, menu); });

  acDownloadAgain = new QAction(QStringLiteral("重新下载"), this);
  acDownloadAgain->setObjectName(QStringLiteral("acDownloadAgain"));
  connect(acDownloadAgain, &QAction::triggered, this, &TWBPageThumbListFrame::acDownloadAgainExecute);
  ppThumb = new QMenu(this);
  ppThumb->setObjectName(QStringLiteral("ppThumb"));
  ppThumb->addAction(acDownloadAgain);

  TQuarvVclfn::SetDoubleBuffered(this);

  TQMsgMonitor& bus = WindowCtx().Bus();
  // Registered last, when the list that the handlers change exists.
  bus.AddListener<TWBoardPageListMsg>(this, &TWBPageThumbListFrame::OnPageList);
  bus.AddListener<TWBoardPageAddedMsg>(this, &TWBPageThumbListFrame::OnPageAdded);
  bus.AddListener<TWBoardPageActivedMsg>(this, &TWBPageThumbListFrame::OnPageActived);
  bus.AddListener<TWBoardPageBackgroundMsg>(this, &TWBPageThumbListFrame::OnPageBackground);
}

// Takes the frame off the bus, so that no message reaches a destroyed list.
TWBPageThumbListFrame::~TWBPageThumbListFrame() { WindowCtx().Bus().RemoveListener(this); }

int TWBPageThumbListFrame::GetHotPageID() const { return m_listBox->GetHotPageID(); }

void TWBPageThumbListFrame::showEvent(QShowEvent* event) {
  TBaseFrame::showEvent(event);
  // Pages added while the frame was hidden did not change the row count; it catches up here.
  m_listBox->UpdateRowCount();
}

void TWBPageThumbListFrame::btnCloseClick() { Q_EMIT OnCloseBtnClick(); }

void TWBPageThumbListFrame::acDownloadAgainExecute() {
  const TPageThumb* thumb = m_listBox->GetHotThumb();
  if (thumb == nullptr) return;
  // Changes nothing in the list itself; the thumbnail gets its new file when a background message
  // reaches OnPageBackground.
  WindowCtx().CmdSenders().WBoard().DownloadPageBackground(m_wBoardId, thumb->PageID);
}

void TWBPageThumbListFrame::QueryPopupMenu(int, int, QMenu*& menu) {
  const TPageThumb* thumb = m_listBox->GetHotThumb();
  // Null means no menu, for a page that succeeded as well as for no hot row.
  menu = thumb != nullptr && !thumb->Success ? ppThumb : nullptr;
}

void TWBPageThumbListFrame::OnPageList(TWBoardPageListMsg& msg) {
  if (msg.WBoardID != m_wBoardId) return;
  m_listBox->ClearPages();
  // Added without refresh, so the row count is set once for the whole list rather than once per
  // page.
  for (int id : TWBCanvas::ReadPageIDs(msg.Data())) m_listBox->AddPage(id, false);
  m_listBox->UpdateRowCount();
  m_listBox->SetActivePageID(msg.PageID);
}

void TWBPageThumbListFrame::OnPageAdded(TWBoardPageAddedMsg& msg) {
  if (msg.WBoardID != m_wBoardId) return;
  // While the frame is hidden the page is stored, but the row count waits for showEvent.
  m_listBox->AddPage(msg.PageID, isVisible());
}

void TWBPageThumbListFrame::OnPageActived(TWBoardPageActivedMsg& msg) {
  if (msg.WBoardID != m_wBoardId) return;
  WindowContext& app = WindowCtx();
  // Another user's activation counts only when following the host or with at most one row. With
  // two rows and no following, their switch to page 12 leaves the mark alone, while the user's own
  // switch moves it.
  if (msg.FromUserID == app.MyUserID() || app.Conf().UIProps().GetFollowHost() || m_listBox->RowCount() <= 1)
    m_listBox->SetActivePageID(msg.PageID);
}

void TWBPageThumbListFrame::OnPageBackground(TWBoardPageBackgroundMsg& msg) {
  if (msg.WBoardID != m_wBoardId) return;
  // Zero is success. Another result, such as 3, ignores the message's file and shows the error
  // picture; the false passed with it makes QueryPopupMenu offer the download again.
  if (msg.DownloadResult == 0) {
    m_listBox->SetPageFile(msg.PageID, msg.FileName, true);
  } else {
    m_listBox->SetPageFile(msg.PageID, TPalvofn::GetLocalizedImageFile(kPageErrorThumb), false);
  }
}

}  // namespace quarv
