#pragma once

// TWBCanvasDataViewFrame: the view of one whiteboard or shared document in
// the conference window's data area, or of the application-sharing tool
// bar's local annotation. Around its canvas (a TWBCanvas, or a TDynPPTView
// for a presentation) it has the button panel (page bar, tools, pen width,
// colours, zoom, save), the thumbnails, the two arrows over the page and a
// message label for loading, printing and uploading.
//
// The tool bar follows my rights: I may annotate as the chair, as the
// presenter, while the conference allows annotation, or with the annotate
// permission granted; otherwise the tool is cteNone and no drawing tools
// show. A live presentation view shows no drawing tools at all.
//
// Pages follow the whiteboard module's events for this whiteboard id; a
// member who does not follow the host keeps his own page but for his own
// announcements. The canvas's generated data leaves on its stroke worker
// straight to the whiteboard sender (callable from any thread).
//
// Message boxes that follow a handler (the print failure) are shown after
// it returns, owned by the conference window, so that a tab removed
// meanwhile does not take the running box's frame with it.
//
// GUI thread only, but for the canvas's two generated-data slots.

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "quarv/BaseDataViewFrame.h"
#include "quarv/GdipTypes.h"
#include "quarv/PublishedText.h"
#include "quarv/UploadingFile.h"
#include "quarv/WBCanvas.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QSlider;
class QToolButton;

namespace quarv {

class TConfApplyPermissionMsg;
class TConfChairChangedMsg;
class TConfPermissionGrantedMsg;
class TDynPPTView;
class TFileTransBeginMsg;
class TFileTransCanceledMsg;
class TFileTransEndMsg;
class TFileTransFailureMsg;
class TFileTransProgressMsg;
class TGuiTimer;
class TMvsPanel;
class TQuarvColorDialog;
class TQuarvSavePictureDialog;
class TUIConfBaseInfoCanOperateReportMsg;
class TUIConfLayoutChangedMsg;
class TUIConfMainFormDelayRedrawMsg;
class TUIConfMainFormDestroyedMsg;
class TUISkinChangedMsg;
class TWBPageThumbListFrame;
class TWBoardDataAddedMsg;
class TWBoardDataAppendedMsg;
class TWBoardDataBeginMsg;
class TWBoardDataChangedMsg;
class TWBoardDataEndMsg;
class TWBoardDataRemovedMsg;
class TWBoardDynPPTInfoReportMsg;
class TWBoardPageActivedMsg;
class TWBoardPageAddedMsg;
class TWBoardPageBackgroundMsg;
class TWBoardPageListMsg;
class TWBoardPlaceChangedMsg;
class TWBoardPrintBeginMsg;
class TWBoardPrintCanceledMsg;
class TWBoardPrintEndMsg;
class TWBoardPrintNewPageMsg;

struct TWBCanvasCreateStruct {
  QString WBoardID;
  // Empty for a whiteboard.
  QString FileName;
  bool IsDocument = false;
  bool ShowButtons = true;
  int PageWidth = 800;
  int PageHeight = 600;
};

class TWBCanvasDataViewFrame : public TBaseDataViewFrame {
  Q_OBJECT
  Q_CLASSINFO("ProbeProperties",
              "WBoardID, IsDocument, PageText, LiveOpen, LiveFailed, MetaCount, ThumbPictures")
  Q_PROPERTY(QString WBoardID READ WBoardID)
  Q_PROPERTY(bool IsDocument READ IsDocument)
  Q_PROPERTY(QString PageText READ PageText)
  Q_PROPERTY(bool LiveOpen READ LiveOpen)
  Q_PROPERTY(bool LiveFailed READ LiveFailed)
  Q_PROPERTY(int MetaCount READ MetaCount)
  Q_PROPERTY(int ThumbPictures READ ThumbPictures)

