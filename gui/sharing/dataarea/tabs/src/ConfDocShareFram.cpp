/*
 * Turns share announcements from the message bus into document tabs. OnDocShareCreated filters
 * them, and AddDocShare picks the view class by file suffix and hands a filled create struct to
 * the base. NewDataView adds no tab itself; it opens the chooser. AddDocShare and DataViewRemoved
 * together keep DataShareID1 equal to the tabs added less those removed.
 */
#include "quarv/ConfDocShareFram.h"

#include <QFileInfo>
#include <QToolButton>

#include "quarv/Conf.h"
#include "quarv/ConfObject.h"
#include "quarv/ConfWBoardFram.h"
#include "quarv/FormOpeners.h"
#include "quarv/GIFDataViewFram.h"
#include "quarv/IconsForm.h"
#include "quarv/User.h"
#include "quarv/WBCanvasDataViewFram.h"
#include "quarv/WBoardMsgs.h"
#include "quarv/WindowContext.h"

namespace quarv {

TConfDocShareFrame::TConfDocShareFrame(QWidget* owner) : TBaseConfDataOpFrame(owner) {
  setObjectName(QStringLiteral("ConfDocShareFrame"));
  btnNew->setToolTip(QStringLiteral("新建文档共享"));
  WindowCtx().Bus().AddListener<TWBoardDocShareCreatedMsg>(this, &TConfDocShareFrame::OnDocShareCreated);
}

TConfDocShareFrame::~TConfDocShareFrame() { WindowCtx().Bus().RemoveListener(this); }

void TConfDocShareFrame::Translate() {
  btnNew->setToolTip(QStringLiteral("新建文档共享"));
  TBaseConfDataOpFrame::Translate();
}

void TConfDocShareFrame::NewDataView() {
  const TUser* me = WindowCtx().Me();
  // Checked here as well as through the button, so a direct call without the presenter's right
  // does nothing.
  if (me == nullptr || !me->HasControlPermission()) return;
  TFormOpeners* openers = InstalledFormOpeners();
  if (openers != nullptr && openers->SelectDocShareFile) openers->SelectDocShareFile(window());
}

void TConfDocShareFrame::DataViewRemoved(const QString& wBoardId) {
  TBaseConfDataOpFrame::DataViewRemoved(wBoardId);
  TConfObject& conf = WindowCtx().Conf();
  conf.SetDataShareID1(conf.DataShareID1() - 1);
}

void TConfDocShareFrame::PresenterChanged() { TConfWBoardFrame::SendCurrentPageOf(*this); }

void TConfDocShareFrame::AddDocShare(const QString& wBoardId, const QString& fileName, bool activate) {
  // A repeated announcement stops here, before the count at the end could rise a second time for
  // one tab.
  if (FindDataView(wBoardId) != nullptr) return;
  const QString name = TWBCanvasDataViewFrame::DocumentName(fileName);
  TDataViewFrameCreateStruct create;
  // The name decides, not the content: "Cat.GIF" has the suffix "GIF" and matches despite its
  // case, while "a.gif.txt" has "txt" and gets the canvas view.
  if (QFileInfo(name).suffix().compare(QLatin1String("gif"), Qt::CaseInsensitive) == 0) {
    create.ViewClass = [](QObject* owner, const QString& id) -> TBaseDataViewFrame* {
      return CreateFrame<TGIFDataViewFrame>(owner, id);
    };
  } else {
    // The file name is captured by copy, so the creator does not depend on the caller's string
    // staying alive.
    create.ViewClass = [fileName](QObject* owner, const QString& id) -> TBaseDataViewFrame* {
      TWBCanvasCreateStruct canvas;
      canvas.WBoardID = id;
      canvas.FileName = fileName;
      canvas.IsDocument = true;
      auto* view = CreateFrame<TWBCanvasDataViewFrame>(owner, canvas);
      view->SetOnQueryWBDataRecall(
          view, [](TWBCanvas*, TWBDataRecall*& recall) { recall = TConfWBoardFrame::QueryWBDataRecall(); });
      return view;
    };
  }
  create.WBoardID = wBoardId;
  create.FileName = fileName;
  create.Caption = name;
  create.IsDoc = true;
  create.Images = &IconsForm().sil16;
  create.ImageIndex = IconsForm().sil16.GetFileIconIndex(name);
  create.Tag = 0;
  // Without a view there is no tab to remove later, so the count must stay as it is.
  if (AddDataView(create, activate) == nullptr) return;
  TConfObject& conf = WindowCtx().Conf();
  conf.SetDataShareID1(conf.DataShareID1() + 1);
}

void TConfDocShareFrame::OnDocShareCreated(TWBoardDocShareCreatedMsg& msg) {
  const TConf* conf = WindowCtx().Conf().CurrentConf();
  // The group type is compared too, since a group of another kind may carry the same number as the
  // conference.
  if (msg.GroupType != gtConf || conf == nullptr || msg.GroupID != conf->ConfID ||
      msg.DocShareType != kDocShareByWhiteboard)
    return;
  AddDocShare(msg.WBoardID, msg.FileName, false);
}

}  // namespace quarv
