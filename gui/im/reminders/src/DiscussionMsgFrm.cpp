/*
 * Shows a modeless reminder for a discussion with a text, an OK button and a big avatar; Show
 * fills the form before Present, and ShowMsg does the same without returning the form.
 */
#include "quarv/DiscussionMsgFrm.h"

#include "quarv/Discussion.h"
#include "quarv/FormClassRegistry.h"
#include "quarv/ReminderAvatarButton.h"
#include "quarv/SkinHooks.h"
#include "quarv/WindowContext.h"

namespace quarv {

TDiscussionMsgForm::TDiscussionMsgForm(QWidget* owner) : TBaseGroupMsgForm(owner) {
  setObjectName(QStringLiteral("DiscussionMsgForm"));
  skinseam::Attach(btnAvatar, QStringLiteral("AVATARBUTTON"));
}

void TDiscussionMsgForm::ShowMsg(TDiscussion* discussion, const QString& text) { Show(discussion, text); }

TDiscussionMsgForm* TDiscussionMsgForm::Show(TDiscussion* discussion, const QString& text) {
  auto* form = ShowModeless<TDiscussionMsgForm>(false, false);
  form->SetButtons(kButtonsOk);
  form->m_discussion = discussion;
  form->SetMsgText(text);
  // Without a discussion the avatar comes from the first one in the list, or is a null image when
  // the list is empty; m_discussion stays null in both cases.
  TDiscussion* shown = discussion != nullptr ? discussion
                                             : (WindowCtx().AllDiscussions().GetCount() > 0
                                                    ? WindowCtx().AllDiscussions().GetFirstDiscussion()
                                                    : nullptr);
  form->SetAvatar(shown != nullptr ? shown->GetBigAvatar().GetGPImage() : QImage());
  form->Present();
  return form;
}

QUARV_REGISTER_FORM_CLASS(TDiscussionMsgForm,
                          [](QWidget* owner) -> QWidget* { return CreateForm<TDiscussionMsgForm>(owner); });

}  // namespace quarv
