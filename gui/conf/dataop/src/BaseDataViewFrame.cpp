/*
 * Keeps a data view tied to its owner and names it uniquely, and lets views be looked up by board
 * id. A widget owner becomes the parent, and its resizes reach the view through an event filter;
 * any other owner is only watched for destruction. The list holds guarded pointers and deletes no
 * view.
 */
#include "quarv/BaseDataViewFrame.h"

#include <QEvent>
#include <algorithm>
#include <atomic>

namespace quarv {

namespace {

quint64 NextDataViewNumber() {
  // GUI thread only, but a counter that never repeats costs nothing more.
  static std::atomic<quint64> next{0};
  return ++next;
}

}  // namespace

TBaseDataViewFrame::TBaseDataViewFrame(QObject* owner, const QString& wBoardId)
    : TBaseConfMainFrame(qobject_cast<QWidget*>(owner)),
      m_wBoardId(wBoardId),
      m_number(NextDataViewNumber()) {
  // During construction metaObject() is still this class's, so a subclass's own name can appear
  // only once Translate() runs.
  setObjectName(FrameName());
  if (auto* panel = qobject_cast<QWidget*>(owner)) {
    setGeometry(panel->rect());
    setVisible(false);
    panel->installEventFilter(this);
  } else if (owner != nullptr) {
    // Not a widget, so not the parent: the view still goes with its owner.
    connect(owner, &QObject::destroyed, this, [this] { delete this; });
  }
}

TBaseDataViewFrame::~TBaseDataViewFrame() = default;

void TBaseDataViewFrame::Translate() {
  setObjectName(FrameName());
  TBaseConfMainFrame::Translate();
}

QString TBaseDataViewFrame::FrameName() const {
  // Drops the namespace: "quarv::TBaseDataViewFrame" with number 3 gives "TBaseDataViewFrame3".
  return QString::fromLatin1(metaObject()->className()).section(QLatin1Char(':'), -1) +
         QString::number(m_number);
}

bool TBaseDataViewFrame::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && watched == parent()) setGeometry(parentWidget()->rect());
  return TBaseConfMainFrame::eventFilter(watched, event);
}

// ---- TDataViewFrameList ----

void TDataViewFrameList::Add(TBaseDataViewFrame* view) {
  if (view != nullptr) m_items.emplace_back(view);
}

void TDataViewFrameList::Remove(const TBaseDataViewFrame* view) {
  // A destroyed view's entry stays as null, so later indexes don't shift; Remove(nullptr) clears
  // such entries.
  m_items.erase(std::remove_if(m_items.begin(), m_items.end(),
                               [view](const QPointer<TBaseDataViewFrame>& item) { return item == view; }),
                m_items.end());
}

TBaseDataViewFrame* TDataViewFrameList::GetItem(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return m_items[static_cast<size_t>(index)].data();
}

int TDataViewFrameList::IndexOfWBoardID(const QString& wBoardId) const {
  for (int i = 0; i < Count(); ++i) {
    const TBaseDataViewFrame* view = m_items[static_cast<size_t>(i)].data();
    // Case-sensitive; with duplicate ids the first live view wins.
    if (view != nullptr && view->WBoardID() == wBoardId) return i;
  }
  return -1;
}

TBaseDataViewFrame* TDataViewFrameList::FindByWBoardID(const QString& wBoardId) const {
  // An unknown id gives -1, which GetItem turns into null.
  return GetItem(IndexOfWBoardID(wBoardId));
}

}  // namespace quarv