 public:
  static constexpr int kButtonsHeight = 31;
  static constexpr int kButtonsBorder = 3;
  static constexpr int kThumbsWidth = 156;
  static constexpr int kArrowWidth = 30;
  static constexpr int kArrowHeight = 58;
  static constexpr int kArrowInset = 8;
  static constexpr int kMaxPenWidth = 50;
  // A label that is not busy goes this long after it was last started.
  static constexpr int kLabelMs = 5000;
  static constexpr int kProgressFontSize = 48;
  // A long progress text shrinks to fit the page, down to this size.
  static constexpr int kMinProgressFontSize = 12;
  static constexpr int kProgressAlpha = 128;
  // The colours of the four colour buttons (0x00BBGGRR).
  static constexpr TColor kColorRed = 0x0000FF;
  static constexpr TColor kColorLime = 0x00FF00;
  static constexpr TColor kColorBlue = 0xFF0000;
  static constexpr TColor kColorYellow = 0x00FFFF;
  // The tool bar's pictures: indexes into the frame's image list, whose
  // name file lists one icon a line in this order.
  enum TToolImage {
    tiPageList,
    tiPageUp,
    tiPageDown,
    tiPointer,
    tiNormalPen,
    tiAlphaPen,
    tiLaserPen,
    tiBeeline,
    tiRectangle,
    tiRoundRect,
    tiEllipse,
    tiErasePen,
    tiEraseRange,
    tiText,
    tiClearAll,
    tiFont,
    tiColorRed,
    tiColorLime,
    tiColorBlue,
    tiColorYellow,
    tiColorMore,
    tiZooms,
    tiZoomIn,
    tiZoomOut,
    tiSave,
    tiApplyOperate,
    tiDownloadAgain,
    tiImageCount
  };
  static inline const QString kImageListFile =
      QStringLiteral("ImageList/TWBCanvasDataViewFrame_ilWBCanvas.lst");
  static inline const QString kProgressPicture = QStringLiteral("DocShare/Progress.gif");
  static inline const QString kPageErrorPicture = QStringLiteral("DocShare/PageError.png");
  static inline const QString kSavePictureFilter = QStringLiteral(
      "JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|Portable Network Graphics (*.png)|*.png|"
      "GIF Image (*.gif)|*.gif|Bitmaps (*.bmp)|*.bmp");

  TWBCanvasDataViewFrame(QObject* owner, const TWBCanvasCreateStruct& create);
  ~TWBCanvasDataViewFrame() override;

  void Translate() override;
  QUARV_PUBLISHED_TEXT(ResLoading, QStringLiteral("加载中，请稍候......"));
  QUARV_PUBLISHED_TEXT(ResPrintingPageFmt, QStringLiteral("正在打印第 %d 页......"));
  QUARV_PUBLISHED_TEXT(ResUploadingPageFmt, QStringLiteral("正在上传第 %d 页(%d%%)......"));
  QUARV_PUBLISHED_TEXT(ResWBPrintErrorFmt, QStringLiteral("文档 %s 打印失败，无法共享。失败原因：%s"));

  // The canvas's question for the tools, bound to its context.
  void SetOnQueryWBDataRecall(QObject* context, std::function<TWBCanvas::TQueryWBDataRecall> handler);

  // ---- tools ----
  void SetCmdType(TWBCmdTypeEnum tool);
  TWBCmdTypeEnum GetCmdType() const;
  TColor GetPenColor() const;
  void SetPenColor(TColor colour);
  int GetPenWidth() const;
  void SetPenWidth(int width);
  void SetMargin(int pixels);
  void SetZoomMode(TZoomModeEnum mode);
  // Null changes nothing.
  void ApplyDataRecall(const TWBDataRecall* recall);
  void RefitView();
  void CloseColorDialog();
  void CloseDialogs();
  void UpdateToolBars();
  void UpdateActions(bool onlyWhenVisible);
  // The conference's rule; the annotation canvas of an application share
  // answers yes.
  virtual bool MayAnnotate() const;

  // ---- pages ----
  int GetSubIndex() const override;
  int GetCurrPageID() const override;
  bool PageChangePending() const override;
  void BeforeShowPage() override;
  void SendPlace();
  void SendActivePage(int pageId, int subIndex, bool byUser);

  // The last component of an announced name, split on "/" and "\\".
  static QString DocumentName(const QString& fileName);

  // The icons a name file lists, one per image index; empty pictures (and
  // a warning) when the file cannot be read or lists another count.
  static QList<QIcon> LoadImageList(const QString& file);

