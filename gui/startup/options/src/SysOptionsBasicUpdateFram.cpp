#include "quarv/SysOptionsBasicUpdateFram.h"

namespace quarv {

TSysOptionsBasicUpdateFrame::TSysOptionsBasicUpdateFrame(QWidget* owner) : TBaseOptionsFrame(owner) {}

TSysOptionsBasicUpdateFrame::~TSysOptionsBasicUpdateFrame() = default;

QString TSysOptionsBasicUpdateFrame::GetTitle() { return QString::fromLatin1(staticMetaObject.className()); }

}  // namespace quarv
