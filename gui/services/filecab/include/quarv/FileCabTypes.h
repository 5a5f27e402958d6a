#pragma once

// The kinds of server file cabinet, the local transfer state of a cabinet
// file and the sort keys of a cabinet folder's list.

#include <cstdint>

namespace quarv {

// The cabinet kind of a base-information request and report; the owner id
// is a user id (own cabinet) or a public group id (department, company).
enum class TFileCabKind : int { fckUser = 1, fckDepartment = 2, fckCompany = 3 };

// The root folder of every cabinet.
inline constexpr int64_t kFileCabRootFolderID = 0;

// Scoped: the group files' transfer states use the same short names.
enum class TFileCabTransState : uint8_t {
  ftsIdle = 0,
  ftsUploadWaiting = 1,
  ftsUploading = 2,
  ftsUploadPaused = 3,
  ftsDownloading = 4,
  ftsDownloadPaused = 5,
};

inline bool IsUploadState(TFileCabTransState s) {
  return s == TFileCabTransState::ftsUploadWaiting || s == TFileCabTransState::ftsUploading ||
         s == TFileCabTransState::ftsUploadPaused;
}
inline bool IsDownloadState(TFileCabTransState s) {
  return s == TFileCabTransState::ftsDownloading || s == TFileCabTransState::ftsDownloadPaused;
}
// A transfer that has begun: running or paused, either way.
inline bool IsActiveTransState(TFileCabTransState s) {
  return s != TFileCabTransState::ftsIdle && s != TFileCabTransState::ftsUploadWaiting;
}

enum class TFileCabSortKey : int { fskName = 0, fskUser = 1, fskTime = 2, fskSize = 3 };

}  // namespace quarv
