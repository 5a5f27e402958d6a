// The combined chat window hosting three chats through its operations:
// closing one selects its neighbour, a chat that refuses stays current,
// closing the window with one or several conversations (the dialog by
// keyboard, the stored mode), moving windows out, the options change with
// the setting off, new-message marks, a forced close while hosted, the
// English texts and the screenshots.

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>

#include "ChatTest.h"
#include "quarv/BaseIMChatFram.h"
#include "quarv/ChatMsgs.h"
#include "quarv/ChatWindows.h"
#include "quarv/ChatingItemListBox.h"
#include "quarv/Crowd.h"
#include "quarv/FormOpeners.h"
#include "quarv/GroupMsgs.h"
#include "quarv/IMPrivateChatFrm.h"
#include "quarv/ImCombineChatFrm.h"
#include "quarv/ImConfirmCloseCombineChatFrm.h"
#include "quarv/QuarvVclfn.h"

namespace quarv::chattest {
namespace {

constexpr int64_t kCrowdId = 9301;

// A side frame that may refuse to let its window close.
class TRefusingFrame : public TBaseIMChatFrame {
 public:
  explicit TRefusingFrame(QWidget* owner) : TBaseIMChatFrame(owner, nullptr) {}
  bool IsBusy() const override { return false; }
  bool CloseFrame(bool, bool, TIMChatCloseReason) override { return !Refuse; }
  int GetPreferredWidth() const override { return 0; }
  void PeerWentOffline() override {}
  bool Refuse = true;
};

class ImCombineChatFormTest : public ChatTest {
 protected:
  bool WithMyConfig() const override { return true; }

  void SetUp() override {
    ChatTest::SetUp();
    m_bob = NewUser(kBobId, QStringLiteral("Bob"));
    m_carol = NewUser(kCarolId, QStringLiteral("Carol"));
    auto object = std::make_unique<TCrowd>();
    object->SetCrowdID(kCrowdId);
    std::unique_ptr<TQuarvBase> base = std::move(object);
    m_crowd = static_cast<TCrowd*>(m_app->AllCrowds().GetItem(m_app->AllCrowds().Insert(base)));
    m_crowd->CrowdName = QStringLiteral("Lunch club 午餐群");
    m_crowd->CreateUserID = kBobId;
    m_crowd->RefUserList().Add(m_bob);
    m_crowd->RefUserList().Add(m_app->Me());
    m_app->MyCrowds().Add(m_crowd);
    RegisterChatWindows(*m_services);
  }

  void TearDown() override {
    delete TImCombineChatForm::Existing();
    QList<QPointer<TIMPrivateChatForm>> forms;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* form = qobject_cast<TIMPrivateChatForm*>(widget)) forms << form;
    for (const QPointer<TIMPrivateChatForm>& form : forms) delete form.data();
    ChatTest::TearDown();
  }

  TIMPrivateChatForm* NewChat(TDrawObject* object) { return CreateForm<TIMPrivateChatForm>(object); }

  // Bob, Carol and the crowd hosted, Bob's shown.
  TImCombineChatForm* HostThree() {
    TImCombineChatForm* combined = TImCombineChatForm::Instance();
    combined->HostChatForm(NewChat(m_bob), true);
    combined->HostChatForm(NewChat(m_carol), false);
    combined->HostChatForm(NewChat(m_crowd), false);
    combined->show();
    QCoreApplication::processEvents();
    return combined;
  }

  static TDrawObject* Current(TImCombineChatForm* combined) {
    return combined->CurrentChatForm() != nullptr ? combined->CurrentChatForm()->ChatObject() : nullptr;
  }
  static QStringList Names(TImCombineChatForm* combined) { return combined->ChatingItemListBox->RowTexts(); }
  static void Settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Answers the close dialog with the key while the action runs; false when none showed.
  bool AnswerDialog(const std::function<void(TImConfirmCloseCombineChatForm*)>& answer,
                    const std::function<void()>& action) {
    bool shown = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = TQuarvVclfn::FindForm<TImConfirmCloseCombineChatForm>();
      if (dialog == nullptr) return;
      shown = true;
      answer(dialog);
    });
    action();
    return shown;
  }

  TIMChatFormInfo& Settings() { return CurrentMyConfig()->IMChatFormInfo(); }

  TUser* m_bob = nullptr;
  TUser* m_carol = nullptr;
  TCrowd* m_crowd = nullptr;
};

