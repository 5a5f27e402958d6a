#include "quarv/SysOptionsMediaFram.h"

namespace quarv {

TSysOptionsMediaFrame::TSysOptionsMediaFrame(QWidget* owner) : TBaseOptionsFrame(owner) {}

TSysOptionsMediaFrame::~TSysOptionsMediaFrame() = default;

QString TSysOptionsMediaFrame::GetTitle() { return QString::fromLatin1(staticMetaObject.className()); }

}  // namespace quarv
