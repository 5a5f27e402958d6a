#include "quarv/SysOptionsBasicHotkeyFram.h"

namespace quarv {

TSysOptionsBasicHotkeyFrame::TSysOptionsBasicHotkeyFrame(QWidget* owner) : TBaseOptionsFrame(owner) {}

TSysOptionsBasicHotkeyFrame::~TSysOptionsBasicHotkeyFrame() = default;

QString TSysOptionsBasicHotkeyFrame::GetTitle() { return QString::fromLatin1(staticMetaObject.className()); }

}  // namespace quarv
