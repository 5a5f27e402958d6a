#include "quarv/SysOptionsSecureFram.h"

namespace quarv {

TSysOptionsSecureFrame::TSysOptionsSecureFrame(QWidget* owner) : TBaseOptionsFrame(owner) {}

TSysOptionsSecureFrame::~TSysOptionsSecureFrame() = default;

QString TSysOptionsSecureFrame::GetTitle() { return QString::fromLatin1(staticMetaObject.className()); }

}  // namespace quarv
