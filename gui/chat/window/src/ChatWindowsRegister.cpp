/*
 * Fills in the openers and services through which the rest of the program reaches chat windows, so
 * callers work with plain QWidget pointers and need none of the form classes. The openers that
 * receive a form cast it back with qobject_cast; on a null pointer or a widget of another class
 * they do nothing, or answer null or false. Two service objects are provided after the openers.
 */
#include "quarv/AppShareReplay.h"
#include "quarv/ChatReminderWindows.h"
#include "quarv/ChatWindows.h"
#include "quarv/FormOpeners.h"
#include "quarv/GuiServices.h"
#include "quarv/IMChatHistoryFram.h"
#include "quarv/IMFile.h"
#include "quarv/IMForwardFileFrm.h"
#include "quarv/IMPrivateChatFrm.h"
#include "quarv/IMSendGroupFileFrm.h"
#include "quarv/ImCombineChatFrm.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/SnapshotFrm.h"

namespace quarv {

void RegisterChatWindows(TGuiServices& services) {
  TFormOpeners& openers = FormOpenersIn(services);
  openers.CreatePrivateChatForm = [](TDrawObject* chatObject, bool visible) -> QWidget* {
    TGroupType groupType;
    int64_t groupId = 0;
    int64_t toUserId = 0;
    // The ids are filled only to test that the object stands for a conversation. When it does not,
    // no form is made and the caller gets null.
    if (!TIMPrivateChatForm::ConversationOf(chatObject, groupType, groupId, toUserId)) return nullptr;
    auto* form = CreateForm<TIMPrivateChatForm>(chatObject);
    // With visible false the form is handed back without ShowChat; the caller can do that later
    // through ShowPrivateChatForm.
    if (visible) form->ShowChat();
    return form;
  };
  openers.PrivateChatObject = [](const QWidget* form) -> TDrawObject* {
    const auto* chat = qobject_cast<const TIMPrivateChatForm*>(form);
    return chat != nullptr ? chat->ChatObject() : nullptr;
  };
  openers.IsChatForm = [](const QWidget* form) {
    return qobject_cast<const TIMPrivateChatForm*>(form) != nullptr;
  };
  openers.ShowPrivateChatForm = [](QWidget* form) {
    if (auto* chat = qobject_cast<TIMPrivateChatForm*>(form)) chat->ShowChat();
  };
  openers.ExecutePrivateChatAction = [](QWidget* form, TPrivateChatAction action) {
    if (auto* chat = qobject_cast<TIMPrivateChatForm*>(form)) chat->ExecuteChatAction(action);
  };
  // Files sent to a contact from outside the window go offline.
  openers.SendFiles = [](QWidget* form, const QStringList& fileNames) {
    if (auto* chat = qobject_cast<TIMPrivateChatForm*>(form))
      chat->SendFiles(fileNames, TIMFile::kOfflineLineType);
  };
  openers.HandChatEvent = [](QWidget* form, TQMsg& event) {
    if (auto* chat = qobject_cast<TIMPrivateChatForm*>(form)) chat->HandEvent(event);
  };
  openers.CreateChatHistoryPanel = [](QWidget* parent) -> IChatHistoryPanel* {
    auto* frame = new TIMChatHistoryFrame(parent, gtNone, 0, 0);
    // AfterConstruction is called by hand because the frame comes from a plain new. The frame
    // starts with group type none and zero ids, so it belongs to no conversation yet.
    frame->AfterConstruction();
    return frame;
  };
  openers.RunSnapshot = [](QWidget* owner, QScreen* monitor, QImage& bitmap) {
    return TSnapshotForm::Execute(owner, monitor, bitmap);
  };
  openers.IsSnapshotFormOpen = [] { return TSnapshotForm::IsOpen(); };
  openers.OpenForwardFile = [](QWidget* owner, const QString& fileName) {
    // The dialog is modal for its owner; the link that opens it always has one.
    if (owner != nullptr) TIMForwardFileForm::Execute(owner, fileName);
  };
  openers.ShowSendGroupFile = [](TGroupType groupType, const QString& groupName, int64_t groupId,
                                 const QStringList& fileNames, const QList<TUser*>& users) {
    // The same form accessor serves ShowGroupSendFileMgr below. Here the files go in before the
    // form is shown and activated.
    TIMSendGroupFileForm* form = SendGroupFileForm();
    form->AddFiles(groupType, groupName, fileNames, users, groupId);
    TPalvoFormfn::ShowAndActivate(form);
  };
  openers.ShowGroupSendFileMgr = [] { TPalvoFormfn::ShowAndActivate(SendGroupFileForm()); };
  // The options changed: hosted chat windows move out while the setting reads off.
  openers.ApplyCombineChatMode = [] { TImCombineChatForm::ApplyCombineChatMode(); };
  services.Provide<IReminderChatWindows>(std::make_shared<TChatReminderWindows>());
  services.Provide<IAppShareReplay>(std::make_shared<TAppShareReplay>());
}

}  // namespace quarv
