/*
 * The show calls of the reminder forms accept a user, a text or a message and return at once,
 * leaving the form unchanged.
 */
#include "quarv/ReminderForms.h"

namespace quarv {

void TSimpleTextReminderForm::ShowText(const QString&) {}
void TOnlineReminderForm::ShowFor(TUser*) {}
void TSysNoticeReminderForm::ShowNotice(int, const QString&, const QString&) {}
void TNewMailReminderForm::ShowMail(const QString&, const QString&, const QString&) {}
void TCrowdMsgForm::ShowMsg(TCrowd*, const QString&) {}
void TDiscussionMsgForm::ShowMsg(TDiscussion*, const QString&) {}

}  // namespace quarv
