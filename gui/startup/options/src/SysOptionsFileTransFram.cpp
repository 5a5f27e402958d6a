#include "quarv/SysOptionsFileTransFram.h"

namespace quarv {

TSysOptionsFileTransFrame::TSysOptionsFileTransFrame(QWidget* owner) : TBaseOptionsFrame(owner) {}

TSysOptionsFileTransFrame::~TSysOptionsFileTransFrame() = default;

QString TSysOptionsFileTransFrame::GetTitle() { return QString::fromLatin1(staticMetaObject.className()); }

}  // namespace quarv