// Closing the current selects the next; closing the last item selects the
// one before; closing another leaves the current in front; the last
// conversation closes the window. Each closed chat window goes.
TEST_F(ImCombineChatFormTest, ClosingAConversationSelectsItsNeighbour) {
  TImCombineChatForm* combined = HostThree();
  EXPECT_EQ(Names(combined),
            (QStringList{QStringLiteral("Bob"), QStringLiteral("Carol"), m_crowd->CrowdName}));
  EXPECT_EQ(Current(combined), m_bob);
  combined->SelectConversation(m_carol);
  EXPECT_EQ(Current(combined), m_carol);
  EXPECT_EQ(combined->pnlChats->currentWidget(), combined->CurrentChatForm()->pnlFormClient);
  QPointer<TIMPrivateChatForm> carol = combined->CurrentChatForm();

  EXPECT_TRUE(combined->CloseConversation(m_carol));
  Settle();
  EXPECT_TRUE(carol.isNull());
  EXPECT_EQ(Current(combined), m_crowd);
  EXPECT_EQ(Names(combined), (QStringList{QStringLiteral("Bob"), m_crowd->CrowdName}));

  // The last item: the one before.
  EXPECT_TRUE(combined->CloseConversation(m_crowd));
  EXPECT_EQ(Current(combined), m_bob);
  EXPECT_EQ(combined->ChatingItemListBox->SelectedItem()->Partner(), m_bob);

  // Another conversation than the one shown: the shown one stays.
  combined->HostChatForm(NewChat(m_carol), false);
  EXPECT_TRUE(combined->CloseConversation(m_carol));
  EXPECT_EQ(Current(combined), m_bob);

  QPointer<TImCombineChatForm> window = combined;
  EXPECT_TRUE(combined->CloseConversation(m_bob));
  Settle();
  EXPECT_TRUE(window.isNull());
  EXPECT_EQ(TImCombineChatForm::Existing(), nullptr);
}

// A chat whose frame refuses to close stays, current; the close-all loop stops at it.
TEST_F(ImCombineChatFormTest, AChatThatRefusesStaysCurrent) {
  TImCombineChatForm* combined = HostThree();
  TIMPrivateChatForm* bob = combined->FindChatForm(m_bob);
  auto* frame = new TRefusingFrame(bob->pnlFrames);
  bob->AddSideFrame(frame);
  EXPECT_FALSE(combined->CloseConversation(m_bob));
  EXPECT_EQ(Current(combined), m_bob);
  EXPECT_EQ(Names(combined).size(), 3);

  Settings().NeedAlertWhenCloseCombinForm = false;
  Settings().CloseCombineChatFormMode = ccmCloseAllChat;
  combined->SelectConversation(m_carol);
  combined->close();
  Settle();
  // Carol and the crowd went; Bob refused, and the window stays with him.
  ASSERT_NE(TImCombineChatForm::Existing(), nullptr);
  EXPECT_EQ(Names(combined), QStringList{QStringLiteral("Bob")});
  EXPECT_EQ(Current(combined), m_bob);
  // A forced close asks nothing of the frame.
  TGroupDestroyedMsg gone;
  frame->Refuse = true;
  combined->HostChatForm(NewChat(m_crowd), false);
  gone.GroupType = gtCrowd;
  gone.GroupID = kCrowdId;
  m_app->Bus().Send(gone);
  Settle();
  EXPECT_EQ(Names(combined), QStringList{QStringLiteral("Bob")});
}

