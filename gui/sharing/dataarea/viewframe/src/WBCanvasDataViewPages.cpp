// TWBCanvasDataViewFrame: pages, navigation, the other members' page and
// place, the drawing data, the live presentation and my document's
// printing and upload progress.

#include <QAction>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

#include "quarv/CmdSenders.h"
#include "quarv/Conf.h"
#include "quarv/ConfObject.h"
#include "quarv/DynPPTView.h"
#include "quarv/FileTransMsgs.h"
#include "quarv/Graphic.h"
#include "quarv/MovableCtrls.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvPicfn.h"
#include "quarv/QuarvSystem.h"
#include "quarv/SkinObject.h"
#include "quarv/User.h"
#include "quarv/WBCanvasDataViewFram.h"
#include "quarv/WBPageThumbListFrame.h"
#include "quarv/WBoardCmdSender.h"
#include "quarv/WBoardMsgs.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// A translated format that does not fit its arguments shows as it stands.
QString FormatText(const QString& format, const QVariantList& args) {
  try {
    return WideFormatList(format, args);
  } catch (const std::exception&) {
    return format;
  }
}

}  // namespace

// The cut falls at whichever separator stands last, so "C:\docs\a.ppt" and "/tmp/a.ppt" both give
// "a.ppt". With no separator both searches give -1, and mid(0) returns the whole name.
QString TWBCanvasDataViewFrame::DocumentName(const QString& fileName) {
  const qsizetype cut =
      std::max(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
  return fileName.mid(cut + 1);
}

// ---- page text and arrows ----

void TWBCanvasDataViewFrame::UpdatePageText() {
  // The index counts from 0 and the text from 1: index 2 of 10 pages reads "3/10". PageTextEntered
  // reads back the part before the slash.
  const QString text = QStringLiteral("%1/%2").arg(m_canvas->CurrPageIndex() + 1).arg(m_canvas->PageCount());
  // setText moves the cursor and drops the selection, so an unchanged text is left alone.
  if (edtPage->text() != text) edtPage->setText(text);
}

void TWBCanvasDataViewFrame::PlaceArrows() {
  if (!m_isDocument || m_canvas == nullptr) return;
  const int index = m_canvas->CurrPageIndex();
  // With three pages, index 0 shows only the forward arrow, index 1 both and index 2 only the back
  // arrow.
  bool back = index > 0;
  bool forward = index < m_canvas->PageCount() - 1;
  // A live show also moves by steps within a page. On the first page the back arrow therefore
  // appears once a step has been viewed, and the forward arrow lasts until the show's end, not
  // merely until its last page.
  if (LiveOpen()) {
    const TDynPPTView* live = LiveView();
    back = index > 0 || live->ViewedSteps() > 0;
    forward = !live->AtShowEnd();
  }
  // The positions come from the sizes of this moment, so a resize needs another call.
  const int top = (pnlWBoardView->height() - kArrowHeight) / 2;
  pnlPrev->setVisible(back);
  pnlPrev->move(kArrowInset, top);
  pnlNext->setVisible(forward);
  pnlNext->move(m_canvas->width() - kArrowWidth - kArrowInset, top);
  pnlPrev->raise();
  pnlNext->raise();
}

bool TWBCanvasDataViewFrame::MayNavigate() const {
  const TConf* conf = WindowCtx().Conf().CurrentConf();
  // Outside a conference, or in one with smeNone, everybody may turn pages; otherwise only the
  // presenter may. Visible progress on the canvas blocks the presenter too.
  const bool free = conf == nullptr || conf->SyncMode == smeNone;
  return (AmPresenter() || free) && !m_canvas->ProgressVisible();
}

void TWBCanvasDataViewFrame::UpdatePageActions() {
  // isHidden tells only whether the bar itself was hidden, so the actions stay current while the
  // frame's tab is not shown.
  if (pnlPageBar->isHidden()) return;
  acPageList->setChecked(!pnlThumbs->isHidden());
  const bool may = MayNavigate();
  if (LiveOpen()) {
    const TDynPPTView* live = LiveView();
    acPageUp->setEnabled(may && live->CanPageUp());
    acPageDown->setEnabled(may && live->CanPageDown());
  } else {
    acPageUp->setEnabled(may && m_canvas->CurrPageIndex() > 0);
    acPageDown->setEnabled(may && m_canvas->CurrPageIndex() < m_canvas->PageCount() - 1);
  }
  // The buttons and the page field copy the actions' state, so the actions must be set first.
  // PageTextEntered relies on the field's enabled state as its permission check.
  btnPrev->setEnabled(acPageUp->isEnabled());
  btnNext->setEnabled(acPageDown->isEnabled());
  edtPage->setEnabled(acPageUp->isEnabled() || acPageDown->isEnabled());
}

// ---- moving ----

void TWBCanvasDataViewFrame::SendActivePage(int pageId, int subIndex, bool byUser) {
  // Without a live show, asking for the page already shown changes nothing, and following goes on.
  // In a live show the same page with another subIndex is still a move.
  if (!LiveOpen() && pageId == GetCurrPageID()) return;
  WindowContext& app = WindowCtx();
  app.CmdSenders().WBoard().ActivePage(WBoardID(), pageId, subIndex, app.MyUserID(), AmPresenter());
  if (byUser) StopFollowingUnlessPresenter();
}

void TWBCanvasDataViewFrame::acPageDownExecute() {
  if (!MayNavigate()) return;
  if (LiveOpen()) {
    // Marks the move as started here, before the view is called. OnPageActived clears the flag
    // before a jump that a message asks for.
    m_localPageAction = true;
    LiveView()->PageDown();
    StopFollowingUnlessPresenter();
    UpdateActions(false);
    return;
  }
  const int index = m_canvas->CurrPageIndex();
  // The command carries the neighbour's page ID, not its index, and the last page has no neighbour
  // to go to.
  if (index < m_canvas->PageCount() - 1) SendActivePage(m_canvas->PageIDAt(index + 1), 0, true);
}

void TWBCanvasDataViewFrame::acPageUpExecute() {
  if (!MayNavigate()) return;
  if (LiveOpen()) {
    m_localPageAction = true;
    LiveView()->PageUp();
    StopFollowingUnlessPresenter();
    UpdateActions(false);
    return;
  }
  const int index = m_canvas->CurrPageIndex();
  if (index > 0) SendActivePage(m_canvas->PageIDAt(index - 1), 0, true);
}

void TWBCanvasDataViewFrame::PageTextEntered() {
  if (!edtPage->isEnabled()) return;
  bool ok = false;
  // "3/10", "3" and " 3 " all give 3. Empty text, other words and numbers outside 1 to the page
  // count are ignored, and the field keeps what was typed.
  const int n = edtPage->text().section(QLatin1Char('/'), 0, 0).trimmed().toInt(&ok);
  if (!ok || n < 1 || n > m_canvas->PageCount()) return;
  if (LiveOpen()) {
    TDynPPTView* live = LiveView();
    // Tested before m_localPageAction is set, so that a page action still running keeps its own
    // mark.
    if (live->PageActionPending()) return;
    m_localPageAction = true;
    live->GotoPage(n - 1, 0);
    StopFollowingUnlessPresenter();
    return;
  }
  SendActivePage(m_canvas->PageIDAt(n - 1), 0, true);
}

void TWBCanvasDataViewFrame::ThumbClicked(int pageId) {
  WindowContext& app = WindowCtx();
  const TConf* conf = app.Conf().CurrentConf();
  // This rule is looser than MayNavigate: only smeManualSync holds back someone who is not the
  // presenter. In the other modes the click goes through and ends the following.
  if ((conf != nullptr && conf->SyncMode == smeManualSync && !AmPresenter()) || m_canvas->ProgressVisible())
    return;
  if (LiveOpen()) {
    TDynPPTView* live = LiveView();
    if (live->PageActionPending()) return;
    const int index = live->Pages().IndexOfID(pageId);
    if (index < 0) return;
    m_localPageAction = true;
    live->GotoPage(index, 0);
  } else {
    // An ID of -1 stands for no page. Both early returns leave the following as it is.
    if (pageId == -1 || pageId == GetCurrPageID()) return;
    app.CmdSenders().WBoard().ActivePage(WBoardID(), pageId, 0, app.MyUserID(), AmPresenter());
  }
  StopFollowingUnlessPresenter();
}

void TWBCanvasDataViewFrame::acPageListExecute() {
  // The panel and the list switch together inside one update; a return added before EndUpdate
  // would leave the pair open.
  TPalvofn::BeginUpdate(this);
  const bool show = pnlThumbs->isHidden();
  pnlThumbs->setVisible(show);
  if (m_thumbs != nullptr) m_thumbs->setVisible(show);
  TPalvofn::EndUpdate();
  acPageList->setChecked(show);
}

void TWBCanvasDataViewFrame::SendPlace() {
  if (m_canvas->CurrPage() == nullptr) return;
  auto place = New<TWBPlace>();
  m_canvas->CalcWBPlace(place.get());
  place->WBoardID = WBoardID();
  // A place equal to the last one sent is not sent again, so repeated calls without movement cost
  // no message. The board ID is filled in before the comparison.
  if (place->Equal(m_lastPlace.get())) return;
  m_lastPlace = std::move(place);
  // The move above has emptied place, so the text must come from m_lastPlace.
  WindowCtx().CmdSenders().WBoard().ChangePlace(WBoardID(), GetCurrPageID(),
                                                m_lastPlace->SaveToXmlText(true));
}

// ---- pages from the whiteboard module ----

void TWBCanvasDataViewFrame::OnPageList(TWBoardPageListMsg& msg) {
  if (msg.WBoardID != WBoardID()) return;
  m_canvas->LoadPageList(msg.Data(), msg.PageID);
  m_pendingSubIndex = msg.SubIndex;
  UpdatePageText();
  PlaceArrows();
  UpdateActions(false);
}

void TWBCanvasDataViewFrame::OnPageAdded(TWBoardPageAddedMsg& msg) {
  if (msg.WBoardID != WBoardID()) return;
  m_canvas->AddPage(msg.PageID);
  PlaceArrows();
  UpdatePageText();
  UpdateActions(false);
}

void TWBCanvasDataViewFrame::OnPageBackground(TWBoardPageBackgroundMsg& msg) {
  if (msg.WBoardID != WBoardID()) return;
  // A result of 0 means success. Otherwise the localized error picture takes the background's
  // place, and the canvas is told so through ok.
  const bool ok = msg.DownloadResult == 0;
  const QString file = ok ? msg.FileName : TPalvofn::GetLocalizedImageFile(kPageErrorPicture);
  m_canvas->SetPageBackground(msg.PageID, file, ok);
  // Only the page on screen loads its picture at once. The others do so when OnPageActived turns
  // to them or OpenLive looks for a size.
  if (isVisible() && msg.PageID == GetCurrPageID()) {
    if (TWBPage* page = m_canvas->CurrPage()) page->EnsureBackground();
    m_canvas->AdjustInitialZoom();
    m_canvas->UpdateLayout();
    m_canvas->update();
  }
  UpdateActions(false);
  // OpenLive may have given up earlier for want of a page size, and a new background can supply
  // it. If the show is already open or its file is not known yet, the call returns at once.
  if (LiveView() != nullptr) OpenLive(msg.FileName);
}

void TWBCanvasDataViewFrame::OnPageActived(TWBoardPageActivedMsg& msg) {
  if (msg.WBoardID != WBoardID()) return;
  WindowContext& app = WindowCtx();
  m_pendingPageId = msg.PageID;
  m_pendingSubIndex = msg.SubIndex;
  if (msg.FromUserID == app.MyUserID() || app.Conf().UIProps().GetFollowHost()) {
    TWBPage* target = m_canvas->FindPage(msg.PageID);
    TWBPage* current = m_canvas->CurrPage();
    if (target != nullptr && target != current) {
      // The old picture is released only when the page really changes; otherwise the page on
      // screen would lose its own.
      if (current != nullptr) current->ReleasePicture();
      target->EnsureBackground();
      m_canvas->ActivatePage(msg.PageID, msg.SubIndex);
      m_canvas->AdjustInitialZoom();
      m_canvas->ScrollToTop();
    } else {
      // The page is the current one or unknown here, but the canvas still gets the call, since
      // SubIndex may differ.
      m_canvas->ActivatePage(msg.PageID, msg.SubIndex);
    }
    if (LiveOpen()) {
      TDynPPTView* live = LiveView();
      const int index = live->Pages().IndexOfID(msg.PageID);
      if (index >= 0) {
        // The viewer jumps only if it stands elsewhere. At index 2, step 1, a message for index 2,
        // step 3 moves it, while one for index 2, step 1 does not, so the answer to a finished
        // local move is not played twice.
        if (!live->PageActionPending()) {
          if (index != live->ViewerPageIndex() || msg.SubIndex != live->ViewedSteps()) {
            m_localPageAction = false;
            live->GotoPage(index, msg.SubIndex);
          }
        } else if (!AmPresenter()) {
          // While the viewer is busy, the jump is only noted. There is room for one, so a later
          // message replaces an earlier one and the newest target wins.
          m_deferredJump = true;
          m_deferredPageIndex = index;
          m_deferredSteps = msg.SubIndex;
        }
      }
    }
    UpdatePageText();
    PlaceArrows();
  }
  m_canvas->UpdateCursor();
  UpdateActions(false);
}

void TWBCanvasDataViewFrame::OnPlaceChanged(TWBoardPlaceChangedMsg& msg) {
  if (msg.WBoardID != WBoardID() || msg.PageID != m_canvas->CurrPageID()) return;
  if (AmPresenter()) {
    m_canvas->HidePlace();
    return;
  }
  std::unique_ptr<TWBPlace> place = TWBPlace::Read(msg.PlaceXml.toUtf8());
  if (place == nullptr) return;
  WindowContext& app = WindowCtx();
  TConfObject& confObject = app.Conf();
  const TConf* conf = confObject.CurrentConf();
  // Manual sync or following the host is enough by itself. Failing that, follow becomes true only
  // if the host info names this very board and page: the whiteboard fields count in the cdleWBoard
  // layout, the document fields in cdleDocShare. The place is applied either way; follow only
  // tells the canvas how.
  bool follow = (conf != nullptr && conf->SyncMode == smeManualSync) || confObject.UIProps().GetFollowHost();
  if (!follow && conf != nullptr) {
    const TConfHostInfo& host = confObject.HostInfo();
    const int page = GetCurrPageID();
    if (conf->Layout().DataOpLayout == cdleWBoard)
      follow = host.WBoardID == WBoardID() && host.WBoardPageID == page;
    else if (conf->Layout().DataOpLayout == cdleDocShare)
      follow = host.DocWBoardID == WBoardID() && host.DocPageID == page;
  }
  m_canvas->ApplyWBPlace(*place, follow);
  if (TDynPPTView* live = LiveView()) live->RefreshPPT();
}

// ---- drawing data ----

void TWBCanvasDataViewFrame::OnDataBegin(TWBoardDataBeginMsg& msg) {
  if (msg.WBoardID != WBoardID()) return;
  // Painting stops before the pages are cleared, so the emptied pages do not show while the data
  // arrives. OnDataEnd resumes it, so each begin needs its end.
  m_canvas->SuspendPaint();
  m_canvas->ClearAllPages();
}

void TWBCanvasDataViewFrame::OnDataEnd(TWBoardDataEndMsg& msg) {
  if (msg.WBoardID == WBoardID()) m_canvas->ResumePaint();
}

void TWBCanvasDataViewFrame::OnDataAdded(TWBoardDataAddedMsg& msg) {
  // Added, appended and changed data take the same path; only the constant tells the canvas which
  // it is.
  if (msg.WBoardID == WBoardID()) m_canvas->ApplyData(msg.PageID, msg.Data(), TWBoardCmdSender::kAddData);
}

void TWBCanvasDataViewFrame::OnDataAppended(TWBoardDataAppendedMsg& msg) {
  if (msg.WBoardID == WBoardID()) m_canvas->ApplyData(msg.PageID, msg.Data(), TWBoardCmdSender::kAppendData);
}

void TWBCanvasDataViewFrame::OnDataChanged(TWBoardDataChangedMsg& msg) {
  if (msg.WBoardID == WBoardID()) m_canvas->ApplyData(msg.PageID, msg.Data(), TWBoardCmdSender::kChangeData);
}

void TWBCanvasDataViewFrame::OnDataRemoved(TWBoardDataRemovedMsg& msg) {
  if (msg.WBoardID == WBoardID()) m_canvas->RemoveData(msg.PageID, msg.DataID);
}

// ---- the live presentation ----

void TWBCanvasDataViewFrame::OnDynPPTInfo(TWBoardDynPPTInfoReportMsg& msg) {
  if (msg.WBoardID != WBoardID()) return;
  // While files are still uploading, the label belongs to their progress and UploadEnded lets it
  // go.
  if (m_uploadingFiles.GetCount() == 0) {
    m_labelBusy = false;
    StartLabelTimer();
  }
  if (LiveView() == nullptr || m_canvas->PageCount() == 0) return;
  // Stored before OpenLive, which may have to give up for now; a later call then finds the file
  // name here.
  m_liveFile = msg.FileName;
  QString picture;
  // Takes the first background that exists on disk, which OpenLive uses for the size if no page
  // can give one.
  for (int i = 0; i < m_canvas->PageCount() && picture.isEmpty(); ++i) {
    const TWBPage* page = m_canvas->Pages().GetItem(i);
    if (page != nullptr && !page->BackgroundFile().isEmpty() && QFileInfo::exists(page->BackgroundFile()))
      picture = page->BackgroundFile();
  }
  OpenLive(picture);
}

void TWBCanvasDataViewFrame::OpenLive(const QString& pictureFile) {
  TDynPPTView* live = LiveView();
  // An open show ends the call here, so the handlers may call this as often as they like.
  if (m_liveFile.isEmpty() || live == nullptr || live->IsOpen() || !QFileInfo::exists(m_liveFile)) return;
  // The viewer places its show in the view's window as that stands: a tab
  // that is not shown opens it when it is (showEvent).
  if (!isVisible()) return;
  // The first page whose background loads gives the size, and a width other than 0 ends the
  // search. The picture file is only the second choice.
  int width = 0;
  int height = 0;
  for (int i = 0; i < live->PageCount() && width == 0; ++i) {
    TWBPage* page = live->Pages().GetItem(i);
    if (page == nullptr || page->BackgroundFile().isEmpty()) continue;
    page->EnsureBackground();
    if (page->Background().IsEmpty()) continue;
    width = page->GetWidth();
    height = page->GetHeight();
  }
  if (width == 0 && !pictureFile.isEmpty()) {
    if (std::unique_ptr<TGraphic> graphic = TQuarvPicfn::LoadGraphicFile(pictureFile)) {
      width = graphic->Width();
      height = graphic->Height();
    }
  }
  // Without a size nothing is opened, but m_liveFile stays, so a later call can try again.
  if (width == 0 || height == 0) return;
  // Every page gets this one size before the show opens, including pages whose own background has
  // not arrived.
  for (int i = 0; i < live->PageCount(); ++i)
    if (TWBPage* page = live->Pages().GetItem(i)) page->SetPageSize(width, height);
  m_liveFailed = !live->OpenPPT(m_liveFile, width, height);
  if (m_liveFailed) return;
  // Catches up with the page and step that OnPageActived noted while the show was closed. An ID
  // the view does not know leaves it where it opened.
  const int index = live->Pages().IndexOfID(m_pendingPageId);
  if (index >= 0) live->GotoPage(index, m_pendingSubIndex);
  UpdateToolBars();
  pnlButtons->update();
}

// ---- printing and uploading ----

void TWBCanvasDataViewFrame::UploadDisplay(const TUploadingFile& file, int percent) {
  const QString text = FormatText(ResUploadingPageFmt.Text(), {file.PageID, percent});
  ShowLabel(text, true);
  ShowProgressText(text);
}

void TWBCanvasDataViewFrame::ShowProgressText(const QString& text) {
  // The text's size, but never wider than the page shows.
  QFont font = m_canvas->ProgressFont();
  font.setPointSize(kProgressFontSize);
  // Nine tenths of the canvas: 900 of 1000 pixels. The size starts from kProgressFontSize on each
  // call, so a long text does not leave later ones small, and falls by 2 until the text fits or
  // the minimum ends the loop.
  const int room = m_canvas->width() * 9 / 10;
  while (font.pointSize() > kMinProgressFontSize && QFontMetrics(font).horizontalAdvance(text) > room)
    font.setPointSize(font.pointSize() - 2);
  m_canvas->SetProgressFont(font);
  m_canvas->SetProgressText(text);
  m_canvas->SetProgressVisible(true);
}

void TWBCanvasDataViewFrame::UploadEnded(const QString& fileId) {
  // The transfer messages are matched by file ID, not by board, so this lookup keeps out files
  // that are not on this frame's list.
  const int index = m_uploadingFiles.IndexOfFileID(fileId);
  if (index < 0) return;
  m_uploadingFiles.Delete(index);
  // Only the last file clears the display: with three on the list, the first two endings just
  // shorten it.
  if (m_uploadingFiles.GetCount() > 0) return;
  m_labelBusy = false;
  StartLabelTimer();
  m_canvas->SetProgressText(QString());
  m_canvas->SetProgressVisible(false);
  m_canvas->SetProgressPicture(QString());
  UpdateActions(false);
}

void TWBCanvasDataViewFrame::OnPrintBegin(TWBoardPrintBeginMsg& msg) {
  if (msg.WBoardID != WBoardID()) return;
  WindowCtx().Conf().PrintingWBoardID = WBoardID();
  m_uploadingFiles.Clear();
}

void TWBCanvasDataViewFrame::OnPrintNewPage(TWBoardPrintNewPageMsg& msg) {
  if (msg.WBoardID != WBoardID()) return;
  ShowProgressText(FormatText(ResPrintingPageFmt.Text(), {msg.PageID}));
  WindowCtx().Conf().PrintingWBoardID = WBoardID();
  // From here on the transfer handlers can find the page's file by its ID. OnFileTransBegin fills
  // in the size.
  m_uploadingFiles.Add(New<TUploadingFile>(msg.FileID, msg.PageID, 0));
}

void TWBCanvasDataViewFrame::OnPrintEnd(TWBoardPrintEndMsg& msg) {
  if (msg.WBoardID != WBoardID()) return;
  WindowContext& app = WindowCtx();
  app.Conf().PrintingWBoardID.clear();
  // A result of 0 is success. The progress display then stays for the uploads, and UploadEnded
  // removes it after the last one.
  if (msg.PrintResult == 0) return;
  const TConf* conf = app.Conf().CurrentConf();
  app.CmdSenders().WBoard().DestroyWBoard(gtConf, WBoardID(), conf != nullptr ? conf->ConfID : 0);
  // The destruction can take this frame's tab while a box runs: the box is
  // the conference window's, after this handler.
  const QString text = FormatText(ResWBPrintErrorFmt.Text(),
                                  {DocumentName(m_fileName), TPalvofn::GetErrorText(msg.PrintResult)});
  // The timer's function uses only this guarded pointer and its own copy of the text, nothing of
  // the frame. If the window goes first, the pointer turns null and no box appears.
  QPointer<QWidget> owner = window();
  QTimer::singleShot(0, owner.data(), [owner, text] {
    if (owner) SkinObject().ShowInfo(owner.data(), text);
  });
}

void TWBCanvasDataViewFrame::OnPrintCanceled(TWBoardPrintCanceledMsg& msg) {
  if (msg.WBoardID != WBoardID()) return;
  WindowCtx().Conf().PrintingWBoardID.clear();
  m_canvas->SetProgressVisible(false);
  m_canvas->SetProgressPicture(QString());
  m_labelBusy = false;
  StartLabelTimer();
}

void TWBCanvasDataViewFrame::OnFileTransBegin(TFileTransBeginMsg& msg) {
  TUploadingFile* file = m_uploadingFiles.FindByFileID(msg.FileID);
  if (file == nullptr) return;
  file->FileSize = msg.FileSize;
  UploadDisplay(*file, 0);
}

void TWBCanvasDataViewFrame::OnFileTransProgress(TFileTransProgressMsg& msg) {
  TUploadingFile* file = m_uploadingFiles.FindByFileID(msg.FileID);
  if (file == nullptr) return;
  // Multiplying as double keeps large byte counts from overflowing, and a size of 0 gives 0
  // instead of a division by zero. 512 of 2048 bytes gives 25; 1 of 3 gives 33.3, shown as 33.
  const double share =
      file->FileSize > 0 ? static_cast<double>(msg.BytesTransed) * 100.0 / file->FileSize : 0;
  UploadDisplay(*file, static_cast<int>(std::nearbyint(share)));
}

// Success, failure and cancellation all just take the file off the list, so none of them can leave
// the progress waiting for it.
void TWBCanvasDataViewFrame::OnFileTransEnd(TFileTransEndMsg& msg) { UploadEnded(msg.FileID); }
void TWBCanvasDataViewFrame::OnFileTransFailure(TFileTransFailureMsg& msg) { UploadEnded(msg.FileID); }
void TWBCanvasDataViewFrame::OnFileTransCanceled(TFileTransCanceledMsg& msg) { UploadEnded(msg.FileID); }

}  // namespace quarv
