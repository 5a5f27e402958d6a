/*
 * Carries calls to the audio term, either queued or direct. Queue packs a call with one of the Do
 * steps, and the step later runs on worker kTermCalls, where it reads m_term and, if it needs the
 * device, m_opened; what decides is the state when the step runs, not when the call was made.
 * Until CreateTerm has stored a term, nothing is passed on. The term pointer and the flags are
 * atomic so that direct calls on other threads can read them without waiting for the worker.
 */
#include "AudioTermProxy.h"

#include "base/Assert.h"
#include "base/Functor.h"
#include "palvo/Log.h"

namespace sonvex {

CAudioTermProxy::CAudioTermProxy(CAudioWorkerPool& pool, TermLibrary library)
    : m_pool(pool), m_library(library) {}

CAudioTermProxy::~CAudioTermProxy() {
  // Taking the pointer out first makes later loads see null, but a direct call that has already
  // loaded it is not waited for, so callers must have stopped by now.
  IAudioTerm* term = m_term.exchange(nullptr);
  if (!term) return;
  // The open count is not consulted: a device that still has users is closed as well.
  if (m_opened) term->CloseDevice();
  m_library.release(&term);
  m_openCount = 0;
  m_sendCount = 0;
  m_opened = false;
}

// Params are the step's own types and Values those of the call, deduced apart because they differ:
// OpenDevice passes const references where DoOpenDevice takes strings by value. The functor holds
// this as a plain pointer, so the proxy must outlive its queued steps. True means posted, not
// carried out.
template <typename... Params, typename... Values>
bool CAudioTermProxy::Queue(void (CAudioTermProxy::*step)(Params...), Values&&... values) {
  m_pool.Post(Fundara::callback::MakeFunctor(this, step, std::forward<Values>(values)...), kTermCalls, true);
  return true;
}

void CAudioTermProxy::CheckOnTermWorker() const { FUNDARA_ASSERT_ON_WORKER(m_pool, kTermCalls); }

bool CAudioTermProxy::OpenDevice(const std::u16string& micName, const std::u16string& speakerName) {
  return Queue(&CAudioTermProxy::DoOpenDevice, micName, speakerName);
}
bool CAudioTermProxy::CloseDevice() { return Queue(&CAudioTermProxy::DoCloseDevice); }
bool CAudioTermProxy::StartSend() { return Queue(&CAudioTermProxy::DoStartSend); }
bool CAudioTermProxy::StopSend() { return Queue(&CAudioTermProxy::DoStopSend); }
bool CAudioTermProxy::AddSpeaker(std::int64_t userId) {
  return Queue(&CAudioTermProxy::DoAddSpeaker, userId);
}
bool CAudioTermProxy::RemoveSpeaker(std::int64_t userId) {
  return Queue(&CAudioTermProxy::DoRemoveSpeaker, userId);
}
bool CAudioTermProxy::SetUserVolume(std::int64_t userId, int volume) {
  return Queue(&CAudioTermProxy::DoSetUserVolume, userId, volume);
}
// Whether a device test runs is read when the call is made, not when its step
// runs: a test stopped right after still gets the volumes set during it.
bool CAudioTermProxy::SetSpeakerVolume(int volume) {
  return Queue(&CAudioTermProxy::DoSetSpeakerVolume, volume, m_testing.load());
}
bool CAudioTermProxy::MuteSpeaker(bool mute) { return Queue(&CAudioTermProxy::DoMuteSpeaker, mute); }
bool CAudioTermProxy::SetMicVolume(int volume) {
  return Queue(&CAudioTermProxy::DoSetMicVolume, volume, m_testing.load());
}
bool CAudioTermProxy::MuteMic(bool mute) { return Queue(&CAudioTermProxy::DoMuteMic, mute); }
bool CAudioTermProxy::StartTest(int micIndex, int speakerIndex) {
  // Set before the post, so a volume call made after StartTest returns carries testing = true and
  // lands behind DoStartTest in the queue.
  m_testing = true;
  return Queue(&CAudioTermProxy::DoStartTest, micIndex, speakerIndex);
}
bool CAudioTermProxy::StopTest(int micIndex, int speakerIndex) {
  m_testing = false;
  return Queue(&CAudioTermProxy::DoStopTest, micIndex, speakerIndex);
}
bool CAudioTermProxy::EnableSampleMix(bool enable) {
  return Queue(&CAudioTermProxy::DoEnableSampleMix, enable);
}
bool CAudioTermProxy::EnableSampleMic(bool enable) {
  return Queue(&CAudioTermProxy::DoEnableSampleMic, enable);
}
bool CAudioTermProxy::GetSpeakerMaxVolume(std::int64_t userId, std::int64_t groupId) {
  return Queue(&CAudioTermProxy::DoGetSpeakerMaxVolume, userId, groupId);
}
bool CAudioTermProxy::GetMicMaxVolume() { return Queue(&CAudioTermProxy::DoGetMicMaxVolume); }

// The mutex spans test and creation, so two callers cannot both see null and make two terms. With
// a term present the agent argument is ignored; after a failure m_term stays null and a later call
// can try again.
bool CAudioTermProxy::CreateTerm(IAudioTermNetAgent* agent) {
  std::lock_guard<std::mutex> lock(m_createMutex);
  if (m_term) return true;
  IAudioTerm* term = m_library.create(agent, kAudioTermVersion, 0);
  if (!term) {
    PALVO_LOG_ERROR("CAudioTermProxy: the audio term cannot be created");
    return false;
  }
  m_term = term;
  return true;
}

int CAudioTermProxy::GetDeviceCount(bool input) {
  // One load into a local, so the null test and the call use the same pointer.
  IAudioTerm* term = m_term;
  return term ? term->GetDeviceCount(input) : 0;
}

const char16_t* CAudioTermProxy::GetDeviceName(int index, bool input) {
  IAudioTerm* term = m_term;
  return term ? term->GetDeviceName(index, input) : nullptr;
}

// Takes no lock, so a packet thread does not wait while DoOpenDevice holds m_mutex through the
// term's open. Packets that fail the test are dropped, not kept.
void CAudioTermProxy::ReceivePacket(const void* block, int bytes, std::int64_t userId) {
  IAudioTerm* term = m_term;
  if (term && m_opened && m_playoutOn) term->ReceivePacket(block, bytes, userId);
}

void CAudioTermProxy::EnableVad(bool enable) {
  if (IAudioTerm* term = m_term) term->EnableVad(enable);
}
void CAudioTermProxy::SetAgc(bool on, int mode) {
  if (IAudioTerm* term = m_term) term->SetAgc(on, mode);
}
void CAudioTermProxy::SetAec(bool on, int mode) {
  if (IAudioTerm* term = m_term) term->SetAec(on, mode);
}
void CAudioTermProxy::SetNs(bool on, int mode) {
  if (IAudioTerm* term = m_term) term->SetNs(on, mode);
}
// Without a term *on is left untouched, so the caller must set it beforehand, as CSonvex::GetAPM
// does.
void CAudioTermProxy::GetAgc(bool* on) {
  if (IAudioTerm* term = m_term) term->GetAgc(on);
}
void CAudioTermProxy::GetAec(bool* on) {
  if (IAudioTerm* term = m_term) term->GetAec(on);
}
void CAudioTermProxy::GetNs(bool* on) {
  if (IAudioTerm* term = m_term) term->GetNs(on);
}

// May wait for a device open or close in progress, because those steps hold m_mutex during the
// term call.
int CAudioTermProxy::OpenCount() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_openCount;
}

