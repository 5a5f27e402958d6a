// The receive area offscreen against the application object and the
// user's settings: every message in both presentations, the setting
// switched while messages show, stored messages replayed, failed downloads
// shown in both views, and the screenshots of both presentations.

#include "quarv/ChatRecvView.h"

#include <gtest/gtest.h>

#include "ChatTest.h"
#include "ChatViewMessages.h"
#include "quarv/AudioPlayerContent.h"
#include "quarv/ChatMessageInfo.h"
#include "quarv/ChatMsgs.h"
#include "quarv/ChatRecvBalloonView.h"
#include "quarv/ChatRecvRichView.h"
#include "quarv/ConfigClasses.h"
#include "quarv/GraphicContent.h"
#include "quarv/HistoriesTable.h"
#include "quarv/IMAudioMsgPlayerFram.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QMsgMonitor.h"
#include "quarv/QuarvSysfn.h"
#include "quarv/TextPicChatBalloon.h"
#include "quarv/UIQMsgs.h"
#include "quarv/UserDBClasses.h"

namespace quarv::chattest {
namespace recvviewtest {

class ChatRecvViewTest : public ChatTest {
 protected:
  // SetUp and SetShowMode both need the user's settings: the first asserts they exist, the second
  // writes to them without a null check.
  bool WithMyConfig() const override { return true; }

  // The base SetUp must run first, as the settings and Bob are taken from what it prepares. A
  // failed ASSERT here keeps the test body from running.
  void SetUp() override {
    ChatTest::SetUp();
    ASSERT_NE(CurrentMyConfig(), nullptr);
    m_bob = NewUser(kBobId, QStringLiteral("Bob"));
    m_default = SolidGraphic(QSize(20, 20), Qt::lightGray);
  }

  // The area is shown and its pending events are handled before it is returned, so the isVisible
  // checks on its two views mean something.
  TChatRecvView* NewArea() {
    auto* area = Keep(new TChatRecvView());
    area->resize(520, 400);
    area->show();
    QCoreApplication::processEvents();
    return area;
  }

  // The info carries bare pointers to the message and the default picture. Moving the unique_ptr
  // into m_messages afterwards does not move the message itself, so info.ChatData still points to
  // a live object once the call is over.
  void Add(TChatRecvView& area, std::unique_ptr<TChatData> chatData, TUser* sender) {
    TChatMessageInfo info;
    info.ChatData = chatData.get();
    info.Sender = sender;
    info.IsMe = sender == m_app->Me();
    info.Time = m_app->GetServerNow();
    info.DefaultPicture = m_default.get();
    area.AddMessage(info, 0, true, true);
    m_messages.push_back(std::move(chatData));
  }

  // The setting is stored before the bus message goes out, since a receiver that reads it during
  // Send would otherwise see the old mode. The tests check the views right after this call without
  // running the event loop, so the switch has to be complete when Send returns.
  void SetShowMode(TChatMsgShowMode mode) {
    CurrentMyConfig()->IMChatFormInfo().ChatMsgShowMode = mode;
    TUIIMSysOptionsChangedMsg changed;
    WindowCtx().Bus().Send(changed);
  }

  // Drops the time lines, whose text depends on the clock. "10:05" has a colon without a space
  // after it and goes; "Bob: first" and the colon-free "a notice" stay. A test text such as "a:b"
  // without a sender would be dropped too.
  static QStringList Messages(const QStringList& rows) {
    QStringList messages;
    for (const QString& row : rows) {
      if (row.contains(QLatin1Char(':')) && !row.contains(QStringLiteral(": "))) continue;  // a time line
      messages << row;
    }
    return messages;
  }

