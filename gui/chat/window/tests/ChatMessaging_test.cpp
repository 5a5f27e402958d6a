// The chat window's messaging: the send gate and the content check, the
// send keys and the fast-reply menu, what a send leaves behind (request,
// recent row, view, editor), receiving as a table (conversation, payload,
// receipts, shakes, hidden windows, sounds, automatic replies), send
// results, shakes on the test clock, the font bar, pictures and emoticons.

#include <QAbstractScrollArea>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include "ChatTest.h"
#include "ChatViewMessages.h"
#include "GuiCoreTest.h"
#include "RecordingSoundOutput.h"
#include "hubrix/MessageIds.h"
#include "quarv/ChatMessageInfo.h"
#include "quarv/ChatMsgs.h"
#include "quarv/ChatRecvBalloonView.h"
#include "quarv/ChatRecvRichView.h"
#include "quarv/ChatRecvView.h"
#include "quarv/ChatWindows.h"
#include "quarv/Crowd.h"
#include "quarv/FormOpeners.h"
#include "quarv/IMChatHistoryFram.h"
#include "quarv/IMPrivateChatFrm.h"
#include "quarv/ImMsgs.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvStr.h"
#include "quarv/QuarvSysfn.h"
#include "quarv/QuarvSystem.h"
#include "quarv/SoundPlayer.h"
#include "quarv/TextPicChatBalloon.h"
#include "quarv/UIQMsgs.h"
#include "quarv/UserDB.h"
#include "quarv/UserDBClasses.h"

namespace quarv::chattest {
namespace {

namespace msg = hubrix::msg;

constexpr int64_t kCrowdId = 9201;

class ChatMessagingTest : public ChatTest {
 protected:
  bool WithMyConfig() const override { return true; }

  void SetUp() override {
    ChatTest::SetUp();
    m_services->Provide<TSoundPlayer>(
        std::make_shared<TSoundPlayer>(std::make_unique<appcoretest::TRecordingOutput>(&sounds)));
    m_bob = NewUser(kBobId, QStringLiteral("Bob"));
    m_bob->IMUserInfo().SetStatus(usOnline);
    m_carol = NewUser(kCarolId, QStringLiteral("Carol"));
    auto& openers = FormOpenersIn(*m_services);
    openers.ShowSystemOptions = [this](QWidget*, TSysOptionsPage page) {
      calls << QStringLiteral("options %1").arg(static_cast<int>(page));
    };
    RegisterChatWindows(*m_services);
    Config().SysSoundInfo().FriendMsgSoundFile = SoundFile(QStringLiteral("friend.wav"));
    Config().SysSoundInfo().GroupMsgSoundFile = SoundFile(QStringLiteral("group.wav"));
    Config().SysHotkeyInfo().SendMsgMode = ksmEnter;
  }

  void TearDown() override {
    QList<QPointer<TIMPrivateChatForm>> forms;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* form = qobject_cast<TIMPrivateChatForm*>(widget)) forms << form;
    for (const QPointer<TIMPrivateChatForm>& form : forms) delete form.data();
    ChatTest::TearDown();
  }

  static TMyConfig& Config() { return *CurrentMyConfig(); }

  QString SoundFile(const QString& name) {
    const QString path = m_files.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write("RIFF");
    return path;
  }

  TCrowd* NewCrowd() {
    auto object = std::make_unique<TCrowd>();
    object->SetCrowdID(kCrowdId);
    std::unique_ptr<TQuarvBase> base = std::move(object);
    TCrowd* crowd = static_cast<TCrowd*>(m_app->AllCrowds().GetItem(m_app->AllCrowds().Insert(base)));
    crowd->CrowdName = QStringLiteral("Anglers");
    crowd->CreateUserID = kBobId;
    for (TUser* user : {m_bob, m_carol, m_app->Me()}) crowd->RefUserList().Add(user);
    m_app->MyCrowds().Add(crowd);
    return crowd;
  }

  TIMPrivateChatForm* Form(TDrawObject* object, bool show = true) {
    auto* form = CreateForm<TIMPrivateChatForm>(object);
    if (show) {
      form->show();
      QCoreApplication::processEvents();
    }
    return form;
  }

  static void Type(TIMPrivateChatForm* form, const QString& text) {
    form->SendEditor()->ClearContent();
    form->SendEditor()->insertPlainText(text);
  }

  static QStringList Rows(TIMPrivateChatForm* form) { return form->RecvView()->RichView()->RowTexts(); }

  static QString EditorText(TIMPrivateChatForm* form) { return form->SendEditor()->toPlainText(); }

  QString PromptText(TIMPrivateChatForm* form) const {
    return form->lblPrompt->isVisibleTo(form) ? form->lblPrompt->text() : QString();
  }

  // The text requests an action sent.
  QStringList Sent(const std::function<void()>& action) {
    QStringList texts;
    for (const QString& request : Requests(action))
      if (request.startsWith(QStringLiteral("ChatSendTextMessage("))) texts << request;
    return texts;
  }

  // A message as the chat module reports it.
  void Receive(int groupType, int64_t groupId, int64_t from, const QString& id, const QByteArray& payload,
               int64_t time = kNow + 60) {
    ParamXml p;
    p.AddInt(groupType).AddLongLong(groupId).AddLongLong(from).AddLongLong(kMyId).AddLongLong(time);
    p.AddString(id.toStdString()).AddBytes(payload.constData(), static_cast<int>(payload.size()));
    InjectAndWait<TChatRecvTextMessageMsg>(msg::kOnChatRecvTextMessage, p.ToString());
  }

  // Lets the event loop go idle once: the idle queue plays the sounds.
  static void RunIdle() {
    QEventLoop loop;
    QTimer::singleShot(1, &loop, &QEventLoop::quit);
    loop.exec();
  }

  static QByteArray Xml(const TChatData& chatData) { return chatData.SaveToXmlUtf8(true); }

  QString RecentRows() {
    m_app->MyUserDB()->Flush();
    return Sqlite3(m_app->MyUserDB()->FileName(),
                   QStringLiteral("select GroupType, GroupID, RemoteUserID, FromUserID, ToUserID, ReadState, "
                                  "MsgID from Recents order by ID;"));
  }

