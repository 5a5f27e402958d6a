/*
 * Builds the view of a whiteboard or document and keeps its tool bar in step with the tool, the
 * user's rights and the page. The constructor makes the actions, then the controls that show them,
 * then the canvas, and only then listens to the bus. A click goes from button to action to a
 * method that changes the canvas, then back through UpdateActions, which sets checks and the
 * slider, and UpdateToolBars, which picks and places the bars. The canvas holds the current tool,
 * width and zoom. Conference messages end in the same two refresh methods.
 */
#include "quarv/WBCanvasDataViewFram.h"

#include <QAction>
#include <QActionGroup>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "quarv/CmdSenders.h"
#include "quarv/Conf.h"
#include "quarv/ConfCmdSender.h"
#include "quarv/ConfMsgs.h"
#include "quarv/ConfObject.h"
#include "quarv/DynPPTView.h"
#include "quarv/GuiServices.h"
#include "quarv/GuiTimer.h"
#include "quarv/IconSet.h"
#include "quarv/MovableCtrls.h"
#include "quarv/MyConfig.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvBitmap.h"
#include "quarv/QuarvColorDialog.h"
#include "quarv/QuarvGpfn.h"
#include "quarv/QuarvPaths.h"
#include "quarv/QuarvSavePictureDialog.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/SkinHooks.h"
#include "quarv/SkinObject.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"
#include "quarv/UserInfo.h"
#include "quarv/WBPageThumbListBox.h"
#include "quarv/WBPageThumbListFrame.h"
#include "quarv/WBoardCmdSender.h"
#include "quarv/WBoardMsgs.h"
#include "quarv/WindowContext.h"

Q_LOGGING_CATEGORY(lcViewFrame, "palvo.gui.dataarea.viewframe")

