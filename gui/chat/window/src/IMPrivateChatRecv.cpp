// The chat window's receiving side: received texts and shakes, picture
// notices and send results, with the recent row, the sound and the
// automatic reply.

#include <memory>

#include "quarv/ChatData.h"
#include "quarv/ChatItemList.h"
#include "quarv/ChatItems.h"
#include "quarv/ChatMessageInfo.h"
#include "quarv/ChatMsgs.h"
#include "quarv/ChatRecvView.h"
#include "quarv/Crowd.h"
#include "quarv/Discussion.h"
#include "quarv/Graphic.h"
#include "quarv/IMPrivateChatFrm.h"
#include "quarv/MyConfig.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/PalvoUtils.h"
#include "quarv/PubGroup.h"
#include "quarv/QuarvPicfn.h"
#include "quarv/QuarvSysfn.h"
#include "quarv/ReminderSound.h"
#include "quarv/User.h"
#include "quarv/UserDBClasses.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// The picture a received message shows until its own arrives; null when
// the shipped file is missing.
const TGraphic* ReceivedPictureWaiting() {
  static const std::unique_ptr<TGraphic> picture = [] {
    try {
      return TQuarvPicfn::LoadGraphicFile(
          TPalvofn::GetLocalizedImageFile(QStringLiteral("Chat/PicMsgThumb.gif")));
    } catch (const EQuarvError&) {
      return std::unique_ptr<TGraphic>();
    }
  }();
  return picture.get();
}

}  // namespace

bool TIMPrivateChatForm::BelongsHere(int groupType, int64_t groupId, int64_t fromUserId) const {
  if (groupType != m_groupType) return false;
  switch (m_groupType) {
    case gtNone:
      return fromUserId == m_toUserId;
    case gtPubGroup:
    case gtCrowd:
    case gtDiscussion:
      return groupId == m_groupId;
    default:
      return false;
  }
}

bool TIMPrivateChatForm::ShowsPictures() const {
  if (const auto* crowd = dynamic_cast<const TCrowd*>(m_chatObject)) return !crowd->SkipPicMsg();
  if (const auto* discussion = dynamic_cast<const TDiscussion*>(m_chatObject))
    return !discussion->SkipPicMsg();
  return true;
}

void TIMPrivateChatForm::PlayMessageSound() {
  const TMyConfig* config = CurrentMyConfig();
  if (config == nullptr) return;
  const TSysSoundInfo& sound = config->SysSoundInfo();
  if (sound.DisableAllSounds) return;
  if (m_groupType == gtNone) {
    if (sound.FriendMsgSoundEnabled) reminder::PlaySoundOnce(sound.FriendMsgSoundFile);
  } else if (sound.GroupMsgSoundEnabled) {
    reminder::PlaySoundOnce(sound.GroupMsgSoundFile);
  }
}

void TIMPrivateChatForm::OnChatRecvTextMessage(TChatRecvTextMessageMsg& msg) {
  if (m_destroying) return;
  WindowContext& app = WindowCtx();
  TUser* sender = app.AllUsers().FindUser(msg.FromUserID);
  if (sender == nullptr || !BelongsHere(msg.GroupType, msg.GroupID, msg.FromUserID)) return;
  // A payload that is no chat XML but holds a text is that text; an empty
  // one shows nothing (the user database kept what there was).
  TChatData chatData;
  if (!chatData.LoadReceivedPayload(msg.Data(), msg.TextID)) return;
  chatData.MonitorRecvBinaries();
  TChatItemList* items = chatData.ItemList();
  if (items->GetCount() > 0) {
    if (const auto* receipt = dynamic_cast<const TFileRecvResultChatItem*>(items->GetItem(0))) {
      if (app.GroupFileTransRecords().FindByFileID(receipt->FileID) != nullptr) return;
      items->Delete(0);
    }
  }
  if (items->GetCount() == 0) return;

  const bool visible = isVisible();
  RecordRecent(chatData, msg.TimeUTC, visible, msg.FromUserID);
  const bool dither =
      items->GetCount() == 1 && dynamic_cast<const TDitherChatItem*>(items->GetItem(0)) != nullptr;
  const TMyConfig* config = CurrentMyConfig();
  if (dither) {
    if (config != nullptr && config->IMChatFormInfo().AcceptDither) StartShake();
  } else {
    PlayMessageSound();
  }
  // A message stored before the window was made is among the history it
  // opened with, unless it is the one the window was made for.
  KeepOutOfHistory(chatData.MessageID);
  if (!m_shownMessages.contains(chatData.MessageID)) {
    TChatMessageInfo info;
    info.ChatData = &chatData;
    info.Combine = config != nullptr && config->IMChatFormInfo().ChatCombineMsgMode;
    info.Time = TQuarvSysfn::UtcUnixToLocal(msg.TimeUTC);
    info.Sender = sender;
    info.IsMe = false;
    info.FormatNow = true;
    info.DefaultPicture = ReceivedPictureWaiting();
    m_recvView->AddMessage(info, 0, ShowsPictures(), true);
    m_shownMessages.insert(chatData.MessageID);
    m_viewHoldsHistoryOnly = false;
  }
  if (!chatData.IsAutoReply) SendAutoReply();
  if (m_destroying) return;
  if (config != nullptr && config->IMChatFormInfo().AutoShowForm) TPalvoFormfn::ShowAndActivate(this);
}

QStringList TIMPrivateChatForm::PictureSizes() const {
  return m_recvView != nullptr ? m_recvView->PictureSizes() : QStringList();
}

QStringList TIMPrivateChatForm::MarkedMessages() const {
  return m_recvView != nullptr ? m_recvView->MarkedMessages() : QStringList();
}

void TIMPrivateChatForm::OnChatRecvBinaryMessage(TChatRecvBinaryMessageMsg& msg) {
  if (m_destroying || !BelongsHere(msg.GroupType, msg.GroupID, msg.FromUserID)) return;
  if (msg.BinaryType != TChatData::kPictureBinary || !ShowsPictures()) return;
  m_recvView->PictureArrived(msg.BinaryID, msg.FileName);
}

void TIMPrivateChatForm::OnChatSendTextMessageResult(TChatSendTextMessageResultMsg& msg) {
  if (m_destroying) return;
  m_recvView->SetMessageState(msg.TextID, msg.SendResult);
}

}  // namespace quarv
