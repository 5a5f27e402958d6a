#include "quarv/SysOptionsBasicUpdateFram.h"

#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

#include "quarv/AppInfo.h"
#include "quarv/PalvoConsts.h"

namespace quarv {

TSysOptionsBasicUpdateFrame::TSysOptionsBasicUpdateFrame(QWidget* owner) : TBaseOptionsFrame(owner) {
  setObjectName(QStringLiteral("SysOptionsBasicUpdateFrame"));
  gbxUpdate = new QGroupBox(pnlFrameClient);
  gbxUpdate->setObjectName(QStringLiteral("gbxUpdate"));
  rbAutoUpdate = new QRadioButton(gbxUpdate);
  rbAutoUpdate->setObjectName(QStringLiteral("rbAutoUpdate"));
  rbDisable = new QRadioButton(gbxUpdate);
  rbDisable->setObjectName(QStringLiteral("rbDisable"));
  auto* group = new QVBoxLayout(gbxUpdate);
  group->addWidget(rbAutoUpdate);
  group->addWidget(rbDisable);
  auto* layout = new QVBoxLayout(pnlFrameClient);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->addWidget(gbxUpdate);
  layout->addStretch(1);
}

TSysOptionsBasicUpdateFrame::~TSysOptionsBasicUpdateFrame() = default;

QString TSysOptionsBasicUpdateFrame::GetTitle() { return AppStr().SoftUpdateTitle; }

void TSysOptionsBasicUpdateFrame::Translate() {
  gbxUpdate->setTitle(QStringLiteral("更新方式"));
  rbAutoUpdate->setText(QStringLiteral("自动检查软件更新(推荐)"));
  rbDisable->setText(QStringLiteral("不检查软件更新"));
  TBaseOptionsFrame::Translate();
}

void TSysOptionsBasicUpdateFrame::LoadOptions() {
  const bool automatic = AppInfo().CheckUpdateType == cutAutoUpdate;
  rbAutoUpdate->setChecked(automatic);
  rbDisable->setChecked(!automatic);
}

bool TSysOptionsBasicUpdateFrame::IsModified() const {
  return rbAutoUpdate->isChecked() != (AppInfo().CheckUpdateType == cutAutoUpdate);
}

void TSysOptionsBasicUpdateFrame::SaveOptions() {
  AppInfo().CheckUpdateType = rbAutoUpdate->isChecked() ? cutAutoUpdate : cutDisable;
}

}  // namespace quarv
