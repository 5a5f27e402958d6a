#pragma once

// The system avatars the avatar dialog offers: the "*.png" files of a
// folder (not its sub-folders), matched without regard to case, in name
// order; the default avatar of the data model is not one of them.
//
// GUI thread only.

#include "quarv/QuarvPersistent.h"
#include "quarv/SysAvatar.h"

namespace quarv {

class TSysAvatarList : public TQuarvObjectList {
  QUARV_RTTI_CLASS()

 public:
  // The data model's default avatar, which the grid leaves out.
  static constexpr char kDefaultAvatarName[] = "Default.png";

  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;

  // Replaces the items by the avatars of the folder.
  void LoadFolder(const QString& folder);
  TSysAvatar* Avatar(int index) const { return static_cast<TSysAvatar*>(GetItem(index)); }
};

}  // namespace quarv