namespace quarv {

namespace {

// Also the height of every bar, so it has to stay below kButtonsHeight: (31 - 25) / 2 leaves 3
// pixels above the bars.
constexpr int kBarButtonSize = 25;
constexpr int kPenWidthBarWidth = 110;
constexpr int kPageTextWidth = 54;
// The drop-down arrow of the zoom button sits this far in from its right edge.
constexpr int kZoomArrowInset = 4;
// The annotate permission's states: 1 none, 2 applying, 3 granted.
constexpr int kOperateNone = 1;
constexpr int kOperateApplying = 2;
constexpr int kOperateGranted = 3;
constexpr int kPermissionPresenter = 1;
constexpr int kPermissionAnnotate = 2;
// Percentages in the zoom menu. Each becomes an action named acZoom plus the number and carries
// the number as its data, which ZoomChosen divides by 100 and UpdateZoomMenu compares with the
// canvas.
constexpr int kZoomTags[] = {25, 50, 66, 100, 150, 200, 300, 400};

// Decides between the presentation view and the plain canvas. Only the part after the last dot
// counts, in either case: "a.b.PPTX" is live, "a.ppt.pdf" is not, and the empty name of a
// whiteboard is not.
bool IsLiveExtension(const QString& fileName) {
  const QString suffix = QFileInfo(fileName).suffix();
  return suffix.compare(QLatin1String("ppt"), Qt::CaseInsensitive) == 0 ||
         suffix.compare(QLatin1String("pptx"), Qt::CaseInsensitive) == 0;
}

// The erase pen has a width but no colour, and text has a colour but no width, so this list and
// that of ShowsColours differ in just those two tools.
bool ShowsPenWidth(TWBCmdTypeEnum tool) {
  switch (tool) {
    case cteNormalPen:
    case cteAlphaPen:
    case cteLaserPen:
    case cteErasePen:
    case cteBeeline:
    case cteRectangle:
    case cteRoundRect:
    case cteEllipse:
      return true;
    default:
      return false;
  }
}

bool ShowsColours(TWBCmdTypeEnum tool) {
  switch (tool) {
    case cteNormalPen:
    case cteAlphaPen:
    case cteLaserPen:
    case cteBeeline:
    case cteRectangle:
    case cteRoundRect:
    case cteEllipse:
    case cteText:
      return true;
    default:
      return false;
  }
}

TMvsPanel* NewPanel(QWidget* parent, const char* name) {
  auto* panel = new TMvsPanel(parent);
  panel->setObjectName(QLatin1String(name));
  return panel;
}

QHBoxLayout* NewBarLayout(QWidget* bar) {
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(1);
  return row;
}

// TColor keeps red in the lowest byte, the reverse of the usual RGB order. kColorYellow, 0x00FFFF,
// gives red 255, green 255 and blue 0.
QColor ToQColor(TColor colour) {
  const TColor rgb = TQuarvGpfn::ColorToRGB(colour);
  return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

// The inverse of ToQColor, with alpha dropped: red 255, green 128, blue 0 becomes 0x0080FF.
TColor FromQColor(const QColor& colour) {
  return static_cast<TColor>(colour.red() | (colour.green() << 8) | (colour.blue() << 16));
}

}  // namespace

QList<QIcon> TWBCanvasDataViewFrame::LoadImageList(const QString& file) {
  const QStringList entries = TIconSet::ReadNames(file);
  // The list has its full length from the start, so every TToolImage index stays valid even when
  // the early return below hands back nothing but empty icons.
  QList<QIcon> icons(tiImageCount);
  // A list of another length is refused as a whole, because one missing line would shift every
  // later picture onto the wrong button.
  if (entries.size() != tiImageCount) {
    qCWarning(lcViewFrame) << "tool bar pictures missing: the image list" << file << "lists" << entries.size()
                           << "of" << tiImageCount;
    return icons;
  }
  for (int i = 0; i < tiImageCount; ++i) {
    // The name; a look written after it is the image list's, not a button's.
    const QString name = entries[i].section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    // A line holding "-" keeps its place in the order but leaves that icon empty.
    if (name != QLatin1String("-")) icons[i] = TIconSet::Icon(name);
  }
  return icons;
}

TWBCanvasDataViewFrame::TWBCanvasDataViewFrame(QObject* owner, const TWBCanvasCreateStruct& create)
    : TBaseDataViewFrame(owner, create.WBoardID),
      ilWBCanvas(LoadImageList(paths::ShippedPath(kImageListFile))),
      m_fileName(create.FileName),
      m_isDocument(create.IsDocument),
      m_lastPlace(New<TWBPlace>()) {
  // The actions come first, since BuildControls hands them to the buttons and connects the arrows
  // to them. Both use ilWBCanvas, which the initializer list has already filled.
  BuildActions();
  BuildControls(create.ShowButtons);

  if (IsLiveExtension(m_fileName)) {
    m_canvas = new TDynPPTView(pnlWBoardView, create.PageWidth, create.PageHeight);
    auto* live = static_cast<TDynPPTView*>(m_canvas);
    // The viewer counts pages from 0 and the page text from 1, so index 2 of 10 pages shows as
    // 3/10. An index outside the page list is dropped before PageIDAt is asked. The change is
    // announced only while m_localPageAction is set; otherwise just the text follows.
    connect(live, &TDynPPTView::OnPageChange, this, [this] {
      TDynPPTView* view = LiveView();
      const int index = view->ViewerPageIndex();
      if (index < 0 || index > view->PageCount() - 1) return;
      edtPage->setText(QStringLiteral("%1/%2").arg(index + 1).arg(view->PageCount()));
      if (m_localPageAction) SendActivePage(view->PageIDAt(index), view->ViewedSteps(), false);
    });
    // A jump that had to wait is carried out when the running page action completes. The flag is
    // cleared before GotoPage, so that the completion of this jump does not start it again, and a
    // viewer already at the wanted page and step is left alone.
    connect(live, &TDynPPTView::OnPageActionComplete, this, [this] {
      UpdateActions(false);
      if (!m_deferredJump) return;
      m_deferredJump = false;
      TDynPPTView* view = LiveView();
      if (view->ViewerPageIndex() != m_deferredPageIndex || view->ViewedSteps() != m_deferredSteps)
        view->GotoPage(m_deferredPageIndex, m_deferredSteps);
    });
    ShowLabel(ResLoading.Text(), true);
  } else {
    m_canvas = new TWBCanvas(pnlWBoardView, create.PageWidth, create.PageHeight);
    m_labelBusy = false;
    StartLabelTimer();
  }
  m_canvas->setObjectName(QStringLiteral("WBCanvas"));
  pnlWBoardView->layout()->addWidget(m_canvas);
  m_canvas->setVisible(true);
  m_canvas->SetPopupMenu(ppWBCanvas);
  // The stroke worker calls these; the sender takes calls from any thread
  // and the id is a copy of our own.
  TWBoardCmdSender* sender = &WindowCtx().CmdSenders().WBoard();
  const QString id = WBoardID();
  // A direct connection runs the lambda on the thread that emits, here the stroke worker. It
  // therefore captures the sender and the id and not the frame, whose members belong to the GUI
  // thread. Keep it that way when adding to it.
  connect(
      m_canvas, &TWBCanvas::OnGenerateData, this,
      [sender, id](int pageId, const QString& dataId, const QByteArray& payload, TMetaOpType op,
                   bool needReturn) {
        sender->SendData(id, pageId, needReturn, static_cast<int>(op), payload, dataId);
      },
      Qt::DirectConnection);
  connect(
      m_canvas, &TWBCanvas::OnGenerateRemove, this,
      [sender, id](int pageId, const QStringList& dataIds) { sender->DeleteData(id, pageId, dataIds); },
      Qt::DirectConnection);
  connect(m_canvas, &TWBCanvas::OnResize, this, [this] { PlaceArrows(); });
  // Keys that reach the canvas itself are passed to the same actions as the buttons and shortcuts,
  // so a disabled action stays without effect here too. Equal counts as Plus, because on many
  // keyboards Plus is that key with Shift.
  connect(m_canvas, &TWBCanvas::OnKeyDown, this, [this](int key, Qt::KeyboardModifiers modifiers) {
    if (!(modifiers & Qt::ControlModifier)) return;
    if (key == Qt::Key_PageUp) acPageUp->trigger();
    if (key == Qt::Key_PageDown) acPageDown->trigger();
    if (key == Qt::Key_Plus || key == Qt::Key_Equal) acZoomIn->trigger();
    if (key == Qt::Key_Minus) acZoomOut->trigger();
  });

  // Besides the thumbnails this gates the "download again" action in UpdateActions, so a plain
  // whiteboard does not offer it.
  m_thumbsEnabled = m_isDocument;
  if (m_isDocument) {
    pnlPageBar->setVisible(true);
    // The canvas was added to the panel after the arrows and would cover them, so they are raised
    // above it.
    pnlPrev->raise();
    pnlNext->raise();
    const QString progress = TPalvofn::GetLocalizedImageFile(kProgressPicture);
    if (!progress.isEmpty() && QFileInfo::exists(progress)) m_canvas->SetProgressPicture(progress);
    QFont font = this->font();
    font.setPointSize(kProgressFontSize);
    m_canvas->SetProgressFont(font);
    m_thumbs = CreateFrame<TWBPageThumbListFrame>(pnlThumbs, WBoardID());
    m_thumbs->setObjectName(QStringLiteral("WBPageThumbListFrame"));
    pnlThumbs->layout()->addWidget(m_thumbs);
    m_thumbs->setVisible(true);
    connect(m_thumbs, &TWBPageThumbListFrame::OnCloseBtnClick, acPageList, &QAction::trigger);
    connect(m_thumbs, &TWBPageThumbListFrame::OnPageClick, this,
            [this] { ThumbClicked(m_thumbs->GetHotPageID()); });
  } else {
    pnlPageBar->setVisible(false);
    pnlThumbs->setVisible(false);
    pnlPrev->setVisible(false);
    pnlNext->setVisible(false);
  }

  PlaceArrows();
  for (QAction* action : ppZoom->actions()) action->setIcon(QIcon());
  UpdateActions(true);

  // Listening starts only now because the handlers use m_canvas and the controls without checking
  // for null. The single RemoveListener in the destructor undoes all of these, so a new listener
  // needs no line of its own there.
  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener<TUISkinChangedMsg>(this, &TWBCanvasDataViewFrame::OnSkinChanged);
  bus.AddListener<TConfApplyPermissionMsg>(this, &TWBCanvasDataViewFrame::OnApplyPermission);
  bus.AddListener<TConfChairChangedMsg>(this, &TWBCanvasDataViewFrame::OnChairChanged);
  bus.AddListener<TConfPermissionGrantedMsg>(this, &TWBCanvasDataViewFrame::OnPermissionGranted);
  bus.AddListener<TUIConfBaseInfoCanOperateReportMsg>(this, &TWBCanvasDataViewFrame::OnCanOperate);
  bus.AddListener<TUIConfLayoutChangedMsg>(this, &TWBCanvasDataViewFrame::OnLayoutChanged);
  bus.AddListener<TUIConfMainFormDelayRedrawMsg>(this, &TWBCanvasDataViewFrame::OnDelayRedraw);
  bus.AddListener<TUIConfMainFormDestroyedMsg>(this, &TWBCanvasDataViewFrame::OnMainFormDestroyed);
  bus.AddListener<TWBoardPageListMsg>(this, &TWBCanvasDataViewFrame::OnPageList);
  bus.AddListener<TWBoardPageAddedMsg>(this, &TWBCanvasDataViewFrame::OnPageAdded);
  bus.AddListener<TWBoardPageBackgroundMsg>(this, &TWBCanvasDataViewFrame::OnPageBackground);
  bus.AddListener<TWBoardPageActivedMsg>(this, &TWBCanvasDataViewFrame::OnPageActived);
  bus.AddListener<TWBoardPlaceChangedMsg>(this, &TWBCanvasDataViewFrame::OnPlaceChanged);
  bus.AddListener<TWBoardDataBeginMsg>(this, &TWBCanvasDataViewFrame::OnDataBegin);
  bus.AddListener<TWBoardDataEndMsg>(this, &TWBCanvasDataViewFrame::OnDataEnd);
  bus.AddListener<TWBoardDataAddedMsg>(this, &TWBCanvasDataViewFrame::OnDataAdded);
  bus.AddListener<TWBoardDataAppendedMsg>(this, &TWBCanvasDataViewFrame::OnDataAppended);
  bus.AddListener<TWBoardDataChangedMsg>(this, &TWBCanvasDataViewFrame::OnDataChanged);
  bus.AddListener<TWBoardDataRemovedMsg>(this, &TWBCanvasDataViewFrame::OnDataRemoved);
  bus.AddListener<TWBoardDynPPTInfoReportMsg>(this, &TWBCanvasDataViewFrame::OnDynPPTInfo);
  bus.AddListener<TWBoardPrintBeginMsg>(this, &TWBCanvasDataViewFrame::OnPrintBegin);
  bus.AddListener<TWBoardPrintNewPageMsg>(this, &TWBCanvasDataViewFrame::OnPrintNewPage);
  bus.AddListener<TWBoardPrintEndMsg>(this, &TWBCanvasDataViewFrame::OnPrintEnd);
  bus.AddListener<TWBoardPrintCanceledMsg>(this, &TWBCanvasDataViewFrame::OnPrintCanceled);
  bus.AddListener<TFileTransBeginMsg>(this, &TWBCanvasDataViewFrame::OnFileTransBegin);
  bus.AddListener<TFileTransProgressMsg>(this, &TWBCanvasDataViewFrame::OnFileTransProgress);
  bus.AddListener<TFileTransEndMsg>(this, &TWBCanvasDataViewFrame::OnFileTransEnd);
  bus.AddListener<TFileTransFailureMsg>(this, &TWBCanvasDataViewFrame::OnFileTransFailure);
  bus.AddListener<TFileTransCanceledMsg>(this, &TWBCanvasDataViewFrame::OnFileTransCanceled);

  TQuarvVclfn::SetDoubleBuffered(this);
  // MayAnnotate is virtual, but while this constructor runs the version of this class answers, not
  // that of a derived class. A derived class has to have the bars refreshed again from its own
  // constructor; calling SetOnQueryWBDataRecall there does so.
  UpdateToolBars();
}

TWBCanvasDataViewFrame::~TWBCanvasDataViewFrame() {
  // Nothing generated leaves once the frame goes.
  m_canvas->StopStrokeWorker();
  // The worker is stopped before this point, as it calls the sender without going through the
  // frame. After that the bus must forget the frame, or it would call handlers of a destroyed
  // object.
  WindowContext& app = WindowCtx();
  app.Bus().RemoveListener(this);
  TConfObject& conf = app.Conf();
  // The id of the board being printed is shared by the whole conference, so the print is cancelled
  // only if it is this board's. Closing one tab leaves another document's print running.
  if (!conf.PrintingWBoardID.isEmpty() && conf.PrintingWBoardID == WBoardID()) {
    app.CmdSenders().WBoard().CancelPrint(WBoardID());
    conf.PrintingWBoardID.clear();
  }
}

// ---- construction ----

QAction* TWBCanvasDataViewFrame::NewAction(const char* name, const QString& caption, int image) {
  auto* action = new QAction(caption, this);
  action->setObjectName(QLatin1String(name));
  // value() returns an empty icon for an index beyond the list instead of failing.
  if (image >= 0) action->setIcon(ilWBCanvas.value(image));
  // Adding the action to the frame is what makes its shortcut work: a shortcut with widget context
  // reacts only when the action belongs to a widget that has the focus or contains it.
  addAction(action);
  return action;
}

// Creates the actions and menus before any button exists. The tools and the four fixed colours
// come from tables whose entries point at the member to fill, so a new tool needs a table line and
// a mark in UpdateActions, and perhaps a place in ShowsPenWidth and ShowsColours.
void TWBCanvasDataViewFrame::BuildActions() {
  acPageList = NewAction("acPageList", QStringLiteral("缩略图"), tiPageList);
  acPageList->setCheckable(true);
  acPageUp = NewAction("acPageUp", QStringLiteral("上一页"), tiPageUp);
  acPageUp->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp));
  acPageDown = NewAction("acPageDown", QStringLiteral("下一页"), tiPageDown);
  acPageDown->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown));
  // Limited to this frame and its children, because several frames in one window carry the same
  // keys and a wider context would make them ambiguous.
  for (QAction* action : {acPageUp, acPageDown}) action->setShortcutContext(Qt::WidgetWithChildrenShortcut);

  struct Tool {
    QAction** action;
    const char* name;
    const char* caption;
    TToolImage image;
    TWBCmdTypeEnum tool;
  };
  const Tool tools[] = {
      {&acNone, "acNone", "指针", tiPointer, cteNone},
      {&acNormalPen, "acNormalPen", "铅笔", tiNormalPen, cteNormalPen},
      {&acAlphaPen, "acAlphaPen", "荧光笔", tiAlphaPen, cteAlphaPen},
      {&acLaserPen, "acLaserPen", "激光笔", tiLaserPen, cteLaserPen},
      {&acBeeline, "acBeeline", "直线", tiBeeline, cteBeeline},
      {&acRectangle, "acRectangle", "矩形", tiRectangle, cteRectangle},
      {&acRoundRect, "acRoundRect", "圆角矩形", tiRoundRect, cteRoundRect},
      {&acEllipse, "acEllipse", "圆形", tiEllipse, cteEllipse},
      {&acErasePen, "acErasePen", "橡皮擦", tiErasePen, cteErasePen},
      {&acEraseRange, "acEraseRange", "区域删除", tiEraseRange, cteDelRange},
      {&acText, "acText", "文字", tiText, cteText},
  };
  for (const Tool& entry : tools) {
    QAction* action = NewAction(entry.name, QString::fromUtf8(entry.caption), entry.image);
    action->setCheckable(true);
    // Copied to a local because the lambda outlives the table, which is gone when this method
    // returns.
    const TWBCmdTypeEnum tool = entry.tool;
    connect(action, &QAction::triggered, this, [this, action, tool] {
      // Shapes and erasers share one button each, so the chosen one first becomes the face of its
      // button. The tool is set afterwards in either case.
      if (action == acBeeline || action == acRectangle || action == acRoundRect || action == acEllipse)
        ChooseShape(action);
      if (action == acErasePen || action == acEraseRange) ChooseErase(action);
      SetCmdType(tool);
    });
    *entry.action = action;
  }
  // These match the default actions that BuildControls gives to btnShapes and btnErase.
  m_lastShape = acBeeline;
  m_lastErase = acErasePen;
  acClearAll = NewAction("acClearAll", QStringLiteral("擦除所有"), tiClearAll);
  connect(acClearAll, &QAction::triggered, this, [this] { m_canvas->ClearCurrPage(); });
  acFont = NewAction("acFont", QStringLiteral("字体"), tiFont);
  connect(acFont, &QAction::triggered, this, &TWBCanvasDataViewFrame::acFontExecute);

  struct Colour {
    QAction** action;
    const char* name;
    const char* caption;
    TToolImage image;
    TColor colour;
  };
  const Colour colours[] = {
      {&acColorRed, "acColorRed", "红色", tiColorRed, kColorRed},
      {&acColorLime, "acColorLime", "绿色", tiColorLime, kColorLime},
      {&acColorBlue, "acColorBlue", "蓝色", tiColorBlue, kColorBlue},
      {&acColorYellow, "acColorYellow", "黄色", tiColorYellow, kColorYellow},
  };
  for (const Colour& entry : colours) {
    QAction* action = NewAction(entry.name, QString::fromUtf8(entry.caption), entry.image);
    action->setCheckable(true);
    const TColor colour = entry.colour;
    connect(action, &QAction::triggered, this, [this, colour] { ColorChosen(colour); });
    *entry.action = action;
  }
  acColorMore = NewAction("acColorMore", QStringLiteral("更多颜色"), tiColorMore);
  connect(acColorMore, &QAction::triggered, this, &TWBCanvasDataViewFrame::acColorMoreExecute);

  acZoomFitSize = NewAction("acZoomFitSize", QStringLiteral("适应窗口大小"), -1);
  acZoomFitWidth = NewAction("acZoomFitWidth", QStringLiteral("适应窗口宽度"), -1);
  acZoomIn = NewAction("acZoomIn", QStringLiteral("放大"), tiZoomIn);
  acZoomIn->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Plus));
  acZoomOut = NewAction("acZoomOut", QStringLiteral("缩小"), tiZoomOut);
  acZoomOut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus));
  for (QAction* action : {acZoomIn, acZoomOut}) action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  acZoomFitSize->setCheckable(true);
  acZoomFitWidth->setCheckable(true);
  connect(acZoomFitSize, &QAction::triggered, this, [this] { SetZoomMode(zmeAutoFitSize); });
  connect(acZoomFitWidth, &QAction::triggered, this, [this] { SetZoomMode(zmeAutoFitWidth); });
  connect(acZoomIn, &QAction::triggered, this, [this] { m_canvas->ZoomIn(); });
  connect(acZoomOut, &QAction::triggered, this, [this] { m_canvas->ZoomOut(); });
  for (int tag : kZoomTags) {
    const QByteArray name = "acZoom" + QByteArray::number(tag);
    QAction* action = NewAction(name.constData(), QStringLiteral("%1%").arg(tag), -1);
    action->setCheckable(true);
    // ZoomChosen and UpdateZoomMenu read the percentage from here, not from the caption.
    action->setData(tag);
    connect(action, &QAction::triggered, this, [this, action] { ZoomChosen(action); });
    acZooms << action;
  }

  acSave = NewAction("acSave", QStringLiteral("保存图片"), tiSave);
  connect(acSave, &QAction::triggered, this, &TWBCanvasDataViewFrame::acSaveExecute);
  acApplyOperate = NewAction("acApplyOperate", QStringLiteral("申请标注"), tiApplyOperate);
  connect(acApplyOperate, &QAction::triggered, this, &TWBCanvasDataViewFrame::acApplyOperateExecute);
  acDownloadAgain = NewAction("acDownloadAgain", QStringLiteral("重新下载"), tiDownloadAgain);
  connect(acDownloadAgain, &QAction::triggered, this,
          [this] { WindowCtx().CmdSenders().WBoard().DownloadPageBackground(WBoardID(), GetCurrPageID()); });
  connect(acPageUp, &QAction::triggered, this, &TWBCanvasDataViewFrame::acPageUpExecute);
  connect(acPageDown, &QAction::triggered, this, &TWBCanvasDataViewFrame::acPageDownExecute);
  connect(acPageList, &QAction::triggered, this, &TWBCanvasDataViewFrame::acPageListExecute);

  ppShapes = new QMenu(this);
  ppShapes->setObjectName(QStringLiteral("ppShapes"));
  ppShapes->addActions({acBeeline, acRectangle, acEllipse, acRoundRect});
  ppErase = new QMenu(this);
  ppErase->setObjectName(QStringLiteral("ppErase"));
  ppErase->addActions({acErasePen, acEraseRange, acClearAll});
  ppZoom = new QMenu(this);
  ppZoom->setObjectName(QStringLiteral("ppZoom"));
  ppZoom->addActions({acZoomFitSize, acZoomFitWidth});
  ppZoom->addSeparator();
  ppZoom->addActions(acZooms);
  // The checks are worked out each time the menu opens, so zooming by key or button need not
  // update them.
  connect(ppZoom, &QMenu::aboutToShow, this, &TWBCanvasDataViewFrame::UpdateZoomMenu);
  ppWBCanvas = new QMenu(this);
  ppWBCanvas->setObjectName(QStringLiteral("ppWBCanvas"));
  ppWBCanvas->addActions({acSave, acDownloadAgain});
}