  TUser* m_bob = nullptr;
  // Its 20 x 20 size is what the download test expects while a picture has not arrived.
  std::unique_ptr<TGraphic> m_default;
  std::vector<std::unique_ptr<TChatData>> m_messages;
};

// Every message goes into both views; switching the setting shows the same
// conversation at once, and the queries follow the visible view.
TEST_F(ChatRecvViewTest, BothViewsHoldEveryMessageAndTheSettingSwitches) {
  // Set before the area exists, so this also covers an area that starts in balloon mode.
  SetShowMode(cmsmBalloon);
  TChatRecvView* area = NewArea();
  Add(*area, TextMessage(QStringLiteral("first")), m_bob);
  Add(*area, TextMessage(QStringLiteral("second"), TChatOrigin::Local), m_app->Me());
  area->AddTextLine(QStringLiteral("a notice"));
  // The notice is missing from this list because the rich view's RowTexts is expected to hold the
  // two messages only, while the balloon view also gives the notice as a row.
  const QStringList expected{QStringLiteral("Bob: first"), QStringLiteral("Alice: second")};
  EXPECT_EQ(area->RichView()->RowTexts(), expected);
  EXPECT_EQ(Messages(area->BalloonView()->RowTexts()), expected + QStringList{QStringLiteral("a notice")});
  EXPECT_FALSE(area->RichViewShown());
  EXPECT_TRUE(area->BalloonView()->isVisible());
  EXPECT_EQ(area->ViewHandle(), area->BalloonView());
  EXPECT_FALSE(area->CanSelectAll());
  EXPECT_FALSE(area->AutoFitPictures());
  EXPECT_FALSE(area->IsEmpty());

  SetShowMode(cmsmRichView);
  EXPECT_TRUE(area->RichViewShown());
  EXPECT_TRUE(area->RichView()->isVisible());
  EXPECT_FALSE(area->BalloonView()->isVisible());
  EXPECT_EQ(area->ViewHandle(), area->RichView());
  EXPECT_TRUE(area->CanSelectAll());
  EXPECT_TRUE(area->AutoFitPictures());
  EXPECT_FALSE(area->HasSelection());
  // Selects in the rich view itself; CanCopy is then asked of the area, which has to pass the
  // question on to the visible view.
  area->RichView()->selectAll();
  EXPECT_TRUE(area->CanCopy());
  EXPECT_EQ(area->SelectedMessageID(), QString());

  SetShowMode(cmsmBalloon);
  EXPECT_TRUE(area->BalloonView()->isVisible());
  // The same rows as before the round trip: switching back neither loses nor doubles a message.
  EXPECT_EQ(Messages(area->BalloonView()->RowTexts()), expected + QStringList{QStringLiteral("a notice")});
  area->Clear();
  EXPECT_TRUE(area->IsEmpty());
  // The area is in balloon mode here, so the hidden rich view is asked separately whether Clear
  // reached it.
  EXPECT_TRUE(area->RichView()->IsEmpty());
}

// A stored message of user 0 shows on the left without sender; one of mine
// on the right; the time is the stored UTC time in local time and the
// state the stored transfer state.
TEST_F(ChatRecvViewTest, HistoryRecordsReplayWithSenderSideAndState) {
  TChatRecvView* area = NewArea();
  struct Case {
    int64_t from;
    int64_t state;
    uint8_t side;
    bool avatar;
    QString rich;
  };
  const std::vector<Case> cases = {
      {0, 0, TBaseChatBalloon::kSideLeft, false, QStringLiteral("stored")},
      {kBobId, 0, TBaseChatBalloon::kSideLeft, true, QStringLiteral("Bob: stored")},
      {kMyId, 5, TBaseChatBalloon::kSideRight, true, QStringLiteral("Alice: stored")},
  };
  for (const Case& c : cases) {
    THistoryRecord record;
    record.FromUserID = c.from;
    record.SaveDate = kNow - 3600;
    record.TransState = c.state;
    auto chatData =
        TextMessage(QStringLiteral("stored"), c.from == kMyId ? TChatOrigin::Local : TChatOrigin::Remote);
    // The record holds the message as XML, so AddHistoryRecord has to rebuild it from the stored
    // form.
    record.Content = chatData->SaveToXmlUtf8(true);
    area->AddHistoryRecord(record);
    const TChatBalloonList& balloons = area->BalloonView()->Balloons();
    // The records pile up in one area, so the newest balloon is the last one. The cast gives null
    // for another kind of balloon, which the ASSERT catches before it is used.
    auto* balloon = dynamic_cast<TTextPicChatBalloon*>(balloons.Get(balloons.Count() - 1));
    ASSERT_NE(balloon, nullptr);
    EXPECT_EQ(balloon->Side(), c.side);
    EXPECT_EQ(balloon->HasAvatar(), c.avatar);
    EXPECT_EQ(balloon->State, c.state);
    EXPECT_EQ(balloon->Time, TQuarvSysfn::UtcUnixToLocal(kNow - 3600));
    EXPECT_EQ(area->RichView()->RowTexts().last(), c.rich);
  }
}

// A failed picture download shows the not-found picture in both views; a
// failed voice download marks the players of both; a result of 0 changes
// nothing.
TEST_F(ChatRecvViewTest, FailedDownloadsShowInBothViews) {
  TChatRecvView* area = NewArea();
  auto picture = TextMessage(QStringLiteral("picture:"));
  picture->ItemList()->Add(PictureItem(QStringLiteral("pic"), QStringLiteral(".png")));
  Add(*area, std::move(picture), m_bob);
  Add(*area, VoiceMessage(QStringLiteral("voice"), 5), m_bob);
  // Measured from the image file itself, so replacing the image does not break the test.
  const QSize notFound =
      TChatPicture::FromFile(TPalvofn::GetLocalizedImageFile(QStringLiteral("Chat/PicMsgNotFound.png")))
          .Size();
  // The picture message is entry 1 and the voice message entry 2, as a time line comes before
  // them. The balloon is looked up again on each call, so the result is the current picture.
  auto balloonPicture = [&] {
    auto* balloon = dynamic_cast<TTextPicChatBalloon*>(area->BalloonView()->Balloons().Get(1));
    return balloon->GraphicPieces().at(0)->Picture().Size();
  };
  // The picture the rich view shows, at its natural size (the hidden view fits it to no width).
  auto richPicture = [&] {
    QString ext;
    return area->RichView()->PictureAt(area->RichView()->FindPicture(QStringLiteral("pic"), ext))->Size();
  };
  auto balloonPlayer = [&] {
    auto* balloon = dynamic_cast<TTextPicChatBalloon*>(area->BalloonView()->Balloons().Get(2));
    return balloon->Players().at(0)->Player->TransState();
  };
  auto send = [](int type, const QString& id, int result) {
    TChatMonitorRecvBinaryResultMsg msg;
    msg.BinaryType = type;
    msg.BinaryID = id;
    msg.DownloadResult = result;
    WindowCtx().Bus().Send(msg);
  };
  // Read rather than assumed, so the check after result 0 compares with the player's real starting
  // state.
  const int playerBefore = balloonPlayer();
  send(TChatData::kPictureBinary, QStringLiteral("pic"), 0);
  send(TChatData::kAudioBinary, QStringLiteral("voice"), 0);
  EXPECT_EQ(balloonPicture(), QSize(20, 20));
  EXPECT_EQ(richPicture(), QSize(20, 20));
  EXPECT_EQ(balloonPlayer(), playerBefore);
  send(TChatData::kPictureBinary, QStringLiteral("pic"), 404);
  EXPECT_EQ(balloonPicture(), notFound);
  EXPECT_EQ(richPicture(), notFound);
  // The player takes the result over as its state, 2 here, while for the picture 404 only leads to
  // the not-found image.
  send(TChatData::kAudioBinary, QStringLiteral("voice"), 2);
  EXPECT_EQ(balloonPlayer(), 2);
  // Stops the test before Players()[0] could index an empty list.
  ASSERT_EQ(area->RichView()->Players().size(), 1u);
  EXPECT_EQ(area->RichView()->Players()[0]->TransState(), 2);
}

TEST_F(ChatRecvViewTest, Screenshots) {
  const auto conversation = [this](TChatRecvView& area) {
    Add(area, TextMessage(QStringLiteral("Are you coming to the review at three?")), m_bob);
    Add(area, TextMessage(QStringLiteral("Yes, see you there."), TChatOrigin::Local), m_app->Me());
    area.AddTextLine(QStringLiteral("Bob is typing"));
  };
  for (const TChatMsgShowMode mode : {cmsmBalloon, cmsmRichView}) {
    SetShowMode(mode);
    {
      // English is in force only inside this block, for the check of missing language keys, and
      // ends before SaveScreenshots runs.
      palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
      TChatRecvView* area = NewArea();
      conversation(*area);
      EXPECT_EQ(palvotest::MissingLanguageKeys(area), QStringList());
    }
    SaveScreenshots(
        mode == cmsmBalloon ? QStringLiteral("ChatRecvView-balloon") : QStringLiteral("ChatRecvView-rich"),
        [&]() -> QWidget* {
          // Built anew on each call of the callback and not passed to Keep. The messages go
          // through Add into m_messages, so they outlive the callback.
          auto* shown = new TChatRecvView();
          shown->setWindowTitle(QStringLiteral("Conversation"));
          shown->resize(480, 300);
          shown->show();
          QCoreApplication::processEvents();
          conversation(*shown);
          return shown;
        });
  }
  // The loop ends in rich mode; this puts the setting back to balloons.
  SetShowMode(cmsmBalloon);
}

}  // namespace recvviewtest
}  // namespace quarv::chattest