  // ---- reading ----
  bool IsDocument() const { return m_isDocument; }
  QString FileName() const { return m_fileName; }
  QString PageText() const;
  bool LiveOpen() const;
  // The presentation viewer was asked to show the live file and did not
  // start; the page pictures stay.
  bool LiveFailed() const { return m_liveFailed; }
  int MetaCount() const;
  // The thumbnails whose page picture has arrived.
  int ThumbPictures() const;
  TWBCanvas* Canvas() const { return m_canvas; }
  // Null for a plain canvas.
  TDynPPTView* LiveView() const;
  TWBPageThumbListFrame* Thumbs() const { return m_thumbs; }
  const TUploadingFileList& UploadingFiles() const { return m_uploadingFiles; }
  QString LiveFile() const { return m_liveFile; }
  bool LabelBusy() const { return m_labelBusy; }
  TQuarvColorDialog* ColorDialog() const { return m_colorDialog; }

  // The tool bar's pictures by TToolImage, from kImageListFile.
  QList<QIcon> ilWBCanvas;
  // The controls, by the names the skin and the language file use.
  TMvsPanel* pnlWBoardView = nullptr;
  TMvsPanel* pnlPrev = nullptr;
  QToolButton* btnPrev = nullptr;
  TMvsPanel* pnlNext = nullptr;
  QToolButton* btnNext = nullptr;
  TMvsPanel* pnlThumbs = nullptr;
  TMvsPanel* pnlButtons = nullptr;
  QLabel* lblMsg = nullptr;
  TMvsPanel* pnlPageBar = nullptr;
  QToolButton* btnPageList = nullptr;
  QToolButton* btnPageUp = nullptr;
  QToolButton* btnPageDown = nullptr;
  QLineEdit* edtPage = nullptr;
  TMvsPanel* pnlToolsBar = nullptr;
  QToolButton* btnNone = nullptr;
  QToolButton* btnNormalPen = nullptr;
  QToolButton* btnAlphaPen = nullptr;
  QToolButton* btnLaserPen = nullptr;
  QToolButton* btnShapes = nullptr;
  QToolButton* btnErase = nullptr;
  TMvsPanel* pnlPenWidthBar = nullptr;
  QSlider* trbPenWidth = nullptr;
  TMvsPanel* pnlColorBar = nullptr;
  QToolButton* btnColorRed = nullptr;
  QToolButton* btnColorLime = nullptr;
  QToolButton* btnColorBlue = nullptr;
  QToolButton* btnColorMore = nullptr;
  QToolButton* btnColorYellow = nullptr;
  TMvsPanel* pnlZoomBar = nullptr;
  QToolButton* btnZooms = nullptr;
  TMvsPanel* pnlSaveBar = nullptr;
  QToolButton* btnSave = nullptr;
  QMenu* ppWBCanvas = nullptr;
  QMenu* ppShapes = nullptr;
  QMenu* ppErase = nullptr;
  QMenu* ppZoom = nullptr;

  QAction* acPageList = nullptr;
  QAction* acPageUp = nullptr;
  QAction* acPageDown = nullptr;
  QAction* acNone = nullptr;
  QAction* acNormalPen = nullptr;
  QAction* acAlphaPen = nullptr;
  QAction* acLaserPen = nullptr;
  QAction* acBeeline = nullptr;
  QAction* acRectangle = nullptr;
  QAction* acRoundRect = nullptr;
  QAction* acEllipse = nullptr;
  QAction* acErasePen = nullptr;
  QAction* acEraseRange = nullptr;
  QAction* acClearAll = nullptr;
  QAction* acText = nullptr;
  QAction* acFont = nullptr;
  QAction* acColorRed = nullptr;
  QAction* acColorLime = nullptr;
  QAction* acColorBlue = nullptr;
  QAction* acColorYellow = nullptr;
  QAction* acColorMore = nullptr;
  QAction* acZoomFitSize = nullptr;
  QAction* acZoomFitWidth = nullptr;
  QAction* acZoomIn = nullptr;
  QAction* acZoomOut = nullptr;
  QList<QAction*> acZooms;  // 25% ... 400%, Tag in data()
  QAction* acSave = nullptr;
  QAction* acApplyOperate = nullptr;
  QAction* acDownloadAgain = nullptr;

