/*
 * Keeps one ordered, process-wide list of the conference video frames and answers questions about
 * it by scanning from the front, so the first match wins. The Find methods return null and the
 * IndexOf methods return -1 when nothing matches. The polling and reuse marks live on the frames
 * themselves: one method sets a mark, and a later search picks the first frame still carrying it.
 * CloseAll deletes the listed frames, so a pointer obtained here must not be kept across it.
 */
#include "quarv/ConfVideoFrameList.h"

#include "quarv/Conf.h"
#include "quarv/ConfObject.h"
#include "quarv/ConfVideoFram.h"
#include "quarv/FadexMisc.h"
#include "quarv/WindowContext.h"

namespace quarv {

TConfVideoFrameList& TConfVideoFrameList::Instance() {
  static TConfVideoFrameList list;
  return list;
}

void TConfVideoFrameList::Add(TConfVideoFrame* frame) {
  // Null and repeated frames are dropped here, which lets the loops below dereference each entry
  // unchecked and keeps CloseAll from deleting a frame twice.
  if (frame != nullptr && !m_frames.contains(frame)) m_frames.append(frame);
}

void TConfVideoFrameList::Remove(TConfVideoFrame* frame) { m_frames.removeAll(frame); }

int TConfVideoFrameList::IndexOfDeviceID(const QString& deviceId) const {
  for (int i = 0; i < m_frames.size(); ++i)
    if (m_frames[i]->DeviceID() == deviceId) return i;
  return -1;
}

TConfVideoFrame* TConfVideoFrameList::FindByDeviceID(const QString& deviceId) const {
  const int index = IndexOfDeviceID(deviceId);
  return index >= 0 ? m_frames[index] : nullptr;
}

int TConfVideoFrameList::IndexOfHandle(const QWidget* widget) const {
  // A widget nested inside a frame resolves to that frame. The equality test is needed because
  // isAncestorOf is false for the widget itself; it is also false across window boundaries.
  for (int i = 0; i < m_frames.size(); ++i)
    if (widget != nullptr && (m_frames[i] == widget || m_frames[i]->isAncestorOf(widget))) return i;
  return -1;
}

TConfVideoFrame* TConfVideoFrameList::FindByHandle(const QWidget* widget) const {
  const int index = IndexOfHandle(widget);
  return index >= 0 ? m_frames[index] : nullptr;
}

TConfVideoFrame* TConfVideoFrameList::FindByUserID(int64_t userId) const {
  for (TConfVideoFrame* frame : m_frames)
    if (frame->UserID() == userId) return frame;
  return nullptr;
}

TConfVideoFrame* TConfVideoFrameList::FindChairVideo() const {
  const TConf* conf = WindowCtx().Conf().CurrentConf();
  if (conf == nullptr) return nullptr;
  // A floating frame of the chair is passed over, so null can also mean that the chair is shown
  // only in a floating frame.
  for (TConfVideoFrame* frame : m_frames)
    if (!frame->Floating() && frame->UserID() == conf->ChairUserID) return frame;
  return nullptr;
}

TConfVideoFrame* TConfVideoFrameList::FirstNotFloating() const {
  for (TConfVideoFrame* frame : m_frames)
    if (!frame->Floating()) return frame;
  return nullptr;
}

TConfVideoFrame* TConfVideoFrameList::FindMarkedPolling() const {
  for (TConfVideoFrame* frame : m_frames)
    if (frame->Polling() && frame->PollingMark) return frame;
  return nullptr;
}

TConfVideoFrame* TConfVideoFrameList::FindReusable() const {
  for (TConfVideoFrame* frame : m_frames)
    if (frame->ReuseMark) return frame;
  return nullptr;
}

void TConfVideoFrameList::MarkPollingVideos() {
  for (TConfVideoFrame* frame : m_frames)
    if (frame->Polling()) frame->PollingMark = true;
}

void TConfVideoFrameList::MarkAllReusable() {
  for (TConfVideoFrame* frame : m_frames) frame->ReuseMark = true;
}

int TConfVideoFrameList::CountPolling() const {
  int count = 0;
  for (const TConfVideoFrame* frame : m_frames) count += frame->Polling() ? 1 : 0;
  return count;
}

int TConfVideoFrameList::CountSyncToMobile() const {
  int count = 0;
  for (const TConfVideoFrame* frame : m_frames) count += frame->VideoSyncToMobile() ? 1 : 0;
  return count;
}

void TConfVideoFrameList::BuildSyncVideoList(TFadexSyncVideoList& list, TSyncVideoListKind kind) const {
  list.Clear();
  for (TConfVideoFrame* frame : m_frames) {
    // Each kind checks only its own flag; a kind other than these two filters nothing out.
    if ((kind == svlToPC && !frame->VideoSyncToPC()) || (kind == svlToMobile && !frame->VideoSyncToMobile()))
      continue;
    auto item = New<TFadexSyncVideo>();
    item->DstUserID = frame->UserID();
    item->DstDeviceID = frame->DeviceID();
    item->Pos = frame->GetSyncPosition().SaveToXmlText(true);
    list.Add(std::move(item));
  }
}

void TConfVideoFrameList::GetDeviceIDs(QStringList& ids) const {
  ids.clear();
  for (const TConfVideoFrame* frame : m_frames) ids << frame->DeviceID();
}

void TConfVideoFrameList::CloseAll() {
  TConfObject& conf = WindowCtx().Conf();
  conf.LockVideoFrameList();
  // Unlocked however the closing ends.
  struct TUnlock {
    TConfObject& conf;
    ~TUnlock() { conf.UnlockVideoFrameList(); }
  } unlock{conf};
  while (!m_frames.isEmpty()) {
    // The frame leaves the list before it is hidden and deleted, so a lookup made meanwhile cannot
    // return it. Testing isEmpty on each pass also tolerates the list shrinking during a deletion.
    TConfVideoFrame* frame = m_frames.takeLast();
    frame->hide();
    delete frame;
  }
}

}  // namespace quarv
