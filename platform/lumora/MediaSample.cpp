/*
 * Holds one block of media data with its times, flags and media type behind a reference-counted
 * COM interface, and supplies the helpers that copy and free AM_MEDIA_TYPE records. Setters store
 * a value and, for optional values, raise a bit in m_flags; the getters test that bit before they
 * hand the value out. The sample owns its buffer and its private copy of the media type, both from
 * malloc, and gives them up in the destructor, which the last Release triggers.
 */
#include "lumora/MediaSample.h"

#include <cstdlib>
#include <cstring>

LumoMediaSample::LumoMediaSample(std::int32_t bufferSize) {
  if (bufferSize > 0) {
    m_buffer = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(bufferSize)));
    // The size is set only after malloc succeeded, so it never promises bytes that are not there.
    if (m_buffer) m_bufferSize = bufferSize;
  }
}

LumoMediaSample::~LumoMediaSample() {
  DeleteMediaType(m_mediaType);
  std::free(m_buffer);
}

// Takes ownership of block, which must come from malloc because the next SetBuffer or the
// destructor frees it. The whole length counts as valid data until SetActualDataLength narrows it.
void LumoMediaSample::SetBuffer(void* block, std::int32_t length) {
  std::free(m_buffer);
  m_buffer = static_cast<std::uint8_t*>(block);
  m_bufferSize = block ? length : 0;
  m_actualLength = m_bufferSize;
}

HRESULT LumoMediaSample::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (iid == IID_IMediaSampleEx || iid == IID_IMediaSample || iid == IID_IUnknown) {
    AddRef();
    *object = this;
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

std::uint32_t LumoMediaSample::AddRef() { return ++m_references; }

std::uint32_t LumoMediaSample::Release() {
  const std::uint32_t left = --m_references;
  if (left == 0) {
    // Frees the type and nulls m_mediaType, so the destructor's own DeleteMediaType then gets
    // null.
    SetMediaType(nullptr);
    m_flags = 0;
    m_typeFlags = 0;
    m_streamId = 0;
    delete this;
  }
  // The count comes from the local copy, since the object may be gone by now.
  return left;
}

HRESULT LumoMediaSample::GetPointer(std::uint8_t** buffer) {
  if (!buffer) return E_POINTER;
  *buffer = m_buffer;
  return S_OK;
}

std::int32_t LumoMediaSample::GetSize() { return m_bufferSize; }

HRESULT LumoMediaSample::GetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) {
  if (!start || !stop) return E_POINTER;
  if (m_flags & kStopValid) {
    *start = m_start;
    *stop = m_stop;
    return S_OK;
  }
  // With only a start known, the stop is made up as one unit later: start 500 gives 500 and 501,
  // and the return code tells the caller so.
  if (m_flags & kStartValid) {
    *start = m_start;
    *stop = m_start + 1;
    return VFW_S_NO_STOP_TIME;
  }
  return VFW_E_SAMPLE_TIME_NOT_SET;
}

HRESULT LumoMediaSample::SetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) {
  // A null start clears both times, even when a stop is passed.
  if (!start) {
    SetFlag(kStartValid | kStopValid, false);
    return S_OK;
  }
  m_start = *start;
  SetFlag(kStartValid, true);
  if (stop) m_stop = *stop;
  SetFlag(kStopValid, stop != nullptr);
  return S_OK;
}

HRESULT LumoMediaSample::IsSyncPoint() { return (m_flags & kSyncPoint) ? S_OK : S_FALSE; }

HRESULT LumoMediaSample::SetSyncPoint(bool sync) {
  SetFlag(kSyncPoint, sync);
  return S_OK;
}

HRESULT LumoMediaSample::IsPreroll() { return (m_flags & kPreroll) ? S_OK : S_FALSE; }

HRESULT LumoMediaSample::SetPreroll(bool preroll) {
  SetFlag(kPreroll, preroll);
  return S_OK;
}

std::int32_t LumoMediaSample::GetActualDataLength() { return m_actualLength; }

HRESULT LumoMediaSample::SetActualDataLength(std::int32_t length) {
  // Accepts 0 up to the buffer's size: with 100 bytes, 100 passes, while 101 or -1 is refused and
  // the old length stays.
  if (length > m_bufferSize || length < 0) return VFW_E_BUFFER_OVERFLOW;
  m_actualLength = length;
  return S_OK;
}

// The caller gets its own deep copy and must free it with DeleteMediaType. Without a type set, the
// answer is S_FALSE and a null pointer.
HRESULT LumoMediaSample::GetMediaType(AM_MEDIA_TYPE** type) {
  if (!type) return E_POINTER;
  *type = nullptr;
  if (!(m_flags & kTypeChanged)) return S_FALSE;
  *type = CreateMediaType(m_mediaType);
  return *type ? S_OK : E_OUTOFMEMORY;
}

HRESULT LumoMediaSample::SetMediaType(AM_MEDIA_TYPE* type) {
  DeleteMediaType(m_mediaType);
  m_mediaType = nullptr;
  if (!type) {
    SetFlag(kTypeChanged, false);
    return S_OK;
  }
  m_mediaType = CreateMediaType(type);
  // If the copy failed the flag is cleared, so GetMediaType reports no type instead of copying
  // null.
  SetFlag(kTypeChanged, m_mediaType != nullptr);
  return m_mediaType ? S_OK : E_OUTOFMEMORY;
}