// Needs a bar that already has its layout from NewBarLayout. With an action the button takes over
// its text, icon, enabled and checked state; a null action, as for btnZooms, leaves them to the
// caller.
QToolButton* TWBCanvasDataViewFrame::NewBarButton(QWidget* bar, const char* name, QAction* action) {
  auto* button = new QToolButton(bar);
  button->setObjectName(QLatin1String(name));
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::TabFocus);
  button->setFixedSize(kBarButtonSize, kBarButtonSize);
  button->setIconSize(QSize(18, 18));
  skinseam::Attach(button, QStringLiteral("WBCANVASTOOLBTN"));
  if (action != nullptr) button->setDefaultAction(action);
  bar->layout()->addWidget(button);
  return button;
}

// Lays out a column with the button panel on top and below it the thumbnails beside the page view.
// The bars inside the button panel and the arrows over the page are in no layout. The event
// filters on both panels exist for them: they have the parts placed again whenever a panel changes
// size.
void TWBCanvasDataViewFrame::BuildControls(bool showButtons) {
  auto* column = new QVBoxLayout(pnlFrameClient);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  pnlButtons = NewPanel(pnlFrameClient, "pnlButtons");
  pnlButtons->setAttribute(Qt::WA_StyledBackground);
  skinseam::Attach(pnlButtons, QStringLiteral("WBCANVASBUTTONS"));
  pnlButtons->setFixedHeight(kButtonsHeight);
  pnlButtons->setVisible(showButtons);
  pnlButtons->installEventFilter(this);
  column->addWidget(pnlButtons);

  auto* body = new QWidget(pnlFrameClient);
  body->setObjectName(QStringLiteral("pnlBody"));
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  column->addWidget(body, 1);
  pnlThumbs = NewPanel(body, "pnlThumbs");
  pnlThumbs->setFixedWidth(kThumbsWidth);
  pnlThumbs->setVisible(false);
  // Left empty here; the constructor adds the thumbnail list to this layout for documents.
  auto* thumbs = new QVBoxLayout(pnlThumbs);
  thumbs->setContentsMargins(0, 0, 0, 0);
  row->addWidget(pnlThumbs);
  pnlWBoardView = NewPanel(body, "pnlWBoardView");
  pnlWBoardView->setAttribute(Qt::WA_StyledBackground);
  skinseam::Attach(pnlWBoardView, QStringLiteral("WHITEPANEL"));
  auto* view = new QVBoxLayout(pnlWBoardView);
  view->setContentsMargins(0, 0, 0, 0);
  row->addWidget(pnlWBoardView, 1);
  pnlWBoardView->installEventFilter(this);

  // The arrows lie over the page, placed by hand (PlaceArrows).
  pnlPrev = NewPanel(pnlWBoardView, "pnlPrev");
  pnlPrev->setFixedSize(kArrowWidth, kArrowHeight);
  btnPrev = new QToolButton(pnlPrev);
  btnPrev->setObjectName(QStringLiteral("btnPrev"));
  btnPrev->setAutoRaise(true);
  btnPrev->setGeometry(0, 0, kArrowWidth, kArrowHeight);
  btnPrev->setIcon(ilWBCanvas.value(tiPageUp));
  btnPrev->setToolTip(QStringLiteral("上一页"));
  btnPrev->setFocusPolicy(Qt::NoFocus);
  connect(btnPrev, &QToolButton::clicked, acPageUp, &QAction::trigger);
  pnlNext = NewPanel(pnlWBoardView, "pnlNext");
  pnlNext->setFixedSize(kArrowWidth, kArrowHeight);
  btnNext = new QToolButton(pnlNext);
  btnNext->setObjectName(QStringLiteral("btnNext"));
  btnNext->setAutoRaise(true);
  btnNext->setGeometry(0, 0, kArrowWidth, kArrowHeight);
  btnNext->setIcon(ilWBCanvas.value(tiPageDown));
  btnNext->setToolTip(QStringLiteral("下一页"));
  btnNext->setFocusPolicy(Qt::NoFocus);
  connect(btnNext, &QToolButton::clicked, acPageDown, &QAction::trigger);

  // The bars are placed by hand in UpdateToolBars, the label after them.
  pnlPageBar = NewPanel(pnlButtons, "pnlPageBar");
  NewBarLayout(pnlPageBar);
  btnPageList = NewBarButton(pnlPageBar, "btnPageList", acPageList);
  btnPageUp = NewBarButton(pnlPageBar, "btnPageUp", acPageUp);
  btnPageDown = NewBarButton(pnlPageBar, "btnPageDown", acPageDown);
  edtPage = new QLineEdit(pnlPageBar);
  edtPage->setObjectName(QStringLiteral("edtPage"));
  edtPage->setFixedWidth(kPageTextWidth);
  edtPage->setAlignment(Qt::AlignCenter);
  edtPage->setAccessibleName(QStringLiteral("页码"));
  pnlPageBar->layout()->addWidget(edtPage);
  connect(edtPage, &QLineEdit::returnPressed, this, &TWBCanvasDataViewFrame::PageTextEntered);

  pnlToolsBar = NewPanel(pnlButtons, "pnlToolsBar");
  NewBarLayout(pnlToolsBar);
  btnNone = NewBarButton(pnlToolsBar, "btnNone", acNone);
  btnNormalPen = NewBarButton(pnlToolsBar, "btnNormalPen", acNormalPen);
  btnAlphaPen = NewBarButton(pnlToolsBar, "btnAlphaPen", acAlphaPen);
  btnLaserPen = NewBarButton(pnlToolsBar, "btnLaserPen", acLaserPen);
  btnShapes = NewBarButton(pnlToolsBar, "btnShapes", acBeeline);
  btnShapes->setMenu(ppShapes);
  btnShapes->setPopupMode(QToolButton::MenuButtonPopup);
  // Replaces the square size set by NewBarButton; the 12 extra pixels hold the menu arrow, 37 in
  // all.
  btnShapes->setFixedWidth(kBarButtonSize + 12);
  btnErase = NewBarButton(pnlToolsBar, "btnErase", acErasePen);
  btnErase->setMenu(ppErase);
  btnErase->setPopupMode(QToolButton::MenuButtonPopup);
  btnErase->setFixedWidth(kBarButtonSize + 12);
  NewBarButton(pnlToolsBar, "btnText", acText);
  NewBarButton(pnlToolsBar, "btnFont", acFont);

  pnlPenWidthBar = NewPanel(pnlButtons, "pnlPenWidthBar");
  NewBarLayout(pnlPenWidthBar)->setContentsMargins(4, 0, 4, 0);
  pnlPenWidthBar->setFixedWidth(kPenWidthBarWidth);
  trbPenWidth = new QSlider(Qt::Horizontal, pnlPenWidthBar);
  trbPenWidth->setObjectName(QStringLiteral("trbPenWidth"));
  trbPenWidth->setRange(1, kMaxPenWidth);
  trbPenWidth->setValue(1);
  trbPenWidth->setAccessibleName(QStringLiteral("笔宽"));
  pnlPenWidthBar->layout()->addWidget(trbPenWidth);
  // Connected after the range and first value are set, so building the slider writes nothing to
  // the canvas, which does not exist yet. The comparison avoids setting a width the canvas already
  // has.
  connect(trbPenWidth, &QSlider::valueChanged, this, [this](int value) {
    if (m_canvas != nullptr && value != m_canvas->CurrDesignPenWidth())
      m_canvas->SetCurrDesignPenWidth(value);
  });

  pnlColorBar = NewPanel(pnlButtons, "pnlColorBar");
  NewBarLayout(pnlColorBar);
  btnColorRed = NewBarButton(pnlColorBar, "btnColorRed", acColorRed);
  btnColorLime = NewBarButton(pnlColorBar, "btnColorLime", acColorLime);
  btnColorBlue = NewBarButton(pnlColorBar, "btnColorBlue", acColorBlue);
  btnColorYellow = NewBarButton(pnlColorBar, "btnColorYellow", acColorYellow);
  btnColorMore = NewBarButton(pnlColorBar, "btnColorMore", acColorMore);

  pnlZoomBar = NewPanel(pnlButtons, "pnlZoomBar");
  NewBarLayout(pnlZoomBar);
  NewBarButton(pnlZoomBar, "btnZoomOut", acZoomOut);
  btnZooms = NewBarButton(pnlZoomBar, "btnZooms", nullptr);
  btnZooms->setIcon(ilWBCanvas.value(tiZooms));
  btnZooms->setToolTip(QStringLiteral("缩放"));
  btnZooms->setMenu(ppZoom);
  btnZooms->setPopupMode(QToolButton::InstantPopup);
  btnZooms->setFixedWidth(kBarButtonSize + 12);
  NewBarButton(pnlZoomBar, "btnZoomIn", acZoomIn);

  pnlSaveBar = NewPanel(pnlButtons, "pnlSaveBar");
  NewBarLayout(pnlSaveBar);
  btnSave = NewBarButton(pnlSaveBar, "btnSave", acSave);

  lblMsg = new QLabel(pnlButtons);
  lblMsg->setObjectName(QStringLiteral("lblMsg"));
  lblMsg->setTextFormat(Qt::PlainText);
  lblMsg->setVisible(false);
  for (TMvsPanel* bar : {pnlPageBar, pnlToolsBar, pnlPenWidthBar, pnlColorBar, pnlZoomBar, pnlSaveBar})
    bar->adjustSize();
  Q_UNUSED(kZoomArrowInset);
}

