#include "quarv/SysOptionsBasicNormalFram.h"

namespace quarv {

TSysOptionsBasicNormalFrame::TSysOptionsBasicNormalFrame(QWidget* owner) : TBaseOptionsFrame(owner) {}

TSysOptionsBasicNormalFrame::~TSysOptionsBasicNormalFrame() = default;

QString TSysOptionsBasicNormalFrame::GetTitle() { return QString::fromLatin1(staticMetaObject.className()); }

}  // namespace quarv