// Closing the window: one conversation asks nothing; several ask (Esc
// keeps everything, Enter closes all); "do not ask again" stores the mode,
// which the next close uses without asking.
TEST_F(ImCombineChatFormTest, ClosingTheWindowAsksWithSeveralConversations) {
  TImCombineChatForm* single = TImCombineChatForm::Instance();
  single->HostChatForm(NewChat(m_bob), true);
  single->show();
  EXPECT_FALSE(AnswerDialog([](TImConfirmCloseCombineChatForm*) {}, [&] { single->close(); }));
  Settle();
  EXPECT_EQ(TImCombineChatForm::Existing(), nullptr);

  TImCombineChatForm* combined = HostThree();
  ASSERT_TRUE(Settings().NeedAlertWhenCloseCombinForm);
  EXPECT_TRUE(AnswerDialog(
      [](TImConfirmCloseCombineChatForm* dialog) {
        EXPECT_EQ(dialog->lblPrompt->text(), QStringLiteral("关闭此窗口所有会话还是仅关闭当前会话？"));
        QTest::keyClick(dialog, Qt::Key_Escape);
      },
      [&] { combined->close(); }));
  Settle();
  EXPECT_EQ(Names(combined).size(), 3);
  EXPECT_TRUE(Settings().NeedAlertWhenCloseCombinForm);

  // "Close the current one", and do not ask again.
  EXPECT_TRUE(AnswerDialog(
      [](TImConfirmCloseCombineChatForm* dialog) {
        dialog->cbNotAlert->setChecked(true);
        dialog->btnCancel->setFocus();
        QTest::keyClick(dialog->btnCancel, Qt::Key_Space);
      },
      [&] { combined->close(); }));
  Settle();
  EXPECT_EQ(Names(combined), (QStringList{QStringLiteral("Carol"), m_crowd->CrowdName}));
  EXPECT_FALSE(Settings().NeedAlertWhenCloseCombinForm);
  EXPECT_EQ(Settings().CloseCombineChatFormMode, ccmloseCurrentChat);

  // The stored mode, without asking.
  EXPECT_FALSE(AnswerDialog([](TImConfirmCloseCombineChatForm*) {}, [&] { combined->close(); }));
  Settle();
  EXPECT_EQ(Names(combined), QStringList{m_crowd->CrowdName});

  // Enter closes all.
  Settings().NeedAlertWhenCloseCombinForm = true;
  combined->HostChatForm(NewChat(m_bob), false);
  QPointer<TImCombineChatForm> window = combined;
  EXPECT_TRUE(
      AnswerDialog([](TImConfirmCloseCombineChatForm* dialog) { QTest::keyClick(dialog, Qt::Key_Return); },
                   [&] { combined->close(); }));
  Settle();
  EXPECT_TRUE(window.isNull());
  EXPECT_EQ(Settings().CloseCombineChatFormMode, ccmCloseAllChat);
}

// Moving out: each window gets its panel back and shows, the first centred
// on its monitor, then 20 pixels apart; the combined window empties and hides.
TEST_F(ImCombineChatFormTest, MovingWindowsOutCascadesThem) {
  TImCombineChatForm* combined = HostThree();
  const QList<TIMPrivateChatForm*> forms = combined->HostedChatForms();
  ASSERT_EQ(forms.size(), 3);
  EXPECT_FALSE(forms[1]->acCloseAfterSend->isVisible());
  combined->MoveChatFormsOut();
  QCoreApplication::processEvents();
  EXPECT_FALSE(combined->isVisible());
  EXPECT_TRUE(combined->HostedChatForms().isEmpty());
  EXPECT_EQ(combined->ChatingItemListBox->RowCount(), 0);
  const QRect monitor = forms[0]->screen()->availableGeometry();
  EXPECT_EQ(forms[0]->geometry().center(), monitor.center());
  for (int i = 0; i < forms.size(); ++i) {
    EXPECT_TRUE(forms[i]->isVisible());
    EXPECT_EQ(forms[i]->Host(), nullptr);
    EXPECT_EQ(forms[i]->pnlFormClient->parentWidget(), forms[i]);
    if (i > 0) EXPECT_EQ(forms[i]->pos(), forms[i - 1]->pos() + QPoint(20, 20));
  }
  EXPECT_TRUE(forms[1]->acCloseAfterSend->isVisible());
}

// With the setting off (it always reads off), an options change moves nothing.
TEST_F(ImCombineChatFormTest, OptionsChangeWithTheSettingOffMovesNothing) {
  TIMPrivateChatForm* bob = NewChat(m_bob);
  bob->ShowChat();
  bob->move(40, 60);
  QCoreApplication::processEvents();
  Settings().SetCombineChatForm(true);
  ASSERT_TRUE(FormOpenersIn(*m_services).ApplyCombineChatMode);
  FormOpenersIn(*m_services).ApplyCombineChatMode();
  QCoreApplication::processEvents();
  EXPECT_EQ(bob->Host(), nullptr);
  EXPECT_TRUE(bob->isVisible());
  EXPECT_EQ(bob->pos(), QPoint(40, 60));
  ASSERT_NE(TImCombineChatForm::Existing(), nullptr);
  EXPECT_FALSE(TImCombineChatForm::Existing()->isVisible());
  EXPECT_EQ(TImCombineChatForm::Existing()->ChatingItemListBox->RowCount(), 0);
}