  QTemporaryDir m_files;
  TUser* m_bob = nullptr;
  TUser* m_carol = nullptr;
  QStringList sounds;
  QStringList calls;
};

// A picture of the bytes its PNG takes; random pixels do not compress.
std::unique_ptr<TGraphic> NoisePicture(int width, int height, uint32_t seed) {
  QImage image(width, height, QImage::Format_ARGB32);
  uint32_t value = seed;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      value = value * 1664525u + 1013904223u;
      image.setPixel(x, y, value | 0xFF000000u);
    }
  auto graphic = std::make_unique<TGraphic>(TGraphicKind::Png);
  graphic->SetImage(image);
  return graphic;
}

void AddPicture(TChatData& chatData, std::unique_ptr<TGraphic> graphic) {
  auto item = std::make_unique<TPictureChatItem>();
  item->FileExt = QStringLiteral(".png");
  item->GUID = QStringLiteral("pic-%1").arg(chatData.ItemList()->GetCount());
  item->SetPicture(std::move(graphic));
  chatData.ItemList()->Add(std::move(item));
}

int64_t PngBytes(const TGraphic& graphic) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  graphic.SaveToStream(buffer);
  return buffer.size();
}

// The content check at its limits: pictures, XML bytes, picture bytes.
TEST_F(ChatMessagingTest, ContentCheckAtItsLimits) {
  using C = TChatContentCheck;
  // Pictures: ten pass, eleven do not.
  for (const auto& [count, expected] :
       std::vector<std::pair<int, C>>{{10, C::Ok}, {11, C::TooManyPictures}}) {
    TChatData chatData;
    for (int i = 0; i < count; ++i) AddPicture(chatData, SolidGraphic(QSize(4, 4), Qt::red));
    EXPECT_EQ(TIMPrivateChatForm::CheckContent(chatData), expected) << count;
  }
  // XML: a text padded to exactly 51200 bytes passes, one byte more does not.
  auto sized = [](int extra) {
    auto chatData = std::make_unique<TChatData>();
    TChatSendEditor::BuildChatData(*chatData, QStringLiteral("x"), MessageFont());
    auto* text = static_cast<TTextChatItem*>(chatData->ItemList()->GetItem(0));
    const int base = static_cast<int>(chatData->SaveToXmlUtf8(true).size());
    text->Text += QString(TIMPrivateChatForm::kMaxXmlBytes - base + extra, QLatin1Char('y'));
    return chatData;
  };
  EXPECT_EQ(sized(0)->SaveToXmlUtf8(true).size(), TIMPrivateChatForm::kMaxXmlBytes);
  EXPECT_EQ(TIMPrivateChatForm::CheckContent(*sized(0)), C::Ok);
  EXPECT_EQ(TIMPrivateChatForm::CheckContent(*sized(1)), C::TextTooLarge);
  // Pictures' bytes: filled up to exactly 5,242,880 with a last picture of
  // the remainder's size found by search; one byte more is refused.
  TChatData big;
  int64_t total = 0;
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    auto picture = NoisePicture(560, 560, seed);
    total += PngBytes(*picture);
    AddPicture(big, std::move(picture));
  }
  const int64_t rest = TIMPrivateChatForm::kMaxPictureBytes - total;
  ASSERT_GT(rest, 0);
  // Exact byte counts are reached with an uncompressed tail: a picture
  // saved as BMP has a size of its header plus its rows.
  auto bmp = [](int width, int height) {
    auto graphic = std::make_unique<TGraphic>(TGraphicKind::Bitmap);
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    graphic->SetImage(image);
    return graphic;
  };
  const int64_t header = PngBytes(*bmp(4, 1)) - (PngBytes(*bmp(4, 2)) - PngBytes(*bmp(4, 1)));
  const int64_t row4 = PngBytes(*bmp(4, 2)) - PngBytes(*bmp(4, 1));
  ASSERT_GT(row4, 0);
  const int64_t perPixel = row4 / 4;
  // rest = header + perPixel * width * height with a width of whole 4-byte
  // rows; a small second BMP takes what no such size reaches.
  int width = 0;
  int height = 0;
  int extraRows = 0;
  for (int k = 0; k < 200 && width == 0; ++k) {
    const int64_t left = rest - (k > 0 ? header + k * row4 : 0) - header;
    for (int w = 2000; w >= 4 && width == 0; w -= 4)
      if (left > 0 && left % (perPixel * w) == 0) {
        width = w;
        height = static_cast<int>(left / (perPixel * w));
        extraRows = k;
      }
  }
  ASSERT_GT(width, 0);
  if (extraRows > 0) AddPicture(big, bmp(4, extraRows));
  AddPicture(big, bmp(width, height));
  EXPECT_EQ(TIMPrivateChatForm::CheckContent(big), C::Ok);
  AddPicture(big, SolidGraphic(QSize(1, 1), Qt::red));
  EXPECT_EQ(TIMPrivateChatForm::CheckContent(big), C::PicturesTooLarge);
}

