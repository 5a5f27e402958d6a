#pragma once

// TBaseDataViewFrame: one view of a conference data area (a whiteboard, a
// shared document, a vote, a screen share), bound to its whiteboard id. It
// answers which page and animation step it shows, so that the data area can
// report the active page without knowing the view's kind; the base answers
// page 0 and step 0.
//
// A view made on a widget fills it (client-aligned), is its child and stays
// hidden until the data area shows it; on any other owner it keeps its own
// bounds, has no parent and goes with the owner. Its name is its class name
// and a per-process number, unique among live views (a widget has no window
// handle to name it by before it is shown).
//
// TDataViewFrameFactory makes a view of one kind from (owner, whiteboard
// id); TDataViewFrameList is a data area's list of its views, by whiteboard
// id. The list does not own the views.
//
// GUI thread only.

#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

#include "quarv/BaseConfMainFram.h"

namespace quarv {

class TImageList;

class TBaseDataViewFrame : public TBaseConfMainFrame {
  Q_OBJECT

 public:
  TBaseDataViewFrame(QObject* owner, const QString& wBoardId);
  ~TBaseDataViewFrame() override;

  QString WBoardID() const { return m_wBoardId; }
  // The animation step shown within the current page.
  virtual int GetSubIndex() const { return 0; }
  // The id of the page shown.
  virtual int GetCurrPageID() const { return 0; }
  // A page change asked of a live presentation viewer is not confirmed yet.
  virtual bool PageChangePending() const { return false; }
  // The view is about to be shown by a page activation (a canvas applies
  // the drawing rights and refreshes its page actions there).
  virtual void BeforeShowPage() {}
  // Names the view (again, after AfterConstruction's name), then translates.
  void Translate() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QString FrameName() const;

  QString m_wBoardId;
  quint64 m_number;
};

// Makes a view of one kind on (owner, whiteboard id): the data area's way
// to make a view of any registered kind.
using TDataViewFrameFactory = std::function<TBaseDataViewFrame*(QObject* owner, const QString& wBoardId)>;

class TDataViewFrameList {
 public:
  void Add(TBaseDataViewFrame* view);
  void Remove(const TBaseDataViewFrame* view);
  void Clear() { m_items.clear(); }
  int Count() const { return static_cast<int>(m_items.size()); }
  // Null for an index out of range or a view already destroyed.
  TBaseDataViewFrame* GetItem(int index) const;
  // The first view whose id equals wBoardId exactly; -1 when none.
  int IndexOfWBoardID(const QString& wBoardId) const;
  TBaseDataViewFrame* FindByWBoardID(const QString& wBoardId) const;

 private:
  std::vector<QPointer<TBaseDataViewFrame>> m_items;
};

// What a data area hands AddDataView for one new view.
struct TDataViewFrameCreateStruct {
  TDataViewFrameFactory ViewClass;
  QString WBoardID;
  QString FileName;
  QString Caption;
  bool IsDoc = false;
  // The tab's icon (borrowed); none when null.
  const TImageList* Images = nullptr;
  int ImageIndex = -1;
  // The whiteboard's number for whiteboards.
  int Tag = 0;
};

}  // namespace quarv