// A text or an invitation for a conversation not shown marks it; showing it clears the mark.
TEST_F(ImCombineChatFormTest, NewMessagesMarkConversationsNotShown) {
  TImCombineChatForm* combined = HostThree();
  auto mark = [&](TDrawObject* object) {
    return combined->ChatingItemListBox->Items().Find(object)->NewMessage;
  };
  TChatRecvTextMessageMsg text;
  text.GroupType = gtCrowd;
  text.GroupID = kCrowdId;
  text.FromUserID = kBobId;
  m_app->Bus().Send(text);
  TChatRecvTextMessageMsg mine;
  mine.FromUserID = kBobId;
  m_app->Bus().Send(mine);
  EXPECT_TRUE(mark(m_crowd));
  EXPECT_FALSE(mark(m_bob));
  EXPECT_FALSE(mark(m_carol));
  combined->SelectConversation(m_crowd);
  EXPECT_FALSE(mark(m_crowd));
  // The hosted window's ShowChat selects its conversation in the combined window.
  combined->FindChatForm(m_carol)->ShowChat();
  EXPECT_EQ(Current(combined), m_carol);
}

// A kick closes the hosted crowd's conversation without a question.
TEST_F(ImCombineChatFormTest, ForcedCloseWhileHostedClosesTheConversation) {
  TImCombineChatForm* combined = HostThree();
  combined->SelectConversation(m_crowd);
  combined->FindChatForm(m_crowd)->SendEditor()->insertPlainText(QStringLiteral("unsent"));
  TGroupMeBeKickedMsg kick;
  kick.GroupType = gtCrowd;
  kick.GroupID = kCrowdId;
  m_app->Bus().Send(kick);
  Settle();
  EXPECT_EQ(Names(combined), (QStringList{QStringLiteral("Bob"), QStringLiteral("Carol")}));
  EXPECT_EQ(Current(combined), m_carol);
  EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(ImCombineChatFormTest, EnglishHasEveryText) {
  palvotest::TShippedLanguageScope scope(QStringLiteral("en_us"));
  ResetStringTables();
  // Empty: hosted panels carry their own windows' texts.
  TImCombineChatForm* combined = TImCombineChatForm::Instance();
  combined->show();
  EXPECT_EQ(palvotest::MissingLanguageKeys(combined), QStringList());
  EXPECT_EQ(palvotest::HanTexts(combined), QStringList());
  std::unique_ptr<TImConfirmCloseCombineChatForm> dialog(
      CreateForm<TImConfirmCloseCombineChatForm>(combined));
  EXPECT_EQ(palvotest::MissingLanguageKeys(dialog.get()), QStringList());
  EXPECT_EQ(palvotest::HanTexts(dialog.get()), QStringList());
  EXPECT_EQ(dialog->btnOk->text(), QStringLiteral("Close all"));
  dialog.reset();
  delete combined;
  ResetStringTables();
}

TEST_F(ImCombineChatFormTest, Screenshots) {
  // The chat windows of the previous picture go with it: every open window follows each skin change.
  QList<QPointer<TIMPrivateChatForm>> previous;
  SaveScreenshots(QStringLiteral("chat-combined-three"), [this, &previous]() -> QWidget* {
    for (const QPointer<TIMPrivateChatForm>& form : previous) delete form.data();
    TImCombineChatForm* combined = HostThree();
    previous.clear();
    for (TIMPrivateChatForm* form : combined->HostedChatForms()) previous << form;
    combined->MarkNewMessage(m_crowd);
    combined->ChatingItemListBox->DrawOptions().SetHotObject(m_carol);
    return combined;
  });
  SaveScreenshots(QStringLiteral("chat-combined-close-dialog"),
                  [] { return CreateForm<TImConfirmCloseCombineChatForm>(nullptr); });
}

}  // namespace
}  // namespace quarv::chattest
