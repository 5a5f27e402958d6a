// The reminder kinds are registered message classes; a pending reminder
// keeps its own copy of the event message and is removed once taken.

#include <gtest/gtest.h>

#include "BusTestSupport.h"
#include "TestMsgs.h"
#include "quarv/MsgReminderList.h"
#include "quarv/QMsgClassRegistry.h"
#include "quarv/QuarvErrors.h"

namespace quarv::bustest {
namespace {

TEST(ReminderMsgs, KindsAreRegisteredReminderClasses) {
  for (const char* name :
       {"TUIPrivateChatReminderMsg", "TConfInviteReminderMsg", "TUIAddFriendReminderMsg",
        "TUIAddCrowdReminderMsg", "TUIAddDiscussionReminderMsg", "TUISmsRecvTextReminderMsg"}) {
    SCOPED_TRACE(name);
    const TClassInfo* info = TQMsgClassRegistry::Instance().FindClass(QString::fromLatin1(name));
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->InheritsFrom(TBaseReminderMsg::StaticClassInfo()));
  }
}

TEST(ReminderMsgs, PendingRemindersCloneTheirMessageAndGoOnceTaken) {
  TMsgReminderList list;
  TTestMsg user;  // stands for the user the reminder concerns
  {
    TTestMsg event;
    event.Count = 3;
    list.Add(std::make_unique<TMsgReminder>(&user, event, TUIPrivateChatReminderMsg::StaticClassInfo()));
    event.Count = 4;
    list.Add(std::make_unique<TMsgReminder>(&user, event, TUIAddFriendReminderMsg::StaticClassInfo()));
  }
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(dynamic_cast<const TTestMsg&>(list.GetItem(0)->Message()).Count, 3);
  EXPECT_EQ(list.GetItem(1)->Object(), &user);
  EXPECT_EQ(&list.GetItem(1)->Kind(), &TUIAddFriendReminderMsg::StaticClassInfo());
  list.GetItem(0)->Taken = true;
  EXPECT_EQ(list.RemoveTaken(), 1);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(dynamic_cast<const TTestMsg&>(list.GetItem(0)->Message()).Count, 4);
  EXPECT_THROW(TMsgReminder(&user, TTestMsg(), TTestMsg::StaticClassInfo()), EAssertionFailed);
}

}  // namespace
}  // namespace quarv::bustest