// The send gate through the window: offline, a crowd I left, the rate; a
// refusal keeps the editor's content, a content refusal still starts the rate.
TEST_F(ChatMessagingTest, SendGateAsATable) {
  TCrowd* crowd = NewCrowd();
  TIMPrivateChatForm* form = Form(m_bob);
  TIMPrivateChatForm* crowdForm = Form(crowd);
  Type(form, QStringLiteral("first"));
  EXPECT_EQ(Sent([&] { form->SendEditorContent(); }).size(), 1);
  EXPECT_EQ(EditorText(form), QString());

  struct Case {
    const char* name;
    std::function<void()> before;
    TIMPrivateChatForm* target;
    int advanceMs;
    bool sent;
    QString box;
    bool tooFast;
  };
  const std::vector<Case> cases = {
      {"999 ms after the last", [] {}, form, 999, false, QString(), true},
      {"1000 ms after the last", [] {}, form, 1, true, QString(), false},
      {"a crowd I left", [this, crowd] { m_app->MyCrowds().Remove(crowd); }, crowdForm, 5000, false,
       crowdForm->ResSendCrowdMsgFailure.Text(), false},
      {"a crowd I am in", [this, crowd] { m_app->MyCrowds().Add(crowd); }, crowdForm, 0, true, QString(),
       false},
  };
  for (const Case& c : cases) {
    c.before();
    m_clock.Advance(c.advanceMs);
    boxes.clear();
    Type(c.target, QStringLiteral("hello"));
    const QStringList sent = Sent([&] { c.target->SendEditorContent(); });
    EXPECT_EQ(sent.size(), c.sent ? 1 : 0) << c.name;
    EXPECT_EQ(EditorText(c.target), c.sent ? QString() : QStringLiteral("hello")) << c.name;
    EXPECT_EQ(boxes, c.box.isEmpty() ? QStringList() : QStringList{c.box}) << c.name;
  }

  // A message the content check refuses starts the 999 ms all the same.
  m_clock.Advance(5000);
  for (int i = 0; i <= TIMPrivateChatForm::kMaxMsgPictures; ++i)
    form->SendEditor()->InsertGraphic(*SolidGraphic(QSize(4, 4), Qt::green));
  EXPECT_TRUE(Sent([&] { form->SendEditorContent(); }).isEmpty());
  EXPECT_EQ(PromptText(form), WideFormat(AppStr().MsgPicCountTooManyFmt, 10));
  Type(form, QStringLiteral("corrected"));
  m_clock.Advance(500);
  EXPECT_TRUE(Sent([&] { form->SendEditorContent(); }).isEmpty());
  EXPECT_EQ(EditorText(form), QStringLiteral("corrected"));
  // An automatic reply is never held back.
  Config().UserReplyInfo().AutoReplyChecked = true;
  Config().UserReplyInfo().AutoReplyList().AddStr(QStringLiteral("Out fishing"));
  m_app->Me()->IMUserInfo().SetStatus(usAway);
  const QStringList auto1 = Sent([&] {
    Receive(gtNone, 0, kBobId, QStringLiteral("in-1"), Xml(*TextMessage(QStringLiteral("there?"))));
  });
  EXPECT_EQ(auto1.size(), 1);

  // Offline: an information box, nothing sent, the text kept.
  TImServerDisconnectedMsg lost;
  m_app->Bus().Send(lost);
  m_clock.Advance(5000);
  boxes.clear();
  Type(form, QStringLiteral("hello"));
  EXPECT_TRUE(Sent([&] { form->SendEditorContent(); }).isEmpty());
  EXPECT_EQ(boxes, QStringList{AppStr().CannotSendCmdWhenOffline});
  EXPECT_EQ(EditorText(form), QStringLiteral("hello"));
}

// Enter, Shift+Enter, Ctrl+Enter by the send mode; Alt+S; an empty editor.
TEST_F(ChatMessagingTest, SendKeysByMode) {
  TIMPrivateChatForm* form = Form(m_bob);
  TChatSendEditor* editor = form->SendEditor();
  auto press = [&](Qt::KeyboardModifiers modifiers) {
    m_clock.Advance(1000);
    return Sent([&] { QTest::keyClick(editor, Qt::Key_Return, modifiers); }).size();
  };
  struct Case {
    TKeySendMode mode;
    Qt::KeyboardModifiers modifiers;
    bool sends;
  };
  for (const Case& c : std::vector<Case>{{ksmEnter, Qt::NoModifier, true},
                                         {ksmEnter, Qt::ShiftModifier, false},
                                         {ksmEnter, Qt::ControlModifier, false},
                                         {ksmCtrlEnter, Qt::NoModifier, false},
                                         {ksmCtrlEnter, Qt::ShiftModifier, false},
                                         {ksmCtrlEnter, Qt::ControlModifier, true}}) {
    Config().SysHotkeyInfo().SendMsgMode = c.mode;
    Type(form, QStringLiteral("line"));
    const int blocks = editor->document()->blockCount();
    EXPECT_EQ(press(c.modifiers), c.sends ? 1 : 0) << c.mode << " " << c.modifiers;
    if (c.sends) {
      EXPECT_TRUE(editor->IsEmpty());
    } else {
      EXPECT_EQ(editor->document()->blockCount(), blocks + 1) << c.mode << " " << c.modifiers;
    }
  }
  // A full editor takes no new line.
  Config().SysHotkeyInfo().SendMsgMode = ksmEnter;
  editor->SetMaxTextLength(4);
  Type(form, QStringLiteral("full"));
  EXPECT_EQ(press(Qt::ShiftModifier), 0);
  EXPECT_EQ(editor->document()->blockCount(), 1);
  editor->SetMaxTextLength(TChatSendEditor::kMaxTextLength);
  // Enter and Alt+S with an empty editor say so and send nothing.
  Type(form, QString());
  EXPECT_EQ(press(Qt::NoModifier), 0);
  EXPECT_EQ(PromptText(form), form->ResCannotSendEmptyMsg.Text());
  EXPECT_EQ(form->acSendChatMsg->shortcut(), QKeySequence(Qt::ALT | Qt::Key_S));
  m_clock.Advance(1000);
  EXPECT_TRUE(Sent([&] { form->acSendChatMsg->trigger(); }).isEmpty());
  Type(form, QStringLiteral("by Alt+S"));
  EXPECT_EQ(Sent([&] { form->acSendChatMsg->trigger(); }).size(), 1);
}

