/*
 * Registers the class under its group-file parent and tells which states count as busy. Paused
 * files do; ftsWaitFor does not, which is why IsTransferring adds it.
 */
#include "quarv/CrowdFile.h"

#include "quarv/FadexFile.h"

namespace quarv {

const TClassInfo& TCrowdFile::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TCrowdFile>(QStringLiteral("TCrowdFile"), &TGroupFile::StaticClassInfo()).Build();
  return info;
}

void TCrowdFile::AssignFromPayload(const TFadexCrowdFile& file) { AssignFromFadexFile(file); }

bool TCrowdFile::IsBusy() const {
  return Status == ftsUploading || Status == ftsUploadPaused || Status == ftsDownloading ||
         Status == ftsDownloadPaused;
}

}  // namespace quarv
