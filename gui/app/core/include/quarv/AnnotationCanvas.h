#pragma once

// The drawing surface the presenter annotates a frozen screen on: a
// whiteboard canvas made for a local document share, laid over the picture
// of the shared monitor. The whiteboard view area makes it
// (TFormOpeners::CreateAnnotationCanvas); its widget is a child of the
// window that asked, which owns it. While the entry is empty nobody can
// annotate.
//
// GUI thread only.

#include <QColor>
#include <QString>
#include <functional>

#include "quarv/WBDataRecall.h"

class QWidget;

namespace quarv {

class IAnnotationCanvas {
 public:
  virtual ~IAnnotationCanvas() = default;
  virtual QWidget* Widget() = 0;
  // The whiteboard of the local document share the canvas draws on.
  virtual QString WBoardID() const = 0;

  // Zoom mode 1 fits the page into the widget; the margin is in pixels.
  virtual void SetZoomMode(int mode) = 0;
  virtual void SetMargin(int margin) = 0;
  // Where the last tool, colour and width are remembered between sessions;
  // the canvas asks whenever it needs them (null: it keeps its own).
  virtual void SetDataRecallQuery(std::function<TWBDataRecall*()> query) = 0;

  virtual TWBCmdTypeEnum Tool() const = 0;
  virtual void SetTool(TWBCmdTypeEnum tool) = 0;
  // The pen colour; for the text tool the colour of the text.
  virtual QColor PenColor() const = 0;
  virtual void SetPenColor(const QColor& color) = 0;
  // 0..50 pixels.
  virtual int PenWidth() const = 0;
  virtual void SetPenWidth(int width) = 0;

  // Lays the picture file under the drawing as the page background.
  virtual void ApplyPageBackground(const QString& fileName) = 0;
  // Asks where to save the page with its drawing and saves it there.
  virtual void SavePicture() = 0;
  // Closes the canvas's open dialogs (text entry, colour, file), as when
  // the share ends under them.
  virtual void CloseDialogs() = 0;
};

}  // namespace quarv
