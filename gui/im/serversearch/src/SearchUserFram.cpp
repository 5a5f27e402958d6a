/*
 * Runs the user page of the server search: a request goes out through the user command sender, and
 * the answer comes back as a bus message. Its XML is parsed into a temporary list, each entry is
 * exchanged for a TUser of the AllUsers registry, and the base frame shows those. Answers that
 * arrive while the page is not busy are dropped.
 */
#include "quarv/SearchUserFram.h"

#include <QLineEdit>
#include <exception>

#include "quarv/AllDataList.h"
#include "quarv/CmdSenders.h"
#include "quarv/FadexUser.h"
#include "quarv/FormClassRegistry.h"
#include "quarv/ImMsgs.h"
#include "quarv/PalvoLog.h"
#include "quarv/QMsgMonitor.h"
#include "quarv/SearchUserGrid.h"
#include "quarv/User.h"
#include "quarv/UserCmdSender.h"
#include "quarv/WindowContext.h"

namespace quarv {

TSearchUserFrame::TSearchUserFrame(QWidget* owner) : TBaseSearchFrame(owner) {
  WindowCtx().Bus().AddListener(this, &TSearchUserFrame::OnSearchUsersResult);
  Init();
}

TSearchUserFrame::~TSearchUserFrame() { WindowCtx().Bus().RemoveListener(this); }

void TSearchUserFrame::Translate() {
  edtKeyword->setAccessibleName(QStringLiteral("帐号或昵称"));
  ResPleaseInputAccountOrNick.SetText(QStringLiteral("请输入对方帐号或昵称。"));
  TBaseSearchFrame::Translate();
}

TBaseSearchGrid* TSearchUserFrame::CreateGrid(QWidget* parent) { return new TSearchUserGrid(parent); }

// fromIndex counts results from 0, not pages: at nine a page, the second page asks for index 9,
// count 9.
void TSearchUserFrame::SendSearch(const QString& keyword, int fromIndex, int count) {
  WindowCtx().CmdSenders().User().SearchUsers(keyword, fromIndex, count);
}

void TSearchUserFrame::OnSearchUsersResult(TImSearchUsersResultMsg& msg) {
  // Only the answer the page waits for.
  if (!Busy()) return;
  QList<TDrawObject*> results;
  TFadexUserList users;
  try {
    users.LoadFromXmlUtf8(msg.Data());
  } catch (const std::exception& e) {
    // The request is answered all the same: the page shows no result.
    PalvoLog().LogError(this, QStringLiteral("OnSearchUsersResult"), QString::fromUtf8(e.what()));
    ShowResults(results);
    return;
  }
  TAllUserList& registry = WindowCtx().AllUsers();
  for (int i = 0; i < users.GetCount(); ++i) {
    TUser* user = registry.GetOrCreateFromFadexUser(*users.GetItem(i));
    // Entries the registry gives no user for are skipped. contains() compares pointers, so a user
    // listed twice gets one cell if the registry returns the same object both times.
    if (user != nullptr && !results.contains(user)) results << user;
  }
  // Also called with an empty list, since this is what ends the wait for an answer.
  ShowResults(results);
}

QUARV_REGISTER_FORM_CLASS(TSearchUserFrame,
                          [](QWidget* owner) -> QWidget* { return CreateFrame<TSearchUserFrame>(owner); });

}  // namespace quarv
