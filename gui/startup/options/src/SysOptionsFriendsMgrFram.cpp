#include "quarv/SysOptionsFriendsMgrFram.h"

namespace quarv {

TSysOptionsFriendsMgrFrame::TSysOptionsFriendsMgrFrame(QWidget* owner) : TBaseOptionsFrame(owner) {}

TSysOptionsFriendsMgrFrame::~TSysOptionsFriendsMgrFrame() = default;

QString TSysOptionsFriendsMgrFrame::GetTitle() { return QString::fromLatin1(staticMetaObject.className()); }

}  // namespace quarv
