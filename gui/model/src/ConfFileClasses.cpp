/*
 * Supplies the display texts of a conference file and typed access to the list of such files. Each
 * text is made on first request and then kept, so after a user's name changes, ClearUploaderTexts
 * must be called for that user.
 */
#include "quarv/ConfFileClasses.h"

#include "quarv/AllDataList.h"
#include "quarv/ModelContext.h"
#include "quarv/ModelStore.h"
#include "quarv/QuarvFilefn.h"
#include "quarv/QuarvSysfn.h"
#include "quarv/User.h"

namespace quarv {

const TClassInfo& TConfFile::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TConfFile>(QStringLiteral("TConfFile"), &TGroupFile::StaticClassInfo()).Build();
  return info;
}

const TClassInfo& TConfFileList::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TConfFileList>(QStringLiteral("TConfFileList"), &TGroupFileList::StaticClassInfo())
          .Build();
  return info;
}

// If the uploader isn't in the store yet, the text stays empty and the next call looks again.
QString TConfFile::GetUploaderText() {
  if (m_uploaderText.isEmpty()) {
    if (const TUser* user = ModelCtx().Store().AllUsers().FindUser(FromUserID)) {
      m_uploaderText = user->GetDisplayName();
    }
  }
  return m_uploaderText;
}

QString TConfFile::GetUploadTimeText() {
  // A waiting file has no time text; nothing is cached until the status changes.
  if (m_uploadTimeText.isEmpty() && Status != ftsWaitFor) {
    m_uploadTimeText = DateTimeToQDateTime(UploadDate).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
  }
  return m_uploadTimeText;
}

QString TConfFile::GetSizeText() {
  if (m_sizeText.isEmpty()) m_sizeText = TQuarvFilefn::FormatFileSize(FileSize);
  return m_sizeText;
}

std::unique_ptr<TQuarvBase> TConfFileList::CreateItem(const QString&) const { return New<TConfFile>(); }

// The cast relies on CreateItem making only TConfFile items.
TConfFile* TConfFileList::GetItem(int index) const {
  return static_cast<TConfFile*>(TGroupFileList::GetItem(index));
}

TConfFile* TConfFileList::FindByFileID(const QString& id) const {
  return static_cast<TConfFile*>(TGroupFileList::FindByFileID(id));
}

void TConfFileList::ClearUploaderTexts(int64_t userID) {
  for (int i = 0; i < GetCount(); ++i) {
    if (GetItem(i)->FromUserID == userID) GetItem(i)->ClearUploaderText();
  }
}

}  // namespace quarv