int CAudioTermProxy::SendCount() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_sendCount;
}

void CAudioTermProxy::DoOpenDevice(std::u16string micName, std::u16string speakerName) {
  CheckOnTermWorker();
  std::lock_guard<std::mutex> lock(m_mutex);
  IAudioTerm* term = m_term;
  if (!term) return;
  // Counted before the outcome is known, so even a failed open needs its matching close. The next
  // test looks at m_opened and not at the count, so an open that follows a failed one goes to the
  // term again.
  ++m_openCount;
  if (m_opened) return;  // shared: the names of the first open stand
  // The term answers nonzero for success. An empty name then marks that side as absent, and an
  // empty speaker name also keeps received packets out.
  if (term->OpenDevice(micName.c_str(), speakerName.c_str()) != 0) {
    m_opened = true;
    m_inputPresent = !micName.empty();
    m_playoutOn = !speakerName.empty();
  } else {
    // Not reported (the term logs it); the next open after the count has
    // fallen back to 0 tries again.
    m_opened = false;
    m_inputPresent = false;
    m_playoutOn = false;
  }
}

// With two users the first close only lowers the count from 2 to 1; the second reaches 0 and
// closes the device. After a failed open the count still falls, but the term is not called.
void CAudioTermProxy::DoCloseDevice() {
  CheckOnTermWorker();
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_openCount <= 0) return;
  --m_openCount;
  if (m_openCount > 0 || !m_opened) return;
  // The flag falls before the term closes, so packets tested from here on are already dropped.
  m_opened = false;
  if (IAudioTerm* term = m_term) term->CloseDevice();
}

