#pragma once

// The media sample that the video engine and the video module exchange: one
// encoded packet of a frame on the send path (the engine's samples, handed to
// Quarv_Transport::SendPacket), one received packet on the receive path
// (any sample that implements IMediaSampleEx, handed to
// Lumo_ReceiveMediaSampleEx).
//
// IMediaSample follows the media-sample model of the desktop media
// framework: reference-counted, a data block with a used length, presentation
// and media times, sync-point, preroll and discontinuity flags, an optional
// media type, result codes instead of exceptions. IMediaSampleEx adds the
// fields of the video packet header: typ (0 key frame, 1 reference frame,
// 2 droppable frame), gop (the frame's index in its GOP), ps (the packet's
// index in its frame), pn (the frame's packet count), siz (the frame's size),
// fir (a key-frame-request counter) and the dr flag. Times are in 100-ns
// units.
//
// A sample is not thread-safe apart from its reference count; whoever holds
// it uses it from one thread at a time.

#include <atomic>
#include <cstdint>

#define LUMORA_EXPORT __attribute__((visibility("default")))

using HRESULT = std::int32_t;
using REFERENCE_TIME = std::int64_t;

struct GUID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];
  bool operator==(const GUID&) const = default;
};
using IID = GUID;
using REFIID = const IID&;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT VFW_E_BUFFER_OVERFLOW = static_cast<HRESULT>(0x8004020Du);
inline constexpr HRESULT VFW_E_SAMPLE_TIME_NOT_SET = static_cast<HRESULT>(0x80040249u);
inline constexpr HRESULT VFW_E_MEDIA_TIME_NOT_SET = static_cast<HRESULT>(0x80040251u);
inline constexpr HRESULT VFW_S_NO_STOP_TIME = static_cast<HRESULT>(0x00040270u);

inline constexpr IID IID_IUnknown = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IMediaSample = {
    0x36B73880, 0xC2C8, 0x11CF, {0x8B, 0x46, 0x00, 0x80, 0x5F, 0x6C, 0xEF, 0x60}};
// {36BF994D-7A7A-4C74-BF14-8F634F9C106E}
inline constexpr IID IID_IMediaSampleEx = {
    0x36BF994D, 0x7A7A, 0x4C74, {0xBF, 0x14, 0x8F, 0x63, 0x4F, 0x9C, 0x10, 0x6E}};

class IUnknown;

// A media type: the kind of data and its format block. The format block
// and pUnk belong to the type (see the functions below).
struct AM_MEDIA_TYPE {
  GUID majortype;
  GUID subtype;
  bool bFixedSizeSamples;
  bool bTemporalCompression;
  std::uint32_t lSampleSize;
  GUID formattype;
  IUnknown* pUnk;
  std::uint32_t cbFormat;
  std::uint8_t* pbFormat;
};

class IUnknown {
 public:
  virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
  virtual std::uint32_t AddRef() = 0;
  virtual std::uint32_t Release() = 0;

 protected:
  ~IUnknown() = default;
};

class IMediaSample : public IUnknown {
 public:
  virtual HRESULT GetPointer(std::uint8_t** buffer) = 0;
  virtual std::int32_t GetSize() = 0;
  virtual HRESULT GetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) = 0;
  // Null start: both times unset; null stop: only the start time set.
  virtual HRESULT SetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) = 0;
  virtual HRESULT IsSyncPoint() = 0;
  virtual HRESULT SetSyncPoint(bool sync) = 0;
  virtual HRESULT IsPreroll() = 0;
  virtual HRESULT SetPreroll(bool preroll) = 0;
  virtual std::int32_t GetActualDataLength() = 0;
  virtual HRESULT SetActualDataLength(std::int32_t length) = 0;
  // A copy the caller frees with DeleteMediaType, or null (S_FALSE).
  virtual HRESULT GetMediaType(AM_MEDIA_TYPE** type) = 0;
  virtual HRESULT SetMediaType(AM_MEDIA_TYPE* type) = 0;
  virtual HRESULT IsDiscontinuity() = 0;
  virtual HRESULT SetDiscontinuity(bool discontinuity) = 0;
  virtual HRESULT GetMediaTime(std::int64_t* start, std::int64_t* stop) = 0;
  // Null start: the media time unset.
  virtual HRESULT SetMediaTime(std::int64_t* start, std::int64_t* stop) = 0;

 protected:
  ~IMediaSample() = default;
};

class IMediaSampleEx : public IMediaSample {
 public:
  virtual HRESULT Reserved() = 0;
  // 0 marks a sync point, 1 a reference frame, anything else a droppable
  // frame; the marks only add up.
  virtual HRESULT SetFrameType(int typ) = 0;
  virtual int GetFrameType() = 0;
  virtual HRESULT IsDr() = 0;
  virtual HRESULT SetDr(bool dr) = 0;
  virtual HRESULT SetPs(std::uint16_t ps) = 0;
  virtual std::uint16_t GetPs() = 0;
  virtual HRESULT SetPn(std::uint16_t pn) = 0;
  virtual std::uint16_t GetPn() = 0;
  virtual HRESULT SetGop(std::uint16_t gop) = 0;
  virtual std::uint16_t GetGop() = 0;
  virtual std::int32_t GetSiz() = 0;
  virtual std::int32_t GetFir() = 0;
  virtual HRESULT SetSiz(std::int32_t siz) = 0;
  virtual HRESULT SetFir(std::int32_t fir) = 0;
  virtual ~IMediaSampleEx() = default;
};

