#include "quarv/SysOptionsChatNormalFram.h"

namespace quarv {

TSysOptionsChatNormalFrame::TSysOptionsChatNormalFrame(QWidget* owner) : TBaseOptionsFrame(owner) {}

TSysOptionsChatNormalFrame::~TSysOptionsChatNormalFrame() = default;

QString TSysOptionsChatNormalFrame::GetTitle() { return QString::fromLatin1(staticMetaObject.className()); }

}  // namespace quarv