  // The zoom menu's checks as its opening sets them.
  void UpdateZoomMenu();
  // Enter in the page text.
  void PageTextEntered();
  // A click on a thumbnail.
  void ThumbClicked(int pageId);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls(bool showButtons);
  void BuildActions();
  // image is an index of ilWBCanvas, -1 for none.
  QAction* NewAction(const char* name, const QString& caption, int image);
  QToolButton* NewBarButton(QWidget* bar, const char* name, QAction* action);
  void StartLabelTimer();
  void LabelTimerTick();
  void ShowLabel(const QString& text, bool busy);
  void PlaceArrows();
  void UpdatePageText();
  void UpdatePageActions();
  bool MayNavigate() const;
  void ChooseShape(QAction* action);
  void ChooseErase(QAction* action);
  void ColorChosen(TColor colour);
  void acColorMoreExecute();
  void acFontExecute();
  void acSaveExecute();
  void acApplyOperateExecute();
  void acPageUpExecute();
  void acPageDownExecute();
  void acPageListExecute();
  void ZoomChosen(QAction* action);
  void OpenLive(const QString& pictureFile);
  void UploadDisplay(const TUploadingFile& file, int percent);
  void ShowProgressText(const QString& text);
  void UploadEnded(const QString& fileId);
  bool AmPresenter() const;
  void StopFollowingUnlessPresenter();

  void OnSkinChanged(TUISkinChangedMsg& msg);
  void OnApplyPermission(TConfApplyPermissionMsg& msg);
  void OnChairChanged(TConfChairChangedMsg& msg);
  void OnPermissionGranted(TConfPermissionGrantedMsg& msg);
  void OnCanOperate(TUIConfBaseInfoCanOperateReportMsg& msg);
  void OnLayoutChanged(TUIConfLayoutChangedMsg& msg);
  void OnDelayRedraw(TUIConfMainFormDelayRedrawMsg& msg);
  void OnMainFormDestroyed(TUIConfMainFormDestroyedMsg& msg);
  void OnPageList(TWBoardPageListMsg& msg);
  void OnPageAdded(TWBoardPageAddedMsg& msg);
  void OnPageBackground(TWBoardPageBackgroundMsg& msg);
  void OnPageActived(TWBoardPageActivedMsg& msg);
  void OnPlaceChanged(TWBoardPlaceChangedMsg& msg);
  void OnDataBegin(TWBoardDataBeginMsg& msg);
  void OnDataEnd(TWBoardDataEndMsg& msg);
  void OnDataAdded(TWBoardDataAddedMsg& msg);
  void OnDataAppended(TWBoardDataAppendedMsg& msg);
  void OnDataChanged(TWBoardDataChangedMsg& msg);
  void OnDataRemoved(TWBoardDataRemovedMsg& msg);
  void OnDynPPTInfo(TWBoardDynPPTInfoReportMsg& msg);
  void OnPrintBegin(TWBoardPrintBeginMsg& msg);
  void OnPrintNewPage(TWBoardPrintNewPageMsg& msg);
  void OnPrintEnd(TWBoardPrintEndMsg& msg);
  void OnPrintCanceled(TWBoardPrintCanceledMsg& msg);
  void OnFileTransBegin(TFileTransBeginMsg& msg);
  void OnFileTransProgress(TFileTransProgressMsg& msg);
  void OnFileTransEnd(TFileTransEndMsg& msg);
  void OnFileTransFailure(TFileTransFailureMsg& msg);
  void OnFileTransCanceled(TFileTransCanceledMsg& msg);

  // Own state, in the order the Parts list it.
  QAction* m_lastErase = nullptr;
  QAction* m_lastShape = nullptr;
  TGuiTimer* m_labelTimer = nullptr;
  QString m_fileName;
  bool m_isDocument = false;
  bool m_localPageAction = false;
  int m_pendingPageId = 0;
  int m_pendingSubIndex = 0;
  std::unique_ptr<TWBPlace> m_lastPlace;
  QString m_liveFile;
  TWBPageThumbListFrame* m_thumbs = nullptr;
  TUploadingFileList m_uploadingFiles;
  bool m_liveFailed = false;
  bool m_deferredJump = false;
  int m_deferredPageIndex = 0;
  int m_deferredSteps = 0;
  bool m_labelBusy = false;
  bool m_thumbsEnabled = false;
  // The dialogs while they run (their Execute is on the stack).
  TQuarvColorDialog* m_colorDialog = nullptr;
  TQuarvSavePictureDialog* m_saveDialog = nullptr;
  // Last: its stroke worker calls the whiteboard sender with the id above
  // until the destructor stops it.
  TWBCanvas* m_canvas = nullptr;
};

}  // namespace quarv