// The engine's own sample: a block on the C heap that the sample owns. The
// video module's sample for received packets (CMediaSampleEx) is this one
// under its own name; a derived sample keeps its destructor out of reach, so
// that only the last Release frees it.
class LUMORA_EXPORT LumoMediaSample : public IMediaSampleEx {
 public:
  // Flag bits.
  static constexpr std::uint32_t kSyncPoint = 0x1;
  static constexpr std::uint32_t kPreroll = 0x2;
  static constexpr std::uint32_t kDiscontinuity = 0x4;
  static constexpr std::uint32_t kTypeChanged = 0x8;
  static constexpr std::uint32_t kStartValid = 0x10;
  static constexpr std::uint32_t kMediaTimeValid = 0x20;
  static constexpr std::uint32_t kFrameType1 = 0x80;
  static constexpr std::uint32_t kStopValid = 0x100;
  static constexpr std::uint32_t kFrameType2 = 0x200;
  static constexpr std::uint32_t kDr = 0x400;

  // A sample with a block of bufferSize bytes (none for 0 or less) and a
  // reference count of 1; the last Release frees it.
  explicit LumoMediaSample(std::int32_t bufferSize);
  // Frees the current block and adopts block (from malloc), of length
  // bytes, as buffer and used length.
  void SetBuffer(void* block, std::int32_t length);

  HRESULT QueryInterface(REFIID iid, void** object) override;
  std::uint32_t AddRef() override;
  std::uint32_t Release() override;
  HRESULT GetPointer(std::uint8_t** buffer) override;
  std::int32_t GetSize() override;
  HRESULT GetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) override;
  HRESULT SetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) override;
  HRESULT IsSyncPoint() override;
  HRESULT SetSyncPoint(bool sync) override;
  HRESULT IsPreroll() override;
  HRESULT SetPreroll(bool preroll) override;
  std::int32_t GetActualDataLength() override;
  HRESULT SetActualDataLength(std::int32_t length) override;
  HRESULT GetMediaType(AM_MEDIA_TYPE** type) override;
  HRESULT SetMediaType(AM_MEDIA_TYPE* type) override;
  HRESULT IsDiscontinuity() override;
  HRESULT SetDiscontinuity(bool discontinuity) override;
  HRESULT GetMediaTime(std::int64_t* start, std::int64_t* stop) override;
  HRESULT SetMediaTime(std::int64_t* start, std::int64_t* stop) override;
  HRESULT Reserved() override;
  HRESULT SetFrameType(int typ) override;
  int GetFrameType() override;
  HRESULT IsDr() override;
  HRESULT SetDr(bool dr) override;
  HRESULT SetPs(std::uint16_t ps) override;
  std::uint16_t GetPs() override;
  HRESULT SetPn(std::uint16_t pn) override;
  std::uint16_t GetPn() override;
  HRESULT SetGop(std::uint16_t gop) override;
  std::uint16_t GetGop() override;
  std::int32_t GetSiz() override;
  std::int32_t GetFir() override;
  HRESULT SetSiz(std::int32_t siz) override;
  HRESULT SetFir(std::int32_t fir) override;

  std::uint32_t Flags() const { return m_flags; }

 protected:
  ~LumoMediaSample() override;

 private:
  void SetFlag(std::uint32_t flag, bool on) { m_flags = on ? (m_flags | flag) : (m_flags & ~flag); }

  std::atomic<std::uint32_t> m_references{1};
  std::uint32_t m_flags = 0;
  std::uint32_t m_typeFlags = 0;
  std::uint8_t* m_buffer = nullptr;
  std::int32_t m_bufferSize = 0;
  std::int32_t m_actualLength = 0;
  REFERENCE_TIME m_start = 0;
  REFERENCE_TIME m_stop = 0;
  std::int64_t m_mediaStart = 0;
  std::int32_t m_mediaStopOffset = 0;
  AM_MEDIA_TYPE* m_mediaType = nullptr;
  std::uint32_t m_streamId = 0;
  std::uint16_t m_pn = 0;
  std::uint16_t m_ps = 0;
  std::uint16_t m_gop = 0;
  std::int32_t m_siz = 0;
  std::int32_t m_fir = 0;
};

// Media types. The format block lives in task memory (malloc), pUnk is
// reference-counted.
// Copies source into target (format block and pUnk too); E_OUTOFMEMORY
// when the block cannot be copied (target then holds no block).
LUMORA_EXPORT HRESULT CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE* source);
// Frees the format block and releases pUnk; the struct itself stays.
LUMORA_EXPORT void FreeMediaType(AM_MEDIA_TYPE& type);
// A copy in task memory, or null when memory runs out.
LUMORA_EXPORT AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* source);
// Frees a copy made by CreateMediaType (null: nothing).
LUMORA_EXPORT void DeleteMediaType(AM_MEDIA_TYPE* type);