void TWBCanvasDataViewFrame::Translate() {
  ResLoading.SetText(QStringLiteral("加载中，请稍候......"));
  ResPrintingPageFmt.SetText(QStringLiteral("正在打印第 %d 页......"));
  ResUploadingPageFmt.SetText(QStringLiteral("正在上传第 %d 页(%d%%)......"));
  ResWBPrintErrorFmt.SetText(QStringLiteral("文档 %s 打印失败，无法共享。失败原因：%s"));
  TBaseDataViewFrame::Translate();
  // Buttons with an action take its texts; the others name themselves.
  for (QToolButton* button : findChildren<QToolButton*>()) {
    if (QAction* action = button->defaultAction()) {
      button->setToolTip(action->toolTip());
      button->setAccessibleName(action->text());
    } else {
      button->setAccessibleName(button->toolTip());
    }
  }
  if (m_canvas != nullptr) m_canvas->Translate();
}

// UpdateActions does nothing as long as the canvas gets no recall, so the actions are brought up
// to date here, once there is a handler to answer.
void TWBCanvasDataViewFrame::SetOnQueryWBDataRecall(QObject* context,
                                                    std::function<TWBCanvas::TQueryWBDataRecall> handler) {
  m_canvas->SetOnQueryWBDataRecall(context, std::move(handler));
  UpdateActions(false);
  UpdateToolBars();
}

