#include "quarv/SysOptionsReminderFram.h"

namespace quarv {

TSysOptionsReminderFrame::TSysOptionsReminderFrame(QWidget* owner) : TBaseOptionsFrame(owner) {}

TSysOptionsReminderFrame::~TSysOptionsReminderFrame() = default;

QString TSysOptionsReminderFrame::GetTitle() { return QString::fromLatin1(staticMetaObject.className()); }

}  // namespace quarv
