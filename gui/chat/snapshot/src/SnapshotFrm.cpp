/*
 * Captures one monitor or the whole desktop, shows the frozen picture over the same area and cuts
 * a dragged rectangle out of it. Execute runs the whole path: capture first, then the form, its
 * picture, the modal loop and the result. The mouse handlers keep two corner points, paintEvent
 * draws from them, and Finish ends the loop. Form and picture share one origin, so form
 * coordinates index the picture directly.
 */
#include "quarv/SnapshotFrm.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

namespace quarv {

namespace {

// Counts the forms that exist, shown or hidden; the constructor and destructor keep it in balance.
int g_openCount = 0;

}  // namespace

TSnapshotForm::TSnapshotForm(QWidget* owner) : TBaseForm(owner) {
  setObjectName(QStringLiteral("SnapshotForm"));
  SetBorderStyle(bsNone);
  SetExtraWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setCursor(Qt::CrossCursor);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  CenterOnOwnerMonitor = false;
  // Esc cancels through the form's own keys.
  EscapeCloses = false;
  // Qt no longer clears the background, so paintEvent has to fill the form with the picture.
  setAttribute(Qt::WA_OpaquePaintEvent);
  ++g_openCount;
}

TSnapshotForm::~TSnapshotForm() { --g_openCount; }

void TSnapshotForm::Translate() {
  setWindowTitle(QStringLiteral("屏幕截图"));
  setAccessibleName(QStringLiteral("屏幕截图"));
  TBaseForm::Translate();
}

bool TSnapshotForm::IsOpen() { return g_openCount > 0; }

bool TSnapshotForm::CaptureScreen(QScreen* monitor, QImage& bitmap) {
  const QList<QScreen*> screens = monitor != nullptr ? QList<QScreen*>{monitor} : QGuiApplication::screens();
  if (screens.isEmpty()) return false;
  QRect bounds;
  // Monitors of 1920 x 1080 and, to its right, 1280 x 1024 give 3200 x 1080; the strip under the
  // smaller one stays black.
  for (QScreen* screen : screens) bounds |= screen->geometry();
  QImage picture(bounds.size(), QImage::Format_RGB32);
  picture.fill(Qt::black);
  QPainter g(&picture);
  for (QScreen* screen : screens) {
    const QPixmap grab = screen->grabWindow(0);
    // No picture of the screen (a Wayland session): no capture at all.
    if (grab.isNull()) return false;
    // A monitor left of the main one has a negative x; the shift brings the desktop's corner to
    // (0, 0).
    const QRect place = screen->geometry().translated(-bounds.topLeft());
    g.drawPixmap(place, grab);
  }
  g.end();
  bitmap = picture;
  return true;
}

bool TSnapshotForm::Execute(QWidget* owner, QScreen* monitor, QImage& bitmap) {
  QImage frozen;
  // Captured before the form exists, so the tool is not in its own picture.
  if (!CaptureScreen(monitor, frozen)) return false;
  QRect bounds;
  if (monitor != nullptr) {
    bounds = monitor->geometry();
  } else {
    // Must be the same union as in CaptureScreen, or the selection would be cut from the wrong
    // place.
    for (QScreen* screen : QGuiApplication::screens()) bounds |= screen->geometry();
  }
  auto* form = CreateForm<TSnapshotForm>(owner);
  form->SetPicture(frozen, bounds);
  const bool ok = form->ShowModal() == mrOk;
  if (ok) bitmap = form->Result();
  delete form;
  return ok;
}

void TSnapshotForm::SetPicture(const QImage& picture, const QRect& bounds) {
  m_picture = picture;
  setGeometry(bounds);
  update();
}

QRect TSnapshotForm::NormalizedRect(const QPoint& a, const QPoint& b) {
  const QPoint topLeft(std::min(a.x(), b.x()), std::min(a.y(), b.y()));
  const QPoint bottomRight(std::max(a.x(), b.x()), std::max(a.y(), b.y()));
  // The size is the plain difference: (10, 20) and (110, 70) give 100 x 50, and a click gives 0 x
  // 0.
  return QRect(topLeft, QSize(bottomRight.x() - topLeft.x(), bottomRight.y() - topLeft.y()));
}

QString TSnapshotForm::SizeText(const QRect& rect) {
  return QStringLiteral("%1 X %2").arg(rect.width()).arg(rect.height());
}

QRect TSnapshotForm::LabelRect(const QRect& rect, const QSize& textSize) {
  const int height = textSize.height() + 2 * kLabelPadY;
  // Above the rectangle even where that leaves the screen.
  return QRect(rect.left(), rect.top() - kLabelGap - height, textSize.width() + 2 * kLabelPadX, height);
}

void TSnapshotForm::paintEvent(QPaintEvent*) {
  QPainter g(this);
  g.drawImage(0, 0, m_picture);
  if (!m_drawn) return;
  const QRect rect = Selection();
  // An inverting pen shows on any picture.
  g.save();
  g.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  g.setPen(QPen(Qt::white, kPenWidth));
  g.setBrush(Qt::NoBrush);
  g.drawRect(rect);
  // Ends the inverting mode, so the label gets its real colours.
  g.restore();
  const QString text = SizeText(rect);
  const QFontMetrics metrics(font());
  const QRect label = LabelRect(rect, QSize(metrics.horizontalAdvance(text), metrics.height()));
  g.fillRect(label, QColor(128, 128, 128));
  g.setPen(Qt::white);
  // drawText takes the baseline, hence the ascent.
  g.drawText(label.left() + kLabelPadX, label.top() + kLabelPadY + metrics.ascent(), text);
}

void TSnapshotForm::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    m_start = m_end = event->position().toPoint();
    m_dragging = true;
  }
  event->accept();
}

void TSnapshotForm::mouseMoveEvent(QMouseEvent* event) {
  if (!m_dragging) return;
  m_end = event->position().toPoint();
  m_drawn = true;
  update();
}

void TSnapshotForm::mouseReleaseEvent(QMouseEvent* event) {
  m_dragging = false;
  if (event->button() == Qt::RightButton) {
    Finish(false);
    return;
  }
  // Another button's release ends the drag too, but leaves the tool open.
  if (event->button() != Qt::LeftButton) return;
  m_end = event->position().toPoint();
  const QRect rect = NormalizedRect(m_start, m_end);
  // A click or a line is no picture: another try.
  if (rect.width() > 1 && rect.height() > 1) {
    m_result = m_picture.copy(rect);
    Finish(true);
  }
}

void TSnapshotForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    Finish(false);
    return;
  }
  TBaseForm::keyPressEvent(event);
}

void TSnapshotForm::Finish(bool ok) {
  // A cancelled tool holds no picture.
  if (!ok) m_result = QImage();
  if (InModalLoop()) {
    SetModalResult(ok ? mrOk : mrCancel);
  } else {
    // Shown without a modal loop, the form only hides and its owner can still read Result.
    hide();
  }
}

}  // namespace quarv