// ---- reading ----

TDynPPTView* TWBCanvasDataViewFrame::LiveView() const { return qobject_cast<TDynPPTView*>(m_canvas); }

// True only for a presentation view whose viewer is open. GetSubIndex and PageChangePending test
// this first, which is why they can use LiveView without a null check.
bool TWBCanvasDataViewFrame::LiveOpen() const {
  const TDynPPTView* live = LiveView();
  return live != nullptr && live->IsOpen();
}

QString TWBCanvasDataViewFrame::PageText() const { return edtPage->text(); }

int TWBCanvasDataViewFrame::MetaCount() const { return m_canvas->MetaCount(); }

int TWBCanvasDataViewFrame::ThumbPictures() const {
  if (m_thumbs == nullptr) return 0;
  const TPageThumbList& thumbs = m_thumbs->ListBox()->Thumbs();
  int count = 0;
  for (int i = 0; i < thumbs.GetCount(); ++i) count += thumbs.GetItem(i)->Success ? 1 : 0;
  return count;
}

// Returns 0 when the canvas has no current page.
int TWBCanvasDataViewFrame::GetCurrPageID() const {
  const TWBPage* page = m_canvas->CurrPage();
  return page != nullptr ? page->PageID : 0;
}

int TWBCanvasDataViewFrame::GetSubIndex() const { return LiveOpen() ? LiveView()->ViewedSteps() : 0; }

