#include "quarv/SysAvatarList.h"

#include <QDir>

namespace quarv {

const TClassInfo& TSysAvatarList::StaticClassInfo() {
  static const TClassInfo info = TClassInfoBuilder<TSysAvatarList>(QStringLiteral("TSysAvatarList"),
                                                                   &TQuarvObjectList::StaticClassInfo())
                                     .Build();
  return info;
}

std::unique_ptr<TQuarvBase> TSysAvatarList::CreateItem(const QString&) const {
  return std::make_unique<TSysAvatar>();
}

void TSysAvatarList::LoadFolder(const QString& folder) {
  Clear();
  // Name filters match without regard to case unless told otherwise; the
  // sort by name is stable where the folder's own order is not.
  const QDir dir(folder);
  const QStringList names =
      dir.entryList({QStringLiteral("*.png")}, QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
  for (const QString& name : names) {
    if (name.compare(QLatin1String(kDefaultAvatarName), Qt::CaseInsensitive) == 0) continue;
    auto avatar = std::make_unique<TSysAvatar>();
    avatar->FileName = dir.filePath(name);
    Add(std::move(avatar));
  }
}

}  // namespace quarv
