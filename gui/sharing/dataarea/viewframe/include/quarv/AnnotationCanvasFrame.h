#pragma once

// TAnnotationCanvasFrame: the view frame behind IAnnotationCanvas, on which
// the presenter of an application share annotates a frozen monitor. It is
// a TWBCanvasDataViewFrame of the local document share's whiteboard, not a
// document, without buttons, with the monitor's size as its blank page; a
// child of the window that asked (which owns it), hidden until shown. The
// one sharing annotates his own picture: the conference's annotate rights
// do not take the tools away. Without a recall of the tool bar's it keeps
// one of its own.
//
// GUI thread only.

#include <QSize>

#include "quarv/AnnotationCanvas.h"
#include "quarv/WBCanvasDataViewFram.h"

namespace quarv {

class TAnnotationCanvasFrame : public TWBCanvasDataViewFrame, public IAnnotationCanvas {
  Q_OBJECT

 public:
  // The page the picture lies on.
  static constexpr int kPageID = 1;

  TAnnotationCanvasFrame(QWidget* parent, const QString& wBoardId, const QSize& size);
  ~TAnnotationCanvasFrame() override;

  static IAnnotationCanvas* Create(QWidget* parent, const QString& wBoardId, const QSize& size);

  bool MayAnnotate() const override { return true; }

  QWidget* Widget() override { return this; }
  QString WBoardID() const override { return TWBCanvasDataViewFrame::WBoardID(); }
  void SetZoomMode(int mode) override;
  void SetMargin(int margin) override { TWBCanvasDataViewFrame::SetMargin(margin); }
  void SetDataRecallQuery(std::function<TWBDataRecall*()> query) override;
  TWBCmdTypeEnum Tool() const override { return GetCmdType(); }
  void SetTool(TWBCmdTypeEnum tool) override { SetCmdType(tool); }
  QColor PenColor() const override;
  void SetPenColor(const QColor& color) override;
  int PenWidth() const override { return GetPenWidth(); }
  void SetPenWidth(int width) override;
  void ApplyPageBackground(const QString& fileName) override;
  void SavePicture() override;
  void CloseDialogs() override;

 private:
  std::function<TWBDataRecall*()> m_query;
  TWBDataRecall m_ownRecall;
};

}  // namespace quarv