bool TWBCanvasDataViewFrame::PageChangePending() const {
  return LiveOpen() && LiveView()->PageActionPending();
}

// ---- rights ----

bool TWBCanvasDataViewFrame::AmPresenter() const {
  const TUser* me = WindowCtx().Me();
  return me != nullptr && me->HasControlPermission();
}

// Any one of four grounds is enough: chair, presenter, a conference open to annotation, or a
// personal grant. A state of "applying" is not enough, and without a user the answer is no.
// UpdateToolBars and ApplyDataRecall both rely on this one rule.
bool TWBCanvasDataViewFrame::MayAnnotate() const {
  WindowContext& app = WindowCtx();
  const TUser* me = app.Me();
  if (me == nullptr) return false;
  const TConf* conf = app.Conf().CurrentConf();
  return me->IsConfChair() || me->HasControlPermission() || (conf != nullptr && conf->CanOperate) ||
         me->ConfUserInfo().OperateState == kOperateGranted;
}

// A member who is not the presenter stops following the host; the presenter's setting is left as
// it is.
void TWBCanvasDataViewFrame::StopFollowingUnlessPresenter() {
  if (!AmPresenter()) WindowCtx().Conf().UIProps().SetFollowHost(false);
}

// ---- tools ----

TWBCmdTypeEnum TWBCanvasDataViewFrame::GetCmdType() const { return m_canvas->CmdType(); }

void TWBCanvasDataViewFrame::SetCmdType(TWBCmdTypeEnum tool) {
  if (tool != m_canvas->CmdType()) {
    TPalvofn::BeginUpdate(this);
    m_canvas->SetCmdType(tool);
    UpdateToolBars();
    TPalvofn::EndUpdate();
  }
  m_canvas->UpdateCursor();
  // Runs even if the tool did not change. Clicking a checked action unchecks it, and this puts the
  // check back on the tool still in use.
  UpdateActions(false);
}

void TWBCanvasDataViewFrame::ChooseShape(QAction* action) {
  m_lastShape = action;
  btnShapes->setDefaultAction(action);
  btnShapes->setToolTip(action->toolTip());
}

void TWBCanvasDataViewFrame::ChooseErase(QAction* action) {
  m_lastErase = action;
  btnErase->setDefaultAction(action);
  btnErase->setToolTip(action->toolTip());
}

// The text tool has no pen; its colour is that of the design data's font, or black while there is
// none. SetPenColor makes the same distinction, so the colour buttons work for both.
TColor TWBCanvasDataViewFrame::GetPenColor() const {
  if (m_canvas->CmdType() == cteText) {
    const TDesignData* data = m_canvas->DesignData();
    return data != nullptr ? data->Font().Color() : clBlack;
  }
  return m_canvas->CurrDesignPenColor();
}

void TWBCanvasDataViewFrame::SetPenColor(TColor colour) {
  if (m_canvas->CmdType() == cteText) {
    // Without design data the colour is dropped, as there is no font to hold it.
    if (TDesignData* data = m_canvas->DesignData()) data->Font().SetColor(colour);
    m_canvas->UpdateEditorFont();
  } else {
    m_canvas->SetCurrDesignPenColor(colour);
  }
}

int TWBCanvasDataViewFrame::GetPenWidth() const { return m_canvas->CurrDesignPenWidth(); }
void TWBCanvasDataViewFrame::SetPenWidth(int width) { m_canvas->SetCurrDesignPenWidth(width); }
void TWBCanvasDataViewFrame::SetMargin(int pixels) { m_canvas->SetMargin(pixels); }
void TWBCanvasDataViewFrame::SetZoomMode(TZoomModeEnum mode) { m_canvas->SetZoomMode(mode); }

// The refresh moves the check to the chosen colour and takes it off the others, since the colour
// actions are checkable on their own and form no group.
void TWBCanvasDataViewFrame::ColorChosen(TColor colour) {
  SetPenColor(colour);
  UpdateActions(false);
  m_canvas->update();
}

void TWBCanvasDataViewFrame::ApplyDataRecall(const TWBDataRecall* recall) {
  if (recall == nullptr) return;
  // The remembered tool is only a wish: without the right to annotate the pointer is set instead.
  // The recall itself is not changed, so the tool can return once the right does.
  SetCmdType(MayAnnotate() ? recall->CmdType : cteNone);
}

void TWBCanvasDataViewFrame::RefitView() { m_canvas->AdjustInitialZoom(); }

// Takes over the shared tool before the page is seen. The bars are updated separately because
// SetCmdType does so only when the tool changes, while my rights may have changed with the tool
// staying the same.
void TWBCanvasDataViewFrame::BeforeShowPage() {
  TWBDataRecall* recall = m_canvas->QueryRecall();
  ApplyDataRecall(recall);
  UpdateActions(false);
  UpdateToolBars();
  m_canvas->update();
}

// Rejecting the window makes the running Execute return unconfirmed, and acColorMoreExecute then
// clears m_colorDialog itself. With no dialog running, the pointer is null and nothing happens.
void TWBCanvasDataViewFrame::CloseColorDialog() {
  if (m_colorDialog != nullptr && m_colorDialog->Window() != nullptr) m_colorDialog->Window()->reject();
}

void TWBCanvasDataViewFrame::CloseDialogs() {
  if (m_saveDialog != nullptr && m_saveDialog->Window() != nullptr) m_saveDialog->Window()->reject();
  CloseColorDialog();
}