// Send with an empty editor: the fast-reply menu, its entries and the
// settings entry at the end; an entry is sent.
TEST_F(ChatMessagingTest, FastReplyMenu) {
  Config().UserReplyInfo().FastReplyList().AddStr(QStringLiteral("On my way"));
  Config().UserReplyInfo().FastReplyList().AddStr(QStringLiteral("Call me\r\nlater"));
  TIMPrivateChatForm* form = Form(m_bob);
  form->btnSendMessage->click();
  ASSERT_EQ(menus.size(), 1u);
  QStringList items;
  for (QAction* action : menus[0]->actions())
    items << (action->isSeparator() ? QStringLiteral("-") : action->text());
  EXPECT_EQ(items, (QStringList{QStringLiteral("On my way"), QStringLiteral("Call melater"),
                                QStringLiteral("-"), form->ResFastReplySettings.Text()}));
  EXPECT_EQ(menus[0]->actions()[1]->toolTip(), QStringLiteral("Call me\r\nlater"));
  menus[0]->actions().last()->trigger();
  EXPECT_EQ(calls,
            QStringList{QStringLiteral("options %1").arg(static_cast<int>(TSysOptionsPage::AutoReply))});
  const QStringList sent = Sent([&] { menus[0]->actions()[1]->trigger(); });
  ASSERT_EQ(sent.size(), 1);
  EXPECT_TRUE(sent[0].contains(QStringLiteral("Call me"))) << sent[0].toStdString();
  EXPECT_TRUE(sent[0].contains(QStringLiteral("later")));
  EXPECT_TRUE(form->SendEditor()->IsEmpty());
  // With text the button sends.
  menus.clear();
  m_clock.Advance(1000);
  Type(form, QStringLiteral("typed"));
  EXPECT_EQ(Sent([&] { form->btnSendMessage->click(); }).size(), 1);
  EXPECT_TRUE(menus.empty());
}

// After a send: the request with the conversation's address and XML that
// reads back as the same items, the recent row and its notice, the view,
// the editor; close-after-send for a user window.
TEST_F(ChatMessagingTest, WhatASendLeavesBehind) {
  TIMPrivateChatForm* form = Form(m_bob);
  QList<int> readStates;
  QObject owner;
  m_app->Bus().AddListener<TUIIMNewRecentMsg>(&owner, [&](TUIIMNewRecentMsg& msg) {
    readStates << msg.ReadState;
    EXPECT_EQ(msg.DestObject, static_cast<const TRttiObject*>(m_bob));
  });
  Type(form, QStringLiteral("see https://example.com/lake"));
  TChatData expected;
  form->SendEditor()->GetChatData(expected);
  const QStringList sent = Sent([&] { form->SendEditorContent(); });
  ASSERT_EQ(sent.size(), 1);
  // ChatSendTextMessage(groupType|groupId|toUserId|messageId|xml...)
  const QStringList values = sent[0].mid(20, sent[0].size() - 21).split(QLatin1Char('|'));
  ASSERT_GE(values.size(), 5);
  EXPECT_EQ(values.mid(0, 3),
            (QStringList{QStringLiteral("0"), QStringLiteral("0"), QString::number(kBobId)}));
  TChatData back;
  ASSERT_TRUE(back.LoadFromReceived(values[4].toUtf8()));
  EXPECT_EQ(ItemLines(back), ItemLines(expected));
  EXPECT_EQ(back.MessageID, values[3]);
  EXPECT_EQ(readStates, QList<int>{rseHasRead});
  EXPECT_EQ(RecentRows(), QStringLiteral("0|0|%1|%2|%1|1|%3").arg(kBobId).arg(kMyId).arg(values[3]));
  EXPECT_TRUE(Rows(form).join(QLatin1Char('\n')).contains(QStringLiteral("see https://example.com/lake")));
  EXPECT_TRUE(form->SendEditor()->IsEmpty());
  EXPECT_TRUE(form->isVisible());

  // Close after send: the flag is kept for the contact and closes the window.
  form->acCloseAfterSend->trigger();
  EXPECT_TRUE(m_app->MyUserDB()->UsersTable().GetCloseChatAfterSend(kBobId));
  m_clock.Advance(1000);
  Type(form, QStringLiteral("bye"));
  QPointer<TIMPrivateChatForm> alive(form);
  form->SendEditorContent();
  ASSERT_TRUE(appcoretest::ProcessUntil([&] { return alive.isNull() || !alive->isVisible(); }));
}

