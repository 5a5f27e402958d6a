#pragma once

// The base of every tab frame of the IM main window and of its search
// results. The window hosts one frame per tab on its frames panel and asks
// each what the base answers here; a frame class of the list areas
// overrides what it knows. A tab whose frame is not registered yet hosts a
// plain TBaseIMMainFrame: empty, no reminder, nothing to locate.
//
// GUI thread only.

#include <QString>

#include "quarv/BaseFram.h"

class QKeyEvent;
class QMenu;

namespace quarv {

class TDrawObject;

class TBaseIMMainFrame : public TBaseFrame {
  Q_OBJECT

 public:
  // The owner (the frames panel) becomes the parent.
  explicit TBaseIMMainFrame(QWidget* owner = nullptr);
  ~TBaseIMMainFrame() override;

  // Whether an object of the frame has a pending reminder (the tab's mark).
  virtual bool HasPendingReminder() const { return false; }
  // Selects and shows the object; false when the frame does not hold it.
  virtual bool LocateObject(TDrawObject* object) {
    (void)object;
    return false;
  }
  // The frame's view menu (the tab's arrow); null when it has none.
  virtual QMenu* ViewPopupMenu() { return nullptr; }
  // Repaints the frame's list after the list changed behind it.
  virtual void RefreshList() {}
  // Search results only: the filter text, applied at once.
  virtual void SetFilterText(const QString& text) { m_filterText = text; }
  QString FilterText() const { return m_filterText; }
  // Search results only: a key pressed in the search box (arrows move
  // through the results, Enter opens one); true when the frame used it.
  virtual bool SearchKeyPress(QKeyEvent* event) {
    (void)event;
    return false;
  }

 Q_SIGNALS:
  // Search results only: the user chose a found object (inOrganisation: it
  // was found in the organisation tree).
  void QueryLocation(TDrawObject* object, bool inOrganisation);

 private:
  QString m_filterText;
};

}  // namespace quarv
