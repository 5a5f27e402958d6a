/*
 * Shows a modeless reminder for a crowd with a text, an OK button and a big avatar; Show fills the
 * form before Present, and ShowMsg does the same without returning the form.
 */
#include "quarv/CrowdMsgFrm.h"

#include "quarv/Crowd.h"
#include "quarv/FormClassRegistry.h"
#include "quarv/ReminderAvatarButton.h"
#include "quarv/SkinHooks.h"
#include "quarv/WindowContext.h"

namespace quarv {

TCrowdMsgForm::TCrowdMsgForm(QWidget* owner) : TBaseGroupMsgForm(owner) {
  setObjectName(QStringLiteral("CrowdMsgForm"));
  skinseam::Attach(btnAvatar, QStringLiteral("CHECKBOX"));
}

void TCrowdMsgForm::ShowMsg(TCrowd* crowd, const QString& text) { Show(crowd, text); }

TCrowdMsgForm* TCrowdMsgForm::Show(TCrowd* crowd, const QString& text) {
  auto* form = ShowModeless<TCrowdMsgForm>(false, false);
  form->SetButtons(kButtonsOk);
  form->m_crowd = crowd;
  form->SetMsgText(text);
  // Only the avatar falls back to the first crowd in the list; m_crowd keeps the null it was
  // given.
  TCrowd* shown =
      crowd != nullptr
          ? crowd
          : (WindowCtx().AllCrowds().GetCount() > 0 ? WindowCtx().AllCrowds().GetFirstCrowd() : nullptr);
  form->SetAvatar(shown != nullptr ? shown->GetBigAvatar().GetGPImage() : QImage());
  form->Present();
  return form;
}

QUARV_REGISTER_FORM_CLASS(TCrowdMsgForm,
                          [](QWidget* owner) -> QWidget* { return CreateForm<TCrowdMsgForm>(owner); });

}  // namespace quarv