// A start without an open device is dropped and not counted. Each counted start reaches the term,
// but only the stop that brings the count to 0 does: after two starts and one stop the count is 1
// and sending goes on.
void CAudioTermProxy::DoStartSend() {
  CheckOnTermWorker();
  std::lock_guard<std::mutex> lock(m_mutex);
  IAudioTerm* term = m_term;
  if (!term || !m_opened) return;
  ++m_sendCount;
  term->StartSend();
}

void CAudioTermProxy::DoStopSend() {
  CheckOnTermWorker();
  std::lock_guard<std::mutex> lock(m_mutex);
  IAudioTerm* term = m_term;
  if (!term || !m_opened || m_sendCount <= 0) return;
  if (--m_sendCount == 0) term->StopSend();
}

// Speakers added while the device is closed are lost here, which is why CSonvex::OpenDevice adds
// them all again behind its open. No lock is needed: the steps that change m_opened run on this
// same worker, so it cannot change midway.
void CAudioTermProxy::DoAddSpeaker(std::int64_t userId) {
  CheckOnTermWorker();
  IAudioTerm* term = m_term;
  if (term && m_opened) term->AddSpeaker(userId);
}

void CAudioTermProxy::DoRemoveSpeaker(std::int64_t userId) {
  CheckOnTermWorker();
  IAudioTerm* term = m_term;
  if (term && m_opened) term->RemoveSpeaker(userId);
}

void CAudioTermProxy::DoSetUserVolume(std::int64_t userId, int volume) {
  CheckOnTermWorker();
  IAudioTerm* term = m_term;
  if (term && m_opened) term->SetUserVolume(userId, volume);
}

// The testing value was captured by the caller and lets a volume through although no device is
// open.
void CAudioTermProxy::DoSetSpeakerVolume(int volume, bool testing) {
  CheckOnTermWorker();
  IAudioTerm* term = m_term;
  if (term && (m_opened || testing)) term->SetSpeakerVolume(volume);
}

// A mute without an open device is dropped, and m_speakerMuted then keeps its former value.
void CAudioTermProxy::DoMuteSpeaker(bool mute) {
  CheckOnTermWorker();
  IAudioTerm* term = m_term;
  if (!term || !m_opened) return;
  m_speakerMuted = mute;
  term->MuteSpeaker(mute);
}

void CAudioTermProxy::DoSetMicVolume(int volume, bool testing) {
  CheckOnTermWorker();
  IAudioTerm* term = m_term;
  if (term && (m_opened || testing)) term->SetMicVolume(volume);
}

void CAudioTermProxy::DoMuteMic(bool mute) {
  CheckOnTermWorker();
  IAudioTerm* term = m_term;
  if (!term || !m_opened) return;
  m_micMuted = mute;
  term->MuteMic(mute);
}

// Needs a term but no open device, unlike the speaker and mute steps.
void CAudioTermProxy::DoStartTest(int micIndex, int speakerIndex) {
  CheckOnTermWorker();
  if (IAudioTerm* term = m_term) term->StartTest(micIndex, speakerIndex);
}

void CAudioTermProxy::DoStopTest(int micIndex, int speakerIndex) {
  CheckOnTermWorker();
  if (IAudioTerm* term = m_term) term->StopTest(micIndex, speakerIndex);
}

void CAudioTermProxy::DoEnableSampleMix(bool enable) {
  CheckOnTermWorker();
  if (IAudioTerm* term = m_term) term->EnableSampleMix(enable);
}

void CAudioTermProxy::DoEnableSampleMic(bool enable) {
  CheckOnTermWorker();
  if (IAudioTerm* term = m_term) term->EnableSampleMic(enable);
}

void CAudioTermProxy::DoGetSpeakerMaxVolume(std::int64_t userId, std::int64_t groupId) {
  CheckOnTermWorker();
  if (IAudioTerm* term = m_term) term->GetSpeakerMaxVolume(userId, groupId);
}

void CAudioTermProxy::DoGetMicMaxVolume() {
  CheckOnTermWorker();
  if (IAudioTerm* term = m_term) term->GetMicMaxVolume();
}

}  // namespace sonvex
