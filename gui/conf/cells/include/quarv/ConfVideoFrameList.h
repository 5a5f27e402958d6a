#pragma once

// TConfVideoFrameList: the registry of every video cell of the conference
// window, wherever it is parented (the video list, the huge area, a
// floating window). A cell enters it when it is built and leaves it when it
// goes; the registry owns none. The other frames find cells through it by
// device, user or widget; lookups run in registry order, first match wins.
//
// GUI thread only.

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

class QWidget;

namespace quarv {

class TConfVideoFrame;
class TFadexSyncVideoList;

// Which cells a synchronised-video list holds.
enum TSyncVideoListKind : int {
  svlToPC = 0,
  svlToMobile = 1,
  svlEvery = 2,
};

class TConfVideoFrameList {
 public:
  // The one registry of the process.
  static TConfVideoFrameList& Instance();

  void Add(TConfVideoFrame* frame);
  void Remove(TConfVideoFrame* frame);
  int GetCount() const { return static_cast<int>(m_frames.size()); }
  TConfVideoFrame* GetItem(int index) const { return m_frames.at(index); }

  // Exact, case-sensitive device ids; -1 or null when none.
  int IndexOfDeviceID(const QString& deviceId) const;
  TConfVideoFrame* FindByDeviceID(const QString& deviceId) const;
  // The cell that is the widget or holds it.
  int IndexOfHandle(const QWidget* widget) const;
  TConfVideoFrame* FindByHandle(const QWidget* widget) const;
  TConfVideoFrame* FindByUserID(int64_t userId) const;
  // The first docked cell of the conference's chair.
  TConfVideoFrame* FindChairVideo() const;
  TConfVideoFrame* FirstNotFloating() const;
  TConfVideoFrame* FindMarkedPolling() const;
  TConfVideoFrame* FindReusable() const;
  void MarkPollingVideos();
  void MarkAllReusable();
  int CountPolling() const;
  int CountSyncToMobile() const;
  // Clears the list and adds one item per cell of the kind, in registry
  // order: member, device and position (XML with its declaration).
  void BuildSyncVideoList(TFadexSyncVideoList& list, TSyncVideoListKind kind) const;
  // Every cell's device id in registry order.
  void GetDeviceIDs(QStringList& ids) const;
  // Every cell closed, the last first, while the conference's video-frame
  // list is locked.
  void CloseAll();

 private:
  TConfVideoFrameList() = default;

  QList<TConfVideoFrame*> m_frames;
};

// The registry (TConfVideoFrameList::Instance()).
inline TConfVideoFrameList& ConfVideoFrames() { return TConfVideoFrameList::Instance(); }

}  // namespace quarv
