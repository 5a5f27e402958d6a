#pragma once

// The fixture of the canvas and editor tests: an offscreen canvas of
// 416 x 316 on an 800 x 600 blank page, a recall answered by the test, my
// user id in the services object, a recording receiver of the two
// generated-data signals that notes each call's thread, and mouse, wheel and
// key input sent to the canvas as the window system would.

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <mutex>
#include <thread>

#include "GuiWindowCheck.h"
#include "MetaSamples.h"
#include "quarv/GuiServices.h"
#include "quarv/MetaPayload.h"
#include "quarv/SkinObject.h"
#include "quarv/WBCanvas.h"
#include "quarv/WBDataRecall.h"
#include "quarv/WBRichEditor.h"

namespace quarv::wbtest {

constexpr int64_t kMe = 4242;

struct TGenerated {
  bool removal = false;
  int pageId = 0;
  QString dataId;
  QByteArray payload;
  TMetaOpType op = otAdd;
  bool needReturn = false;
  QStringList dataIds;
  std::thread::id thread;
};

// Notes every generated item, on whichever thread it comes.
class TGeneratedRecorder {
 public:
  void Connect(TWBCanvas& canvas) {
    QObject::connect(
        &canvas, &TWBCanvas::OnGenerateData, &canvas,
        [this](int pageId, const QString& dataId, const QByteArray& payload, TMetaOpType op,
               bool needReturn) {
          TGenerated item;
          item.pageId = pageId;
          item.dataId = dataId;
          item.payload = payload;
          item.op = op;
          item.needReturn = needReturn;
          Note(std::move(item));
        },
        Qt::DirectConnection);
    QObject::connect(
        &canvas, &TWBCanvas::OnGenerateRemove, &canvas,
        [this](int pageId, const QStringList& ids) {
          TGenerated item;
          item.removal = true;
          item.pageId = pageId;
          item.dataIds = ids;
          Note(std::move(item));
        },
        Qt::DirectConnection);
  }
  std::vector<TGenerated> Items() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_items;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_items.clear();
  }
  // Runs before each item is noted, on the worker thread.
  std::function<void()> BeforeNote;

 private:
  void Note(TGenerated item) {
    if (BeforeNote) BeforeNote();
    item.thread = std::this_thread::get_id();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_items.push_back(std::move(item));
  }
  mutable std::mutex m_mutex;
  std::vector<TGenerated> m_items;
};

class WBCanvasTest : public WhiteboardTest {
 protected:
  static constexpr int kPageId = 1;

  void SetUp() override {
    (*m_services).MyUserId = [] { return kMe; };
    m_canvas = MakeCanvas();
    m_recorder.Connect(*m_canvas);
    m_canvas->AddPage(kPageId);
  }
  void TearDown() override { m_canvas.reset(); }

  std::unique_ptr<TWBCanvas> MakeCanvas(QSize size = QSize(416, 316)) {
    auto canvas = std::make_unique<TWBCanvas>(nullptr, 800, 600);
    canvas->resize(size);
    canvas->SetOnQueryWBDataRecall(&m_owner, [this](TWBCanvas*, TWBDataRecall*& recall) {
      recall = m_withRecall ? &m_recall : nullptr;
    });
    return canvas;
  }

  // Everything generated so far, once the worker handed it over.
  std::vector<TGenerated> Generated() {
    m_canvas->WaitStrokeWorker();
    return m_recorder.Items();
  }

  static void Mouse(QWidget& target, QEvent::Type type, QPoint at, Qt::MouseButton button,
                    Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), target.mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&target, &event);
  }
  void Press(QPoint at) { Mouse(*m_canvas, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton); }
  void Drag(QPoint at) { Mouse(*m_canvas, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton); }
  void Hover(QPoint at) { Mouse(*m_canvas, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton); }
  void Release(QPoint at) { Mouse(*m_canvas, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton); }
  void Wheel(QPoint angle, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QPointF at(100, 100);
    QWheelEvent event(at, m_canvas->mapToGlobal(at), QPoint(), angle, Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_canvas.get(), &event);
  }
  // A drag from the press point through count moves (one page pixel
  // right each, a little wave down) and the release; at zoom 1 with the
  // page at the control's top-left.
  void DrawStroke(QPoint from, int moves) {
    Press(from);
    for (int i = 1; i <= moves; ++i) Drag(from + QPoint(i, (i % 5)));
    Release(from + QPoint(moves, moves % 5));
  }

  // A shared document's page: paper with lines of text and a chart.
  static QString DocumentPage(const QTemporaryDir& dir) {
    QImage page(800, 600, QImage::Format_RGB32);
    page.fill(QColor(0xFB, 0xFA, 0xF6));
    QPainter g(&page);
    g.setRenderHint(QPainter::Antialiasing);
    QFont title(kTestFont, 22, QFont::Bold);
    g.setFont(title);
    g.setPen(QColor(0x1F, 0x3A, 0x5F));
    g.drawText(QRect(60, 30, 680, 40), Qt::AlignLeft, QStringLiteral("Quarterly review"));
    g.setPen(QPen(QColor(0xB0, 0xB8, 0xC4), 6, Qt::SolidLine, Qt::RoundCap));
    for (int y = 100; y < 330; y += 22) g.drawLine(60, y, y % 3 == 0 ? 560 : 740, y);
    const int bars[] = {120, 180, 90, 210, 160};
    for (int i = 0; i < 5; ++i)
      g.fillRect(QRect(440 + i * 56, 560 - bars[i], 36, bars[i]), QColor(0x5B, 0x8D, 0xEF));
    g.end();
    const QString file = dir.filePath(QStringLiteral("page.jpg"));
    EXPECT_TRUE(page.save(file, "JPEG", 90));
    return file;
  }
  // The screenshot canvas instead of the fixture's.
  void UseCanvas(QSize size) {
    m_canvas = MakeCanvas(size);
    m_recorder.Connect(*m_canvas);
    m_canvas->setWindowTitle(QStringLiteral("Whiteboard"));
    m_canvas->AddPage(kPageId);
  }
  static QList<QString> ShippedSkins() { return {TSkinObject::DefaultSkinName(), QStringLiteral("Dark")}; }

  TWBPage& Page() const { return *m_canvas->CurrPage(); }
  void Receive(int pageId, const TBaseMeta& meta, int operation) {
    m_canvas->ApplyData(pageId, TMetaPayload::Write(meta), operation);
  }

  TGuiServicesScope m_services;
  QObject m_owner;
  TWBDataRecall m_recall;
  bool m_withRecall = true;
  TGeneratedRecorder m_recorder;
  std::unique_ptr<TWBCanvas> m_canvas;
};

}  // namespace quarv::wbtest
