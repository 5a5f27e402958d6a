// Messages as values: assignment by kind, cloning, payloads, attached lists,
// and the registry that makes a message from its name or an XML element.

#include <gtest/gtest.h>

#include "BusTestSupport.h"
#include "TestMsgs.h"
#include "quarv/ChatMsgs.h"
#include "quarv/GroupMsgs.h"
#include "quarv/ImMsgs.h"
#include "quarv/QMsgClassRegistry.h"
#include "quarv/QuarvErrors.h"
#include "quarv/UIQCmds.h"
#include "quarv/UIQMsgs.h"

namespace quarv::bustest {
namespace {

// Each field TTestMsg publishes gets a value other than its default, so a kind that Assign skipped
// would show up as a mismatch.
TEST(QMsg, AssignCopiesEveryScalarKindAndCloneKeepsTheClass) {
  TTestSubMsg source;
  source.Handled = true;
  source.Return = -7;
  source.Count = 42;
  // This is -1099511627779, which needs more than 32 bits; cut to 32 bits it would come out as -3.
  source.Value = -(int64_t{1} << 40) - 3;
  // U+1F600 takes two UTF-16 units in a QString, so the text covers a surrogate pair as well as an
  // accented letter.
  source.Text = QStringLiteral("t\u00e9xt \U0001F600");
  source.Flag = true;
  source.Ratio = 2.5;
  source.Colour = tcBlue;
  source.Extra = 9;

  // Into a message of the base class: the properties both publish.
  TTestMsg base;
  // The source is of the subclass, so its Extra has no counterpart here and is left behind without
  // a fault.
  base.Assign(&source);
  EXPECT_TRUE(base.Handled);
  EXPECT_EQ(base.Return, -7);
  EXPECT_EQ(base.Count, 42);
  EXPECT_EQ(base.Value, source.Value);
  EXPECT_EQ(base.Text, source.Text);
  EXPECT_TRUE(base.Flag);
  EXPECT_EQ(base.Ratio, 2.5);
  EXPECT_EQ(base.Colour, tcBlue);

  std::unique_ptr<TQMsg> clone = source.CloneMsg();
  // The class is compared by the address of its one static info; this must hold before the
  // static_cast below may be used.
  ASSERT_EQ(&clone->ClassInfo(), &TTestSubMsg::StaticClassInfo());
  auto& copy = static_cast<TTestSubMsg&>(*clone);
  EXPECT_EQ(copy.Extra, 9);
  EXPECT_EQ(copy.Text, source.Text);
  EXPECT_EQ(copy.Value, source.Value);
}

// Inner is itself a message held by value; both sides have the same class, so Assign does meet the
// property and must throw instead of skipping it.
TEST(QMsg, AssignOfAClassTypedPropertyIsAProgrammingFault) {
  TObjectPropMsg a;
  TObjectPropMsg b;
  EXPECT_THROW(a.Assign(&b), EAssertionFailed);
}

TEST(QMsg, StreamPayloadIsCopiedWholeAndEmptiedByNullOrZero) {
  TBaseStreamQMsg msg;
  const char block[] = "a\0b\0c";
  // Five bytes without the literal's own terminator; a copy that stopped at the first zero byte
  // would keep just the "a".
  msg.SetData(block, 5);
  ASSERT_EQ(msg.GetDataSize(), 5);
  EXPECT_EQ(QByteArray(msg.GetData(), 5), QByteArray(block, 5));

  TBaseStreamQMsg copy;
  copy.Assign(&msg);
  EXPECT_EQ(copy.Data(), msg.Data());

  struct Row {
    const void* data;
    qsizetype length;
  };
  for (const Row& row : {Row{nullptr, 5}, Row{block, 0}, Row{block, -1}}) {
    // Filled again for each row, so that the size of 0 comes from that row's call and not from the
    // one before.
    msg.SetData(block, 5);
    msg.SetData(row.data, row.length);
    EXPECT_EQ(msg.GetDataSize(), 0);
  }
}

TEST(QMsg, AttachedListIsFreedWhenReplacedAndWithTheMessage) {
  // The counter is static and shared by the whole process, so it starts from 0 here.
  TCountedList::Destroyed = 0;
  // Declared outside the block so that it outlives the message; its own destructor counts after
  // the last check.
  TCountedList kept;  // not owned: never freed by the message
  {
    TBaseAttachObjectStreamQMsg msg;
    msg.SetAttachObject(new TCountedList, true);
    // Replacing an owned list frees it at once: the first list goes here (1), the second when kept
    // is attached (2).
    msg.SetAttachObject(new TCountedList, true);
    EXPECT_EQ(TCountedList::Destroyed, 1);
    msg.SetAttachObject(&kept, false);
    EXPECT_EQ(TCountedList::Destroyed, 2);
    // This replaces kept without freeing it, so the count stays 2 until the block's end frees this
    // list and makes it 3.
    msg.SetAttachObject(new TCountedList, true);
  }
  EXPECT_EQ(TCountedList::Destroyed, 3);
}

TEST(QMsgClassRegistry, MakesMessagesByNameAndFromXmlElements) {
  TQMsgClassRegistry& registry = TQMsgClassRegistry::Instance();
  // One class of each catalogue and family is there.
  for (const char* name : {"TQMsg", "TUISkinChangedMsg", "TUIConfOpenFileMgrFormMsg", "TUIQueryReminderCmd",
                           "TImMeLoginResultMsg", "TChatRecvTextMessageMsg", "TGroupListReportMsg"}) {
    std::unique_ptr<TQMsg> msg = registry.CreateMsg(QString::fromLatin1(name));
    ASSERT_TRUE(msg) << name;
    EXPECT_EQ(msg->ClassName(), QString::fromLatin1(name));
  }
  EXPECT_EQ(registry.CreateMsg(QStringLiteral("TNoSuchMsg")), nullptr);
  // Names are matched with regard to case, so the lower-case spelling of a registered class finds
  // nothing.
  EXPECT_EQ(registry.CreateMsg(QStringLiteral("tuiskinchangedmsg")), nullptr);

  // A chat link's element: its attributes are the fields; the bus's own
  // flags are not the element's to set.
  TXmlDocument doc;
  // CrowdID is 2^53 + 1, which a double cannot hold: read through one it would become
  // 9007199254740992. NeedFree and Handled ask for the opposite of what the message must keep.
  doc.LoadFromText(QStringLiteral(
      "<TUIIMOpenCrowdShareFrameMsg CrowdID=\"9007199254740993\" NeedFree=\"False\" Handled=\"True\"/>"));
  std::unique_ptr<TQMsg> msg = registry.CreateFromXml(*doc.Root());
  ASSERT_TRUE(msg);
  ASSERT_EQ(&msg->ClassInfo(), &TUIIMOpenCrowdShareFrameMsg::StaticClassInfo());
  EXPECT_EQ(static_cast<TUIIMOpenCrowdShareFrameMsg&>(*msg).CrowdID, 9007199254740993LL);
  EXPECT_TRUE(msg->NeedFree);
  EXPECT_FALSE(msg->Handled);

  doc.LoadFromText(QStringLiteral("<TConfChairGrantUserPermissionCmd UserID=\"1\"/>"));
  EXPECT_EQ(registry.CreateFromXml(*doc.Root()), nullptr) << "a persistent object, not a message";
}

}  // namespace
}  // namespace quarv::bustest
