/*
 * Typed lists of transferred files on top of TQuarvObjectList: a shared base searches by file ID
 * or by name and direction, one list counts waiting downloads, and one handles check marks, upload
 * counts and column sorting. In each class CreateItem decides the concrete element type and
 * GetItem casts to that type without a check, so the two must change together. Searches run from
 * the front and report no match as -1 or null.
 */
#include "quarv/FileLists.h"

#include <cmath>

#include "quarv/AllDataList.h"
#include "quarv/ModelContext.h"
#include "quarv/ModelStore.h"
#include "quarv/User.h"

namespace quarv {

const TClassInfo& TBaseFileList::StaticClassInfo() {
  // Built on the first call and kept from then on. Asking for the parent's info through its
  // function means it is ready whichever class is used first.
  static const TClassInfo info =
      TClassInfoBuilder<TBaseFileList>(QStringLiteral("TBaseFileList"), &TQuarvObjectList::StaticClassInfo())
          .Build();
  return info;
}

const TClassInfo& TIMFileList::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TIMFileList>(QStringLiteral("TIMFileList"), &TBaseFileList::StaticClassInfo())
          .Build();
  return info;
}

const TClassInfo& TGroupFileList::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TGroupFileList>(QStringLiteral("TGroupFileList"), &TBaseFileList::StaticClassInfo())
          .Build();
  return info;
}

std::unique_ptr<TQuarvBase> TBaseFileList::CreateItem(const QString&) const { return New<TBaseFile>(); }

TBaseFile* TBaseFileList::GetItem(int index) const {
  return static_cast<TBaseFile*>(TQuarvObjectList::GetItem(index));
}

// A linear search; if two entries share an ID, the one nearer the front is returned.
int TBaseFileList::IndexOfFileID(const QString& id) const {
  for (int i = 0; i < GetCount(); ++i) {
    if (GetItem(i)->FileID == id) return i;
  }
  return -1;
}

TBaseFile* TBaseFileList::FindByFileID(const QString& id) const {
  const int index = IndexOfFileID(id);
  return index < 0 ? nullptr : GetItem(index);
}

// The direction must agree as well as the name, so an upload "A.txt" is not found when "a.txt" is
// looked up as a download, but is found when looked up with its own direction.
int TBaseFileList::IndexOfFileName(const QString& name, EFILETRANSTYPE transType) const {
  for (int i = 0; i < GetCount(); ++i) {
    const TBaseFile* file = GetItem(i);
    if (file->TransType == transType && file->FileName.compare(name, Qt::CaseInsensitive) == 0) return i;
  }
  return -1;
}

std::unique_ptr<TQuarvBase> TIMFileList::CreateItem(const QString&) const { return New<TIMFile>(); }

TIMFile* TIMFileList::GetItem(int index) const {
  return static_cast<TIMFile*>(TBaseFileList::GetItem(index));
}

// A null result passes through the cast unchanged, so callers still have to test for it.
TIMFile* TIMFileList::FindByFileID(const QString& id) const {
  return static_cast<TIMFile*>(TBaseFileList::FindByFileID(id));
}

int TIMFileList::GetWaitingDownloadCount() const {
  int count = 0;
  for (int i = 0; i < GetCount(); ++i) {
    if (GetItem(i)->TransType == FILETRANSTYPE_DOWN && GetItem(i)->Status == ftsWaitFor) ++count;
  }
  return count;
}

std::unique_ptr<TQuarvBase> TGroupFileList::CreateItem(const QString&) const { return New<TGroupFile>(); }

TGroupFile* TGroupFileList::GetItem(int index) const {
  return static_cast<TGroupFile*>(TBaseFileList::GetItem(index));
}

// Every item is rewritten, which leaves at most one checked. Null, or a file that is not in the
// list, clears all the marks.
void TGroupFileList::CheckOnly(const TGroupFile* file) {
  for (int i = 0; i < GetCount(); ++i) GetItem(i)->Checked = GetItem(i) == file;
}

int TGroupFileList::GetCheckedCount() const {
  int count = 0;
  for (int i = 0; i < GetCount(); ++i) count += GetItem(i)->Checked ? 1 : 0;
  return count;
}

// Waiting and paused files count along with those being sent. TGroupFile::StopTransfer puts a
// stopped upload back to ftsWaitFor, so it stays in this count.
int TGroupFileList::GetUploadingCount() const {
  int count = 0;
  for (int i = 0; i < GetCount(); ++i) {
    const TFileTransStatusEnum s = GetItem(i)->Status;
    if (s == ftsWaitFor || s == ftsUploading || s == ftsUploadPaused) ++count;
  }
  return count;
}

void TGroupFileList::Sort(int column, bool descending) {
  // Two dates closer than one millisecond are equal.
  constexpr double kOneMillisecond = 1.0 / 86400000.0;
  auto uploader = [](const TGroupFile* f) {
    return ModelCtx().Store().AllUsers().GetOrCreateUser(f->FromUserID)->GetDisplayName();
  };
  auto compare = [&](const TQuarvBase* x, const TQuarvBase* y) -> int {
    const auto* a = static_cast<const TGroupFile*>(x);
    const auto* b = static_cast<const TGroupFile*>(y);
    int result = 0;
    switch (column) {
      case 0:
        result = QString::localeAwareCompare(a->FileName, b->FileName);
        break;
      case 1:
        result = QString::localeAwareCompare(uploader(a), uploader(b));
        break;
      case 2:
        // Dates are counted in days and a day has 24 * 60 * 60 * 1000 = 86,400,000 milliseconds,
        // which gives the threshold. The tolerance comes first so that rounding in the fractions
        // does not order two equal times.
        result = std::fabs(a->UploadDate - b->UploadDate) < kOneMillisecond ? 0
                 : a->UploadDate < b->UploadDate                            ? -1
                                                                            : 1;
        break;
      case 3:
        // Compared rather than subtracted, so a large size difference never has to fit in an int.
        result = a->FileSize < b->FileSize ? -1 : a->FileSize > b->FileSize ? 1 : 0;
        break;
      // An unknown column leaves the result at 0, which makes all files equal.
      default:
        break;
    }
    // Only the sign flips, so files that tie ascending also tie descending.
    return descending ? -result : result;
  };
  TQuarvObjectList::Sort(compare);
}

}  // namespace quarv
