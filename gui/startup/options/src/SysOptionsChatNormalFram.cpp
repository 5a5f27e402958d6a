#include "quarv/SysOptionsChatNormalFram.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QVBoxLayout>

#include "quarv/MyConfig.h"
#include "quarv/PalvoConsts.h"

namespace quarv {

TSysOptionsChatNormalFrame::TSysOptionsChatNormalFrame(QWidget* owner) : TBaseOptionsFrame(owner) {
  setObjectName(QStringLiteral("SysOptionsChatNormalFrame"));
  gbxChatForm = new QGroupBox(pnlFrameClient);
  gbxChatForm->setObjectName(QStringLiteral("gbxChatForm"));
  auto* group = new QVBoxLayout(gbxChatForm);
  auto box = [&](const QString& name, bool visible) {
    auto* check = new QCheckBox(gbxChatForm);
    check->setObjectName(name);
    check->setVisible(visible);
    group->addWidget(check);
    return check;
  };
  cbAutoShowForm = box(QStringLiteral("cbAutoShowForm"), true);
  cbShowSideBar = box(QStringLiteral("cbShowSideBar"), false);
  cbAcceptDither = box(QStringLiteral("cbAcceptDither"), true);
  cbShowChatBalloon = box(QStringLiteral("cbShowChatBalloon"), true);
  cbCombineChatForm = box(QStringLiteral("cbCombineChatForm"), false);
  cbNeedAlertWhenCloseCombineForm = box(QStringLiteral("cbNeedAlertWhenCloseCombineForm"), false);
  auto* layout = new QVBoxLayout(pnlFrameClient);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->addWidget(gbxChatForm);
  layout->addStretch(1);
  connect(cbCombineChatForm, &QCheckBox::toggled, this, [this] { UpdateAlertBox(); });
}

TSysOptionsChatNormalFrame::~TSysOptionsChatNormalFrame() = default;

QString TSysOptionsChatNormalFrame::GetTitle() { return AppStr().NormalTitle; }

void TSysOptionsChatNormalFrame::Translate() {
  gbxChatForm->setTitle(QStringLiteral("聊天窗口"));
  cbAutoShowForm->setText(QStringLiteral("允许来消息时自动弹出窗口"));
  cbShowSideBar->setText(QStringLiteral("总是显示好友聊天窗口侧边栏"));
  cbAcceptDither->setText(QStringLiteral("允许接收窗口抖动"));
  cbShowChatBalloon->setText(QStringLiteral("使用多彩气泡聊天"));
  cbCombineChatForm->setText(QStringLiteral("合并会话窗口"));
  cbNeedAlertWhenCloseCombineForm->setText(QStringLiteral("当关闭合并的会话窗口时提醒用户"));
  TBaseOptionsFrame::Translate();
}

void TSysOptionsChatNormalFrame::UpdateAlertBox() {
  cbNeedAlertWhenCloseCombineForm->setEnabled(cbCombineChatForm->isChecked());
}

void TSysOptionsChatNormalFrame::LoadOptions() {
  const TMyConfig* config = CurrentMyConfig();
  if (config == nullptr) return;
  const TIMChatFormInfo& info = config->IMChatFormInfo();
  cbAutoShowForm->setChecked(info.AutoShowForm);
  cbShowSideBar->setChecked(info.ShowSideBar);
  cbAcceptDither->setChecked(info.AcceptDither);
  cbShowChatBalloon->setChecked(info.ChatMsgShowMode == cmsmBalloon);
  cbCombineChatForm->setChecked(info.CombineChatForm());
  cbNeedAlertWhenCloseCombineForm->setChecked(info.NeedAlertWhenCloseCombinForm);
  UpdateAlertBox();
}

bool TSysOptionsChatNormalFrame::IsModified() const {
  const TMyConfig* config = CurrentMyConfig();
  if (config == nullptr) return false;
  const TIMChatFormInfo& info = config->IMChatFormInfo();
  if (cbAutoShowForm->isChecked() != info.AutoShowForm || cbShowSideBar->isChecked() != info.ShowSideBar ||
      cbAcceptDither->isChecked() != info.AcceptDither ||
      cbShowChatBalloon->isChecked() != (info.ChatMsgShowMode == cmsmBalloon) ||
      cbCombineChatForm->isChecked() != info.CombineChatForm()) {
    return true;
  }
  return cbCombineChatForm->isChecked() &&
         cbNeedAlertWhenCloseCombineForm->isChecked() != info.NeedAlertWhenCloseCombinForm;
}

void TSysOptionsChatNormalFrame::SaveOptions() {
  TMyConfig* config = CurrentMyConfig();
  if (config == nullptr) return;
  TIMChatFormInfo& info = config->IMChatFormInfo();
  info.AutoShowForm = cbAutoShowForm->isChecked();
  info.ShowSideBar = cbShowSideBar->isChecked();
  info.AcceptDither = cbAcceptDither->isChecked();
  info.ChatMsgShowMode = cbShowChatBalloon->isChecked() ? cmsmBalloon : cmsmRichView;
  info.SetCombineChatForm(cbCombineChatForm->isChecked());
  if (info.CombineChatForm())
    info.NeedAlertWhenCloseCombinForm = cbNeedAlertWhenCloseCombineForm->isChecked();
}

}  // namespace quarv
