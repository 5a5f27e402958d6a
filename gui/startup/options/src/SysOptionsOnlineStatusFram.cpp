#include "quarv/SysOptionsOnlineStatusFram.h"

namespace quarv {

TSysOptionsOnlineStatusFrame::TSysOptionsOnlineStatusFrame(QWidget* owner) : TBaseOptionsFrame(owner) {}

TSysOptionsOnlineStatusFrame::~TSysOptionsOnlineStatusFrame() = default;

QString TSysOptionsOnlineStatusFrame::GetTitle() { return QString::fromLatin1(staticMetaObject.className()); }

}  // namespace quarv
