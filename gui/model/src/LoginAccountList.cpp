/*
 * Keeps the remembered logins and moves them between memory and the XML accounts file. Lookups
 * walk the list from the start and return -1 or null when nothing matches. Load and Save log their
 * failures instead of throwing them to the caller.
 */
#include "quarv/LoginAccountList.h"

#include <QFile>
#include <QSaveFile>

#include "quarv/PalvoLog.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvFilefn.h"

namespace quarv {

const TClassInfo& TLoginAccountList::StaticClassInfo() {
  static const TClassInfo info = TClassInfoBuilder<TLoginAccountList>(QStringLiteral("TLoginAccountList"),
                                                                      &TQuarvObjectList::StaticClassInfo())
                                     .Build();
  return info;
}

std::unique_ptr<TQuarvBase> TLoginAccountList::CreateItem(const QString&) const {
  return New<TLoginAccount>();
}

// The cast relies on CreateItem making TLoginAccount objects; adding an item of another class
// would break it.
TLoginAccount* TLoginAccountList::GetItem(int index) const {
  return static_cast<TLoginAccount*>(TQuarvObjectList::GetItem(index));
}

TLoginAccount* TLoginAccountList::FindByUserID(int64_t id) const {
  const int index = IndexOfUserID(id);
  return index < 0 ? nullptr : GetItem(index);
}

int TLoginAccountList::IndexOfUserID(int64_t id) const {
  for (int i = 0; i < GetCount(); ++i) {
    if (GetItem(i)->UserID == id) return i;
  }
  return -1;
}

// Ignores case, in line with the password context of TLoginAccount, which lowers the name as well.
int TLoginAccountList::IndexOfLoginName(const QString& text) const {
  for (int i = 0; i < GetCount(); ++i) {
    if (GetItem(i)->LoginName.compare(text, Qt::CaseInsensitive) == 0) return i;
  }
  return -1;
}

int TLoginAccountList::IndexOfCurrent() const {
  for (int i = 0; i < GetCount(); ++i) {
    if (GetItem(i)->m_current) return i;
  }
  return -1;
}

// Compares addresses, not IDs. Null, or an account that is not in this list, leaves no account
// current.
void TLoginAccountList::SetCurrent(const TLoginAccount* account) {
  for (int i = 0; i < GetCount(); ++i) GetItem(i)->m_current = GetItem(i) == account;
}

void TLoginAccountList::Load() {
  try {
    const QString file = TPalvofn::GetLoginAccountsFile();
    // A missing file is normal on a first start and is not logged.
    if (QFile::exists(file)) LoadFromXmlFile(file);
  } catch (const std::exception& e) {
    PalvoLog().Log(this, QStringLiteral("Load"), lmtError, QString::fromUtf8(e.what()));
  }
}

void TLoginAccountList::Save() const {
  const QString fileName = TPalvofn::GetLoginAccountsFile();
  try {
    TQuarvFilefn::ForceFileDir(fileName);
    // The temporary file is made private before anything is written to it.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
      PalvoLog().Log(this, QStringLiteral("Save"), lmtError, file.errorString());
      return;
    }
    SaveToXmlStream(file);
    // Only commit replaces the old file. If writing throws, the QSaveFile is destroyed uncommitted
    // and the previous accounts file stays as it was.
    if (!file.commit()) PalvoLog().Log(this, QStringLiteral("Save"), lmtError, file.errorString());
  } catch (const std::exception& e) {
    PalvoLog().Log(this, QStringLiteral("Save"), lmtError, QString::fromUtf8(e.what()));
  }
}

}  // namespace quarv
