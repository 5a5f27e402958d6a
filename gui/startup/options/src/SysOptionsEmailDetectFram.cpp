#include "quarv/SysOptionsEmailDetectFram.h"

namespace quarv {

TSysOptionsEmailDetectFrame::TSysOptionsEmailDetectFrame(QWidget* owner) : TBaseOptionsFrame(owner) {}

TSysOptionsEmailDetectFrame::~TSysOptionsEmailDetectFrame() = default;

QString TSysOptionsEmailDetectFrame::GetTitle() { return QString::fromLatin1(staticMetaObject.className()); }

}  // namespace quarv