void TWBCanvasDataViewFrame::acColorMoreExecute() {
  TQuarvColorDialog dialog;
  dialog.Color = ToQColor(GetPenColor());
  TMyConfig* config = CurrentMyConfig();
  if (config != nullptr) dialog.CustomColors = config->CustomColorsText;
  m_colorDialog = &dialog;
  // Execute runs an event loop in which this frame can be deleted, for instance when its tab is
  // removed. The dialog lives on the stack and survives that, but no member may be touched before
  // the check after Execute.
  const QPointer<TWBCanvasDataViewFrame> alive(this);
  const bool confirmed = dialog.Execute(this);
  if (!alive) return;
  m_colorDialog = nullptr;
  if (!confirmed) return;
  SetPenColor(FromQColor(dialog.Color));
  // The custom colours are written back only after OK and only if they changed, which spares
  // saving the configuration for every colour picked.
  if (config != nullptr && dialog.CustomColors != config->CustomColorsText) {
    config->CustomColorsText = dialog.CustomColors;
    config->Save();
  }
  UpdateActions(false);
  m_canvas->update();
}

void TWBCanvasDataViewFrame::acFontExecute() {
  TDesignData* data = m_canvas->DesignData();
  if (data == nullptr) return;
  TVclFont copy;
  data->Font().AssignTo(copy);
  QFont font = copy.Font;
  // The font dialog also runs an event loop, so the frame is checked before its members are used
  // again.
  const QPointer<TWBCanvasDataViewFrame> alive(this);
  if (!TQuarvVclfn::SelectFont(this, font) || !alive) return;
  // Only the QFont part is replaced; whatever else the copy took from the design data goes back
  // unchanged.
  copy.Font = font;
  data->Font().Assign(copy);
  m_canvas->UpdateEditorFont();
}

void TWBCanvasDataViewFrame::UpdateZoomMenu() {
  const TZoomModeEnum mode = m_canvas->ZoomMode();
  acZoomFitSize->setChecked(mode == zmeAutoFitSize);
  acZoomFitWidth->setChecked(mode == zmeAutoFitWidth);
  // Rounded, not cut off: a zoom held as slightly less than 0.66 still gives 66 and finds its menu
  // entry. The entries are checked only in custom mode, so a fitted view that happens to be at 100
  // percent marks just its fit entry.
  const int percent = static_cast<int>(std::lround(m_canvas->ZoomValue() * 100.0));
  for (QAction* action : acZooms) action->setChecked(mode == zmeCustom && action->data().toInt() == percent);
}

void TWBCanvasDataViewFrame::ZoomChosen(QAction* action) {
  Q_ASSERT(action != nullptr);
  // The data is a percentage and the canvas takes a factor, so 150 becomes 1.5.
  m_canvas->SetZoomValue(action->data().toInt() / 100.0);
}

void TWBCanvasDataViewFrame::acSaveExecute() {
  TWBPage* page = m_canvas->CurrPage();
  if (page == nullptr) return;
  // Shared by all frames and kept until the program ends. It holds the last chosen file, and its
  // folder is offered again only while that file still exists.
  static QString previous;
  TQuarvSavePictureDialog dialog;
  dialog.Filter = kSavePictureFilter;
  dialog.DefaultExt = QStringLiteral("*.jpg");
  dialog.FileName.clear();
  if (!previous.isEmpty() && QFileInfo::exists(previous))
    dialog.InitialDir = QFileInfo(previous).absolutePath();
  m_saveDialog = &dialog;
  const QPointer<TWBCanvasDataViewFrame> alive(this);
  const bool confirmed = dialog.Execute(this);
  if (!alive) return;
  m_saveDialog = nullptr;
  if (!confirmed || dialog.FileName.isEmpty()) return;
  previous = dialog.FileName;
  TQuarvBitmap bitmap;
  // Rendered at the zoom the canvas has now, after the dialog has closed, not at a fixed scale.
  page->RenderTo(bitmap, m_canvas->ZoomValue());
  try {
    bitmap.SaveToFile(dialog.FileName);
  } catch (const EQuarvError& error) {
    SkinObject().ShowInfo(this, error.Message());
  }
}

void TWBCanvasDataViewFrame::acApplyOperateExecute() {
  TUser* me = WindowCtx().Me();
  if (me == nullptr || me->ConfUserInfo().OperateState == kOperateGranted) return;
  // Set before the request goes out. The action is enabled only in the state "none", so
  // UpdateActions below disables it and a second click cannot apply twice.
  me->ConfUserInfo().OperateState = kOperateApplying;
  WindowCtx().CmdSenders().Conf().ApplyPermission(kPermissionAnnotate);
  UpdateActions(false);
}

// ---- the tool bar ----

void TWBCanvasDataViewFrame::UpdateToolBars() {
  if (LiveView() != nullptr) {
    for (TMvsPanel* bar : {pnlToolsBar, pnlPenWidthBar, pnlColorBar, pnlZoomBar, pnlSaveBar})
      bar->setVisible(false);
    acSave->setVisible(false);
    m_canvas->SetPopupMenu(nullptr);
  } else {
    const bool may = MayAnnotate();
    if (!may && m_canvas->CmdType() != cteNone) {
      // The canvas is set directly, because the frame's SetCmdType would call this method again.
      m_canvas->SetCmdType(cteNone);
      m_canvas->UpdateCursor();
    }
    const TWBCmdTypeEnum tool = m_canvas->CmdType();
    pnlToolsBar->setVisible(may);
    pnlPenWidthBar->setVisible(may && ShowsPenWidth(tool));
    pnlColorBar->setVisible(may && ShowsColours(tool));
    pnlZoomBar->setVisible(true);
    pnlSaveBar->setVisible(true);
  }
  int x = kButtonsBorder;
  const int top = (kButtonsHeight - kBarButtonSize) / 2;
  for (TMvsPanel* bar : {pnlPageBar, pnlToolsBar, pnlPenWidthBar, pnlColorBar, pnlZoomBar, pnlSaveBar}) {
    // isHidden tells whether the bar itself was hidden. isVisible would be false for every bar
    // while the frame is not on screen, and nothing would be placed before the first show.
    if (bar->isHidden()) continue;
    bar->setGeometry(x, top, bar->sizeHint().width(), kBarButtonSize);
    // Uses the width the bar really got, as a fixed width such as that of the pen bar overrules
    // the size hint.
    x += bar->width() + kButtonsBorder;
  }
  // With a panel 600 wide and x at 400, the label starts at 403 and is 194 wide, ending 3 pixels
  // before the edge. On a panel too narrow for the bars the width stops at 0.
  lblMsg->setGeometry(x + kButtonsBorder, 0, std::max(0, pnlButtons->width() - x - 2 * kButtonsBorder),
                      kButtonsHeight);
}

