#include "quarv/SysOptionsAutoReplyFram.h"

namespace quarv {

TSysOptionsAutoReplyFrame::TSysOptionsAutoReplyFrame(QWidget* owner) : TBaseOptionsFrame(owner) {}

TSysOptionsAutoReplyFrame::~TSysOptionsAutoReplyFrame() = default;

QString TSysOptionsAutoReplyFrame::GetTitle() { return QString::fromLatin1(staticMetaObject.className()); }

}  // namespace quarv
