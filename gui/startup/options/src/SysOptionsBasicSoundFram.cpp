#include "quarv/SysOptionsBasicSoundFram.h"

namespace quarv {

TSysOptionsBasicSoundFrame::TSysOptionsBasicSoundFrame(QWidget* owner) : TBaseOptionsFrame(owner) {}

TSysOptionsBasicSoundFrame::~TSysOptionsBasicSoundFrame() = default;

QString TSysOptionsBasicSoundFrame::GetTitle() { return QString::fromLatin1(staticMetaObject.className()); }

}  // namespace quarv