HRESULT LumoMediaSample::IsDiscontinuity() { return (m_flags & kDiscontinuity) ? S_OK : S_FALSE; }

HRESULT LumoMediaSample::SetDiscontinuity(bool discontinuity) {
  SetFlag(kDiscontinuity, discontinuity);
  return S_OK;
}

HRESULT LumoMediaSample::GetMediaTime(std::int64_t* start, std::int64_t* stop) {
  if (!start || !stop) return E_POINTER;
  if (!(m_flags & kMediaTimeValid)) return VFW_E_MEDIA_TIME_NOT_SET;
  *start = m_mediaStart;
  *stop = m_mediaStart + m_mediaStopOffset;
  return S_OK;
}

// Either pointer being null clears the media time. Start 1000 and stop 4000 store the offset 3000,
// from which GetMediaTime rebuilds 4000; a distance beyond the signed 32-bit range comes back as a
// different stop.
HRESULT LumoMediaSample::SetMediaTime(std::int64_t* start, std::int64_t* stop) {
  if (!start || !stop) {
    SetFlag(kMediaTimeValid, false);
    return S_OK;
  }
  m_mediaStart = *start;
  // The offset is kept in 32 bits: wrapping arithmetic, as the field holds.
  m_mediaStopOffset =
      static_cast<std::int32_t>(static_cast<std::uint64_t>(*stop) - static_cast<std::uint64_t>(*start));
  SetFlag(kMediaTimeValid, true);
  return S_OK;
}

HRESULT LumoMediaSample::Reserved() { return E_NOTIMPL; }

HRESULT LumoMediaSample::SetFrameType(int typ) {
  m_flags |= typ == 0 ? kSyncPoint : typ == 1 ? kFrameType1 : kFrameType2;
  return S_OK;
}

int LumoMediaSample::GetFrameType() {
  // Type 0 shares its bit with SetSyncPoint, so a sample marked there reads as 0 too. With neither
  // bit set the answer is 2.
  if (m_flags & kSyncPoint) return 0;
  if (m_flags & kFrameType1) return 1;
  return 2;
}

HRESULT LumoMediaSample::IsDr() { return (m_flags & kDr) ? S_OK : S_FALSE; }

HRESULT LumoMediaSample::SetDr(bool dr) {
  SetFlag(kDr, dr);
  return S_OK;
}

HRESULT LumoMediaSample::SetPs(std::uint16_t ps) {
  m_ps = ps;
  return S_OK;
}
std::uint16_t LumoMediaSample::GetPs() { return m_ps; }

HRESULT LumoMediaSample::SetPn(std::uint16_t pn) {
  m_pn = pn;
  return S_OK;
}
std::uint16_t LumoMediaSample::GetPn() { return m_pn; }

HRESULT LumoMediaSample::SetGop(std::uint16_t gop) {
  m_gop = gop;
  return S_OK;
}
std::uint16_t LumoMediaSample::GetGop() { return m_gop; }

std::int32_t LumoMediaSample::GetSiz() { return m_siz; }
std::int32_t LumoMediaSample::GetFir() { return m_fir; }

HRESULT LumoMediaSample::SetSiz(std::int32_t siz) {
  m_siz = siz;
  return S_OK;
}

HRESULT LumoMediaSample::SetFir(std::int32_t fir) {
  m_fir = fir;
  return S_OK;
}

// Overwrites target without freeing what it held, so the caller must release that first.
HRESULT CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE* source) {
  if (!target || !source) return E_POINTER;
  *target = *source;
  if (source->cbFormat != 0 && source->pbFormat) {
    target->pbFormat = static_cast<std::uint8_t*>(std::malloc(source->cbFormat));
    if (!target->pbFormat) {
      target->cbFormat = 0;
      // The struct copy brought over the source's pointer, but no reference was taken yet; nulling
      // it keeps a later FreeMediaType from releasing one that target does not own.
      target->pUnk = nullptr;
      return E_OUTOFMEMORY;
    }
    std::memcpy(target->pbFormat, source->pbFormat, source->cbFormat);
  } else {
    target->pbFormat = nullptr;
    target->cbFormat = 0;
  }
  if (target->pUnk) target->pUnk->AddRef();
  return S_OK;
}

// Frees what the record points to, not the record itself. The nulled fields make a second call
// harmless.
void FreeMediaType(AM_MEDIA_TYPE& type) {
  std::free(type.pbFormat);
  type.pbFormat = nullptr;
  type.cbFormat = 0;
  if (type.pUnk) {
    type.pUnk->Release();
    type.pUnk = nullptr;
  }
}

AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* source) {
  if (!source) return nullptr;
  auto* copy = static_cast<AM_MEDIA_TYPE*>(std::malloc(sizeof(AM_MEDIA_TYPE)));
  if (!copy) return nullptr;
  if (CopyMediaType(copy, source) != S_OK) {
    // Freeing the bare record is enough, because a failed CopyMediaType leaves nothing owned in
    // it.
    std::free(copy);
    return nullptr;
  }
  return copy;
}

// For records from CreateMediaType, as the record itself goes to free. Null is accepted, which the
// sample relies on when it has no type.
void DeleteMediaType(AM_MEDIA_TYPE* type) {
  if (!type) return;
  FreeMediaType(*type);
  std::free(type);
}
