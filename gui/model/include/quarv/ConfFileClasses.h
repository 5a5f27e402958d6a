#pragma once

// The files of a conference's common store, as its file manager lists them.
//
// GUI thread only.

#include "quarv/FileLists.h"

namespace quarv {

// A conference file with the display texts its row shows, worked out once and
// kept: the list paints every row on every progress event.
class TConfFile : public TGroupFile {
  QUARV_RTTI_CLASS()

 public:
  // The uploader's display name; a user not in the registry gives "" and is
  // looked up again next time.
  QString GetUploaderText();
  // "yyyy-MM-dd hh:mm:ss" of the upload date; "" while the upload waits, since
  // the date is only the server's once it takes the file.
  QString GetUploadTimeText();
  QString GetSizeText();
  // After the uploader's nickname or memo name changed.
  void ClearUploaderText() { m_uploaderText.clear(); }
  // After the server's data replaced the file's.
  void ClearTexts() {
    m_uploaderText.clear();
    m_uploadTimeText.clear();
    m_sizeText.clear();
  }

 private:
  QString m_uploaderText;
  QString m_uploadTimeText;
  QString m_sizeText;
};

class TConfFileList : public TGroupFileList {
  QUARV_RTTI_CLASS()

 public:
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;
  TConfFile* GetItem(int index) const;
  TConfFile* FindByFileID(const QString& id) const;
  // Clears the cached uploader names of that user's files.
  void ClearUploaderTexts(int64_t userID);
};

}  // namespace quarv