// Receiving, as a table: what shows in the view, the recent rows, sounds
// and automatic replies.
TEST_F(ChatMessagingTest, ReceivingAsATable) {
  TCrowd* crowd = NewCrowd();
  TIMPrivateChatForm* form = Form(m_bob);
  TIMPrivateChatForm* crowdForm = Form(crowd);
  TGroupFileTransRecordList& records = m_app->GroupFileTransRecords();
  auto record = std::make_unique<TGroupFileTransRecord>();
  record->FileID = QStringLiteral("group-file");
  records.Add(std::move(record));
  auto receipt = [](const QString& fileId, const QString& text) {
    TChatData chatData;
    auto item = std::make_unique<TFileRecvResultChatItem>();
    item->FileID = fileId;
    chatData.ItemList()->Add(std::move(item));
    TChatSendEditor::BuildChatData(chatData, text, MessageFont());
    return chatData.SaveToXmlUtf8(true);
  };
  QByteArray dither;
  {
    TChatData chatData;
    auto item = std::make_unique<TDitherChatItem>();
    item->NewLine = true;
    chatData.ItemList()->Add(std::move(item));
    dither = chatData.SaveToXmlUtf8(true);
  }
  struct Case {
    const char* name;
    TIMPrivateChatForm* target;
    int groupType;
    int64_t groupId;
    int64_t from;
    QByteArray payload;
    QString shown;  // empty: nothing new in the view
    QString sound;
  };
  const QString friendSound = Config().SysSoundInfo().FriendMsgSoundFile;
  const QString groupSound = Config().SysSoundInfo().GroupMsgSoundFile;
  const std::vector<Case> cases = {
      {"another conversation",
       form,
       gtNone,
       0,
       kCarolId,
       Xml(*TextMessage(QStringLiteral("to carol"))),
       {},
       {}},
      {"another crowd",
       crowdForm,
       gtCrowd,
       kCrowdId + 1,
       kBobId,
       Xml(*TextMessage(QStringLiteral("x"))),
       {},
       {}},
      {"an empty payload", form, gtNone, 0, kBobId, QByteArray(" \r\n"), {}, {}},
      {"a plain text", form, gtNone, 0, kBobId, QByteArray("just text"), QStringLiteral("just text"),
       friendSound},
      {"chat XML", form, gtNone, 0, kBobId, Xml(*TextMessage(QStringLiteral("hello alice"))),
       QStringLiteral("hello alice"), friendSound},
      {"in the crowd", crowdForm, gtCrowd, kCrowdId, kCarolId, Xml(*TextMessage(QStringLiteral("hi all"))),
       QStringLiteral("hi all"), groupSound},
      {"a group file's receipt",
       form,
       gtNone,
       0,
       kBobId,
       receipt(QStringLiteral("group-file"), QStringLiteral("got it")),
       {},
       {}},
      {"another file's receipt", form, gtNone, 0, kBobId,
       receipt(QStringLiteral("file-2"), QStringLiteral("received")), QStringLiteral("received"),
       friendSound},
      {"a shake", form, gtNone, 0, kBobId, dither, {}, {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    sounds.clear();
    const QStringList before = Rows(c.target);
    Receive(c.groupType, c.groupId, c.from, QStringLiteral("in-%1").arg(++n), c.payload);
    RunIdle();
    const QStringList after = Rows(c.target);
    if (c.shown.isEmpty()) {
      if (std::string(c.name) != "a shake") EXPECT_EQ(after, before) << c.name;
    } else {
      EXPECT_TRUE(after.join(QLatin1Char('\n')).contains(c.shown)) << c.name;
      EXPECT_GT(after.size(), before.size()) << c.name;
    }
    EXPECT_EQ(sounds, c.sound.isEmpty() ? QStringList() : QStringList{c.sound}) << c.name;
  }
  EXPECT_TRUE(form->IsShaking());

  // Sounds follow the settings.
  Config().SysSoundInfo().FriendMsgSoundEnabled = false;
  sounds.clear();
  Receive(gtNone, 0, kBobId, QStringLiteral("quiet-1"), Xml(*TextMessage(QStringLiteral("quiet"))));
  RunIdle();
  EXPECT_TRUE(sounds.isEmpty());
  Config().SysSoundInfo().FriendMsgSoundEnabled = true;
  Config().SysSoundInfo().DisableAllSounds = true;
  Receive(gtNone, 0, kBobId, QStringLiteral("quiet-2"), Xml(*TextMessage(QStringLiteral("quiet"))));
  RunIdle();
  EXPECT_TRUE(sounds.isEmpty());
}

// A received picture is watched for, and shows the waiting picture until
// its binary arrives.
TEST_F(ChatMessagingTest, ReceivedPictureIsWatchedFor) {
  TIMPrivateChatForm* form = Form(m_bob);
  TChatData chatData;
  AddPicture(chatData, SolidGraphic(QSize(8, 8), Qt::red));
  auto* item = static_cast<TPictureChatItem*>(chatData.ItemList()->GetItem(0));
  item->GUID = QStringLiteral("0a1b2c3d-picture");
  item->Width = 8;
  item->Height = 8;
  const QStringList requests =
      Requests([&] { Receive(gtNone, 0, kBobId, chatData.MessageID, Xml(chatData)); });
  EXPECT_EQ(requests.filter(QStringLiteral("ChatMonitorRecvBinary(2|0a1b2c3d-picture")).size(), 1)
      << requests.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(QFileInfo::exists(TPalvofn::GetLocalizedImageFile(QStringLiteral("Chat/PicMsgThumb.gif"))));
  // The waiting picture until the file arrives; then the file's picture,
  // as the probe reads it.
  const QStringList waiting = form->property("Pictures").toStringList();
  ASSERT_EQ(waiting.size(), 1);
  EXPECT_TRUE(waiting[0].startsWith(QStringLiteral("0a1b2c3d-picture "))) << waiting[0].toStdString();
  const QString file = m_files.filePath(QStringLiteral("arrived.png"));
  ASSERT_TRUE(SolidGraphic(QSize(30, 20), Qt::blue)->Image().save(file));
  form->RecvView()->PictureArrived(QStringLiteral("0a1b2c3d-picture"), file);
  EXPECT_EQ(form->property("Pictures").toStringList(), QStringList{QStringLiteral("0a1b2c3d-picture 30x20")});
}

// A received shake with AcceptDither on and off: no sound either way, in
// the view's recent row all the same.
TEST_F(ChatMessagingTest, ReceivedShakes) {
  TIMPrivateChatForm* form = Form(m_bob);
  for (bool accept : {false, true}) {
    TChatData chatData;
    auto item = std::make_unique<TDitherChatItem>();
    item->NewLine = true;
    chatData.ItemList()->Add(std::move(item));
    Config().IMChatFormInfo().AcceptDither = accept;
    sounds.clear();
    const int before = form->RecvView()->BalloonView()->Balloons().Count();
    Receive(gtNone, 0, kBobId, chatData.MessageID, Xml(chatData));
    RunIdle();
    EXPECT_EQ(form->IsShaking(), accept);
    EXPECT_TRUE(sounds.isEmpty());
    EXPECT_GT(form->RecvView()->BalloonView()->Balloons().Count(), before);
    EXPECT_TRUE(RecentRows().endsWith(chatData.MessageID));
  }
}

// A hidden window made by the main window's route: the message shows once,
// new below the history's notice line (also after it is shown), the recent
// row is unread, the window shows only with AutoShowForm.
TEST_F(ChatMessagingTest, HiddenWindowFromTheMainWindowsRoute) {
  const TFormOpeners& openers = FormOpenersIn(*m_services);
  auto older = TextMessage(QStringLiteral("an earlier word"));
  m_app->MyUserDB()->HistoriesTable().Insert(gtNone, *older, kNow, 0, kMyId, kBobId, kBobId, 0);
  for (bool autoShow : {false, true}) {
    Config().IMChatFormInfo().AutoShowForm = autoShow;
    const QString id = QStringLiteral("hidden-%1").arg(autoShow);
    // The user database stores the message before any window sees it.
    TChatRecvTextMessageMsg text;
    text.GroupType = gtNone;
    text.FromUserID = kBobId;
    text.ToUserID = kMyId;
    text.TimeUTC = kNow + 100;
    text.TextID = id;
    auto message = TextMessage(QStringLiteral("are you there %1").arg(autoShow));
    message->MessageID = id;
    const QByteArray payload = Xml(*message);
    text.SetData(payload.constData(), payload.size());
    m_app->MyUserDB()->HistoriesTable().Insert(gtNone, *message, text.TimeUTC, 0, kMyId, kBobId, kBobId, 0);
    auto* form = qobject_cast<TIMPrivateChatForm*>(TPalvoFormfn::CreatePrivateChatForm(m_bob, false));
    ASSERT_NE(form, nullptr);
    ASSERT_FALSE(form->isVisible());
    openers.HandChatEvent(form, text);
    QCoreApplication::processEvents();
    EXPECT_EQ(Rows(form).filter(QStringLiteral("are you there %1").arg(autoShow)).size(), 1) << autoShow;
    EXPECT_TRUE(RecentRows().endsWith(QStringLiteral("|0|") + id)) << RecentRows().toStdString();
    EXPECT_EQ(form->isVisible(), autoShow);
    form->show();
    QCoreApplication::processEvents();
    const QStringList balloons = form->RecvView()->BalloonView()->RowTexts();
    const qsizetype line = balloons.indexOf(QStringLiteral("以上是历史消息"));
    ASSERT_GE(line, 0) << balloons.join(u'|').toStdString();
    const auto rowOf = [&](const QString& text) {
      for (qsizetype i = 0; i < balloons.size(); ++i)
        if (balloons[i].contains(text)) return i;
      return qsizetype{-1};
    };
    EXPECT_LT(rowOf(QStringLiteral("an earlier word")), line);
    EXPECT_GT(rowOf(QStringLiteral("are you there %1").arg(autoShow)), line)
        << balloons.join(u'|').toStdString();
    // Only this window's message is new: the one of the first round is history now.
    if (autoShow) EXPECT_LT(rowOf(QStringLiteral("are you there 0")), line);
    // A sender the registry does not know shows nothing.
    TChatRecvTextMessageMsg stranger = text;
    stranger.FromUserID = 8888;
    stranger.TextID = QStringLiteral("stranger");
    const QStringList before = Rows(form);
    openers.HandChatEvent(form, stranger);
    EXPECT_EQ(Rows(form), before);
    delete form;
  }
}

// Automatic replies: by my status, the setting and the index; never to an
// automatic reply; only in one-to-one chats.
TEST_F(ChatMessagingTest, AutomaticReplies) {
  TCrowd* crowd = NewCrowd();
  Form(m_bob);
  Form(crowd);
  TUserReplyInfo& reply = Config().UserReplyInfo();
  reply.AutoReplyList().AddStr(QStringLiteral("first answer"));
  reply.AutoReplyList().AddStr(QStringLiteral("second answer see www.example.com"));
  struct Case {
    TUserStatusEnum status;
    bool checked;
    int index;
    bool incomingAuto;
    int groupType;
    QString expected;  // empty: no reply
  };
  const std::vector<Case> cases = {
      {usAway, true, 1, false, gtNone, QStringLiteral("second answer")},
      {usBuzy, true, 7, false, gtNone, QStringLiteral("first answer")},
      {usQuiet, true, 0, false, gtNone, QStringLiteral("first answer")},
      {usOnline, true, 0, false, gtNone, {}},
      {usHidden, true, 0, false, gtNone, {}},
      {usAway, false, 0, false, gtNone, {}},
      {usAway, true, 0, true, gtNone, {}},
      {usAway, true, 0, false, gtCrowd, {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    m_app->Me()->IMUserInfo().SetStatus(c.status);
    reply.AutoReplyChecked = c.checked;
    reply.AutoReplyIndex = c.index;
    auto incoming = TextMessage(QStringLiteral("ping"));
    incoming->IsAutoReply = c.incomingAuto;
    const QStringList sent = Sent([&] {
      Receive(c.groupType, c.groupType == gtCrowd ? kCrowdId : 0, kBobId, QStringLiteral("auto-%1").arg(++n),
              Xml(*incoming));
    });
    if (c.expected.isEmpty()) {
      EXPECT_TRUE(sent.isEmpty()) << n;
    } else {
      ASSERT_EQ(sent.size(), 1) << n;
      EXPECT_TRUE(sent[0].contains(c.expected)) << n;
      EXPECT_TRUE(sent[0].contains(QStringLiteral("IsAutoReply=\"True\"")) ||
                  sent[0].contains(QStringLiteral("IsAutoReply=\"1\"")) ||
                  sent[0].contains(QStringLiteral("IsAutoReply")))
          << sent[0].toStdString();
    }
  }
}

// A send result marks the message it names; another id changes nothing.
TEST_F(ChatMessagingTest, SendResultMarksTheMessage) {
  TIMPrivateChatForm* form = Form(m_bob);
  Type(form, QStringLiteral("did it arrive?"));
  TChatData sent;
  form->SendEditor()->GetChatData(sent);
  const QStringList requests = Sent([&] { form->SendEditorContent(); });
  ASSERT_EQ(requests.size(), 1);
  const QString id = requests[0].split(QLatin1Char('|')).value(3);
  auto state = [&]() {
    for (int i = 0; i < form->RecvView()->BalloonView()->Balloons().Count(); ++i)
      if (auto* balloon =
              dynamic_cast<TTextPicChatBalloon*>(form->RecvView()->BalloonView()->Balloons().Get(i));
          balloon != nullptr && balloon->MessageID == id)
        return balloon->State;
    return -100;
  };
  EXPECT_EQ(state(), 0);
  auto result = [&](const QString& textId, int code) {
    ParamXml p;
    p.AddInt(gtNone).AddLongLong(0).AddLongLong(kMyId).AddLongLong(kBobId);
    p.AddString(textId.toStdString()).AddInt(code);
    InjectAndWait<TChatSendTextMessageResultMsg>(msg::kOnChatSendTextMesasgeResult, p.ToString());
  };
  result(QStringLiteral("someone-else"), 3);
  EXPECT_EQ(state(), 0);
  EXPECT_TRUE(form->property("MarkedMessages").toStringList().isEmpty());
  result(id, 3);
  EXPECT_EQ(state(), 3);
  EXPECT_EQ(form->property("MarkedMessages").toStringList(), QStringList{id});
}

// Shakes: refused to an offline or hidden user and within 10 s; the window
// moves in 20 steps of 30 ms and comes back to its place.
TEST_F(ChatMessagingTest, ShakesOnTheTestClock) {
  TIMPrivateChatForm* form = Form(m_bob);
  form->move(200, 150);
  const QPoint home = form->pos();
  for (TUserStatusEnum status : {usOffline, usHidden}) {
    m_bob->IMUserInfo().SetStatus(status);
    EXPECT_TRUE(Sent([&] { form->SendDither(); }).isEmpty());
    EXPECT_EQ(PromptText(form), ImStr().CannotsendDither);
  }
  m_bob->IMUserInfo().SetStatus(usOnline);
  Type(form, QStringLiteral("kept"));
  EXPECT_EQ(Sent([&] { form->SendDither(); }).size(), 1);
  EXPECT_TRUE(form->IsShaking());
  EXPECT_EQ(EditorText(form), QStringLiteral("kept"));
  QList<QPoint> places{form->pos()};
  for (int i = 0; i < 20; ++i) {
    m_clock.Advance(TIMPrivateChatForm::kDitherStepMs);
    places << form->pos();
  }
  EXPECT_FALSE(form->IsShaking());
  EXPECT_EQ(form->pos(), home);
  EXPECT_EQ(places[0], home + QPoint(0, -5));
  EXPECT_EQ(places[1], home + QPoint(-5, -5));
  EXPECT_EQ(places[2], home + QPoint(-5, 0));
  EXPECT_EQ(places[3], home);
  // Within 10 s of the last: refused; after: sent.
  m_clock.Advance(10000 - 20 * TIMPrivateChatForm::kDitherStepMs);
  EXPECT_TRUE(Sent([&] { form->SendDither(); }).isEmpty());
  EXPECT_EQ(PromptText(form), form->ResSendDitherTooFast.Text());
  m_clock.Advance(1);
  EXPECT_EQ(Sent([&] { form->SendDither(); }).size(), 1);
}

// The font bar: shown by its action, follows the editor's font, and its
// changes become the default chat font.
TEST_F(ChatMessagingTest, FontBarByKeyboardAndSettings) {
  TIMPrivateChatForm* form = Form(m_bob);
  EXPECT_FALSE(form->pnlFont->isVisible());
  form->acToolFont->trigger();
  EXPECT_TRUE(form->pnlFont->isVisible());
  TVclFont font = form->SendEditor()->CurrTextFont();
  font.Font.setPointSize(30);
  font.Font.setBold(true);
  form->SendEditor()->SetCurrTextFont(font);
  form->RefreshFontBar();
  EXPECT_EQ(form->cbxFontSize->currentText(), QStringLiteral("22"));
  EXPECT_TRUE(form->acFontBold->isChecked());
  // A size typed into the box.
  form->cbxFontSize->clearEditText();
  QTest::keyClicks(form->cbxFontSize->lineEdit(), QStringLiteral("14"));
  EXPECT_EQ(form->SendEditor()->CurrTextFont().Font.pointSize(), 30);
  QTest::keyClick(form->cbxFontSize->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(form->SendEditor()->CurrTextFont().Font.pointSize(), 14);
  TVclFont saved;
  Config().IMChatFormInfo().DefChatFont().AssignTo(saved);
  EXPECT_EQ(saved.Font.pointSize(), 14);
  // Not a number: ignored.
  form->cbxFontSize->setEditText(QStringLiteral("big"));
  QTest::keyClick(form->cbxFontSize->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(form->SendEditor()->CurrTextFont().Font.pointSize(), 14);
  form->acFontItalic->trigger();
  Config().IMChatFormInfo().DefChatFont().AssignTo(saved);
  EXPECT_TRUE(saved.Font.italic());
  form->acToolFont->trigger();
  EXPECT_FALSE(form->pnlFont->isVisible());
}

// The receive area's and the editor's menus show the edit actions that the
// control under the click can run; the editor's font entry shows the font bar.
TEST_F(ChatMessagingTest, EditMenusFollowTheControl) {
  TIMPrivateChatForm* form = Form(m_bob);
  const auto shown = [](QMenu* menu) {
    QStringList names;
    for (QAction* action : menu->actions())
      if (action->isVisible() && !action->isSeparator()) names << action->objectName();
    return names;
  };
  const auto rightClick = [](QWidget* control) {
    auto* area = qobject_cast<QAbstractScrollArea*>(control);
    QWidget* target = area != nullptr ? area->viewport() : control;
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), target->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(target, &event);
  };

  // An empty receive area offers nothing.
  rightClick(form->RecvView()->ViewHandle());
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus[0], form->ppRVMenu);
  EXPECT_EQ(shown(menus[0]), QStringList());
  // With a message.
  TChatMessageInfo info;
  auto incoming = TextMessage(QStringLiteral("Are we still going to the lake?"));
  info.ChatData = incoming.get();
  info.Sender = m_bob;
  info.Time = TQuarvSysfn::UtcUnixToLocal(kNow);
  form->RecvView()->AddMessage(info, 0, true, true);
  menus.clear();
  rightClick(form->RecvView()->ViewHandle());
  ASSERT_EQ(menus.size(), 1u);
  // The balloons have no select-all; a message can be cleared.
  EXPECT_EQ(shown(menus[0]), QStringList{QStringLiteral("acEditClear")});

  // The editor: text selected, the clipboard holding text.
  QApplication::clipboard()->setText(QStringLiteral("from the clipboard"));
  Type(form, QStringLiteral("Bring the boat"));
  form->SendEditor()->selectAll();
  menus.clear();
  rightClick(form->SendEditor());
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus[0], form->ppRVEMenu);
  EXPECT_EQ(shown(menus[0]), (QStringList{QStringLiteral("acEditCut"), QStringLiteral("acEditCopy"),
                                          QStringLiteral("acEditPaste"), QStringLiteral("acEditDelete"),
                                          QStringLiteral("acEditSelectAll"), QStringLiteral("acEditClear"),
                                          QStringLiteral("miFont")}));
  EXPECT_EQ(form->acEditCut->shortcut(), QKeySequence(QKeySequence::Cut));
  // Its font entry toggles the font bar as the tool button does.
  EXPECT_FALSE(form->pnlFont->isVisible());
  form->miFont->trigger();
  EXPECT_TRUE(form->pnlFont->isVisible());
  EXPECT_TRUE(form->acToolFont->isChecked());
}

// Pictures from files: the eleventh refused, a file over 5 MiB refused, an
// unreadable one reported and the next taken.
TEST_F(ChatMessagingTest, PictureFiles) {
  TIMPrivateChatForm* form = Form(m_bob);
  const QString good = m_files.filePath(QStringLiteral("good.png"));
  ASSERT_TRUE(SolidGraphic(QSize(8, 8), Qt::red)->Image().save(good));
  const QString bad = m_files.filePath(QStringLiteral("bad.png"));
  {
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
  }
  const QString huge = m_files.filePath(QStringLiteral("huge.png"));
  {
    QFile file(huge);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(TIMPrivateChatForm::kMaxPictureBytes + 1));
  }
  auto pictures = [&] {
    int text = 0;
    int count = 0;
    form->SendEditor()->GetTextCounts(text, count);
    return count;
  };
  form->InsertPictureFiles({bad, good});
  EXPECT_EQ(boxes, QStringList{WideFormat(AppStr().MsgUnkwnownPicFileFmt, QStringLiteral("bad.png"))});
  EXPECT_EQ(pictures(), 1);
  form->InsertPictureFiles({huge, good});
  EXPECT_EQ(PromptText(form), ImStr().ChatPicTooLarge);
  EXPECT_EQ(pictures(), 1);
  QStringList many;
  for (int i = 0; i < 12; ++i) many << good;
  form->InsertPictureFiles(many);
  EXPECT_EQ(pictures(), 10);
  EXPECT_EQ(PromptText(form), WideFormat(AppStr().MsgPicCountTooManyFmt, 10));
}

// The emoticon picker's place: centred on the face button, 8 pixels above
// the tool bar, or at its bottom when there is no room above.
TEST_F(ChatMessagingTest, FacePickerPlace) {
  const QSize picker(409, 204);
  EXPECT_EQ(TIMPrivateChatForm::FacePickerPos(100, 500, 526, 26, 26, picker, 0),
            QPoint(100 + 26 + 13 - 204, 500 - 204 - 8));
  EXPECT_EQ(TIMPrivateChatForm::FacePickerPos(100, 150, 176, 26, 26, picker, 0),
            QPoint(100 + 26 + 13 - 204, 176));
  EXPECT_EQ(TIMPrivateChatForm::FacePickerPos(100, 212, 238, 26, 26, picker, 0).y(), 0);
}

// A snapshot on the clipboard goes into the editor; the menu's entry keeps
// whether the window hides while the picture is taken.
TEST_F(ChatMessagingTest, SnapshotLandsInTheEditor) {
  TIMPrivateChatForm* form = Form(m_bob);
  QGuiApplication::clipboard()->setImage(BandImage(QSize(60, 40), Qt::white, Qt::blue));
  QCoreApplication::postEvent(form, new QEvent(TPalvoFormfn::kPasteSnapshotEvent));
  QCoreApplication::processEvents();
  int text = 0;
  int pictures = 0;
  form->SendEditor()->GetTextCounts(text, pictures);
  EXPECT_EQ(pictures, 1);
  EXPECT_TRUE(form->SendEditor()->hasFocus() || !form->isActiveWindow());
  const bool before = Config().SysHotkeyInfo().IMHideWhenSnapshot;
  form->acHideWhenSnapshot->trigger();
  EXPECT_EQ(Config().SysHotkeyInfo().IMHideWhenSnapshot, !before);
  EXPECT_EQ(form->btnToolSnapshot->menu(), form->ppSnapshot);
}

TEST_F(ChatMessagingTest, Screenshots) {
  Config().UserReplyInfo().FastReplyList().AddStr(QStringLiteral("On my way"));
  SaveScreenshots(QStringLiteral("chat-messaging-user"), [this] {
    auto* form = CreateForm<TIMPrivateChatForm>(m_bob);
    form->show();
    QCoreApplication::processEvents();
    TChatMessageInfo info;
    auto incoming = TextMessage(QStringLiteral("Are we still going to the lake?"));
    info.ChatData = incoming.get();
    info.Sender = m_bob;
    info.Time = TQuarvSysfn::UtcUnixToLocal(kNow);
    form->RecvView()->AddMessage(info, 0, true, true);
    auto mine = TextMessage(QStringLiteral("Yes, at six."), TChatOrigin::Local);
    info.ChatData = mine.get();
    info.Sender = m_app->Me();
    info.IsMe = true;
    form->RecvView()->AddMessage(info, 0, true, true);
    form->ToggleFontBar();
    Type(form, QStringLiteral("Bring the boat"));
    return form;
  });
  // The window with its history panel beside the conversation.
  SaveScreenshots(QStringLiteral("chat-messaging-history"), [this] {
    auto* form = CreateForm<TIMPrivateChatForm>(m_bob);
    form->show();
    form->ToggleHistory();
    while (form->HistoryFrame() != nullptr && form->HistoryFrame()->Loading())
      QCoreApplication::processEvents();
    return form;
  });
  // The fast-reply menu of the send button with an empty editor, in both
  // languages.
  for (const QString& language : {QStringLiteral("en_us"), QStringLiteral("zh_cn")}) {
    palvotest::TShippedLanguageScope scope(language);
    ResetStringTables();
    std::unique_ptr<TIMPrivateChatForm> form(CreateForm<TIMPrivateChatForm>(m_bob));
    form->show();
    menus.clear();
    form->btnSendMessage->click();
    ASSERT_FALSE(menus.empty());
    menus.back()->popup(form->btnSendMessage->mapToGlobal(QPoint(0, form->btnSendMessage->height())));
    QCoreApplication::processEvents();
    EXPECT_TRUE(palvotest::SaveWindowScreenshot(menus.back(),
                                                QStringLiteral("chat-messaging-fast-replies-") + language));
    menus.back()->hide();
  }
  ResetStringTables();
}

}  // namespace
}  // namespace quarv::chattest