// Copies the state of the canvas and my rights into the actions and the slider. With
// onlyWhenVisible a hidden frame skips the work, and showEvent catches up once there is a current
// page. Without a recall nothing is updated, page actions included.
void TWBCanvasDataViewFrame::UpdateActions(bool onlyWhenVisible) {
  if (onlyWhenVisible && !isVisible()) return;
  if (m_canvas == nullptr || m_canvas->QueryRecall() == nullptr) return;
  WindowContext& app = WindowCtx();
  const TUser* me = app.Me();
  // Applying makes sense only for someone without rights of his own who has not asked yet; a
  // pending or granted request disables it.
  acApplyOperate->setEnabled(me != nullptr && !me->IsConfChair() && !me->HasControlPermission() &&
                             me->ConfUserInfo().OperateState == kOperateNone);
  UpdatePageActions();
  const TWBCmdTypeEnum tool = m_canvas->CmdType();
  const std::pair<QAction*, TWBCmdTypeEnum> marks[] = {{acNone, cteNone},         {acNormalPen, cteNormalPen},
                                                       {acAlphaPen, cteAlphaPen}, {acLaserPen, cteLaserPen},
                                                       {acErasePen, cteErasePen}, {acEraseRange, cteDelRange},
                                                       {acBeeline, cteBeeline},   {acRectangle, cteRectangle},
                                                       {acEllipse, cteEllipse},   {acRoundRect, cteRoundRect},
                                                       {acText, cteText}};
  // setChecked does not emit triggered, the signal the tools are connected to, so marking a tool
  // here does not choose it again.
  for (const auto& [action, mark] : marks) action->setChecked(tool == mark);
  // The shared button looks pressed for any tool of its group, whichever one is its face. The
  // shape test needs the shape values to stay together in the enum, from cteBeeline to cteEllipse.
  btnErase->setDown(tool == cteErasePen || tool == cteDelRange);
  btnShapes->setDown(tool >= cteBeeline && tool <= cteEllipse);
  {
    // The slider holds 1 to 50 and clamps other values. For a canvas width of 0 it moves to 1, and
    // without the blocker its signal would write that 1 back to the canvas.
    const QSignalBlocker block(trbPenWidth);
    trbPenWidth->setValue(m_canvas->CurrDesignPenWidth());
  }
  const TColor colour = TQuarvGpfn::ColorToRGB(GetPenColor());
  acColorRed->setChecked(colour == kColorRed);
  acColorLime->setChecked(colour == kColorLime);
  acColorBlue->setChecked(colour == kColorBlue);
  acColorYellow->setChecked(colour == kColorYellow);
  const TWBPage* page = m_canvas->CurrPage();
  // Offered only in a document whose current page has not been downloaded successfully.
  acDownloadAgain->setVisible(m_thumbsEnabled && page != nullptr && !page->DownloadSucceeded);
}

// ---- the label ----

void TWBCanvasDataViewFrame::ShowLabel(const QString& text, bool busy) {
  lblMsg->setText(text);
  lblMsg->setVisible(true);
  m_labelBusy = busy;
}

// Creates the timer on first use and otherwise starts the existing one, so there is at most one.
void TWBCanvasDataViewFrame::StartLabelTimer() {
  if (m_labelTimer == nullptr) {
    m_labelTimer = new TGuiTimer(this);
    m_labelTimer->SetInterval(kLabelMs);
    connect(m_labelTimer, &TGuiTimer::Timeout, this, &TWBCanvasDataViewFrame::LabelTimerTick);
  }
  m_labelTimer->Start();
}

void TWBCanvasDataViewFrame::LabelTimerTick() {
  if (m_labelBusy) return;
  lblMsg->setVisible(false);
  lblMsg->clear();
  m_labelTimer->Stop();
  // This runs inside the timer's own signal, so the timer is deleted later rather than at once.
  // The null pointer lets StartLabelTimer make a new one.
  m_labelTimer->deleteLater();
  m_labelTimer = nullptr;
}

// ---- events of the frame ----

void TWBCanvasDataViewFrame::resizeEvent(QResizeEvent* event) {
  TBaseDataViewFrame::resizeEvent(event);
  UpdateToolBars();
  pnlFrameClient->update();
}

// Loads the background of the current page when it is first needed and only then fits the zoom.
// The live file is opened through a zero timer, after this event has been handled; as the frame is
// the timer's context, the call is dropped if the frame goes first.
void TWBCanvasDataViewFrame::showEvent(QShowEvent* event) {
  TBaseDataViewFrame::showEvent(event);
  if (TWBPage* page = m_canvas->CurrPage()) {
    page->EnsureBackground();
    m_canvas->AdjustInitialZoom();
    UpdateActions(false);
  }
  // Once the show has placed the view's window, a presentation that came
  // while the tab was hidden opens.
  if (LiveView() != nullptr && !m_liveFile.isEmpty())
    QTimer::singleShot(0, this, [this] { OpenLive(QString()); });
}

// Only watches: the event goes on to the base class, whose answer is returned, so the panels still
// handle their own resize.
bool TWBCanvasDataViewFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == pnlWBoardView && event->type() == QEvent::Resize) PlaceArrows();
  if (watched == pnlButtons && event->type() == QEvent::Resize) UpdateToolBars();
  return TBaseDataViewFrame::eventFilter(watched, event);
}

// ---- conference events ----

void TWBCanvasDataViewFrame::OnSkinChanged(TUISkinChangedMsg&) {
  UpdateToolBars();
  update();
}

void TWBCanvasDataViewFrame::OnApplyPermission(TConfApplyPermissionMsg& msg) {
  if (msg.UserID == WindowCtx().MyUserID()) UpdateActions(true);
}

// The chair may annotate without a grant, so gaining or losing the chair can show or hide the
// tools.
void TWBCanvasDataViewFrame::OnChairChanged(TConfChairChangedMsg& msg) {
  const TConf* conf = WindowCtx().Conf().CurrentConf();
  if (conf != nullptr && conf->ConfID == msg.ConfID) UpdateToolBars();
}

void TWBCanvasDataViewFrame::OnPermissionGranted(TConfPermissionGrantedMsg& msg) {
  WindowContext& app = WindowCtx();
  if (msg.UserID != app.MyUserID()) return;
  if (msg.PermissionType == kPermissionPresenter) {
    UpdateToolBars();
    if (!AmPresenter()) return;
    m_canvas->HidePlace();
  } else if (msg.PermissionType == kPermissionAnnotate) {
    UpdateToolBars();
    const TUser* me = app.Me();
    if (me == nullptr || !me->HasOperatePermission()) {
      CloseColorDialog();
      SetCmdType(cteNone);
      return;
    }
  } else {
    return;
  }
  if (m_canvas->CmdType() == cteNone) SetCmdType(cteNormalPen);
}

// Handles the conference-wide switch for annotation. Switching it on only updates the bars.
// Switching it off takes the tools from everyone but the chair and the presenter, and a personal
// grant is given back as well.
void TWBCanvasDataViewFrame::OnCanOperate(TUIConfBaseInfoCanOperateReportMsg& msg) {
  WindowContext& app = WindowCtx();
  const TConf* conf = app.Conf().CurrentConf();
  if (conf == nullptr || conf->ConfID != msg.ConfID) return;
  UpdateToolBars();
  const TUser* me = app.Me();
  if (msg.CanOperate || me == nullptr || me->IsConfChair() || me->HasControlPermission()) return;
  if (me->ConfUserInfo().OperateState == kOperateGranted)
    app.CmdSenders().Conf().ReleasePermission(kPermissionAnnotate);
  CloseColorDialog();
  // Needed although the bars were updated above: a member with a personal grant still passed
  // MayAnnotate at that point and kept his tool.
  SetCmdType(cteNone);
}

void TWBCanvasDataViewFrame::OnLayoutChanged(TUIConfLayoutChangedMsg&) { m_canvas->UpdateCursor(); }

void TWBCanvasDataViewFrame::OnDelayRedraw(TUIConfMainFormDelayRedrawMsg&) {
  if (TDynPPTView* live = LiveView()) live->RefreshPPT();
  m_canvas->update();
}

// Ends the loops of dialogs still running, so that their Execute calls return when the conference
// window goes.
void TWBCanvasDataViewFrame::OnMainFormDestroyed(TUIConfMainFormDestroyedMsg&) { CloseDialogs(); }

}  // namespace quarv
