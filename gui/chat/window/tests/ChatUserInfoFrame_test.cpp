// The side panel of a one-to-one chat: both avatars, the peer grey while
// offline or hidden, clicks that open the profiles, repaints only for the
// two users it shows; and the base of the side frames it is built on.

#include <QDir>
#include <QEvent>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "ChatTest.h"
#include "quarv/Crowd.h"
#include "quarv/FormOpeners.h"
#include "quarv/IMChatUserInfoFram.h"
#include "quarv/UIQMsgs.h"

namespace quarv::chattest {
namespace {

// Counts the paint events of a widget.
class PaintCounter : public QObject {
 public:
  // The counter installs itself as an event filter on the widget. Qt drops a filter when the
  // filter object is destroyed, so a counter on the stack needs no removal.
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    // Returning false passes the event on, so the widget still paints while it is being counted.
    return false;
  }
};

// The most saturated pixel inside the button: 0 for a grey picture.
int MaxSaturation(QWidget* button) {
  const QImage image = button->grab().toImage();
  int best = 0;
  // A margin of 20 pixels is skipped on every side so that only the picture's inside counts, and
  // every third pixel is sampled. For a 134 pixel button that is 20, 23 and so on up to 113 on
  // each axis.
  for (int y = 20; y < image.height() - 20; y += 3)
    for (int x = 20; x < image.width() - 20; x += 3)
      best = std::max(best, image.pixelColor(x, y).hsvSaturation());
  return best;
}

class ChatUserInfoFrameTest : public ChatTest {
 protected:
  void SetUp() override {
    ChatTest::SetUp();
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
    // directory for its pictures.
    ASSERT_TRUE(m_pictures.isValid());
    m_bob = NewUser(kBobId, QStringLiteral("Bob"));
    // Both avatars get strong colours, red for Bob and green for me, so that MaxSaturation is well
    // above 0 unless the frame draws them grey.
    m_bob->SetAvatarFile(Picture(QStringLiteral("bob.png"), QColor(230, 40, 40)));
    m_app->Me()->SetAvatarFile(Picture(QStringLiteral("me.png"), QColor(40, 160, 40)));
    auto& openers = FormOpenersIn(*m_services);
    // The opener only records the nickname; the tests read the list instead of looking for a
    // window.
    openers.ShowUserInfo = [this](TUser* user) { shown << user->BaseInfo().Nickname; };
  }

  QString Picture(const QString& name, const QColor& color) {
    const QString file = m_pictures.filePath(name);
    BandImage(QSize(116, 116), color, Qt::white).save(file);
    return file;
  }

  // The frame over a side area of the panel's width, shown.
  TIMChatUserInfoFrame* NewFrame(TQuarvPersistent* chatObject) {
    auto* side = Keep(new QWidget());
    side->resize(143, 510);
    auto* frame = new TIMChatUserInfoFrame(side, chatObject);
    frame->AfterConstruction();
    side->show();
    // Lets the pending layout and paint events run, so that callers can read geometry at once.
    QCoreApplication::processEvents();
    return frame;
  }

  // Announces a change on the bus. The message carries only the id and the kinds of change, so a
  // new value must be in the user before this is called. The events are processed here, so a
  // repaint the frame has scheduled is done on return.
  void SendChanged(int64_t userId, TUserBaseInfoTypeSet types) {
    TUIIMUserBaseInfoChangedMsg msg;
    msg.UserID = userId;
    msg.InfoTypes = types;
    m_app->Bus().Send(msg);
    QCoreApplication::processEvents();
  }

  QTemporaryDir m_pictures;
  TUser* m_bob = nullptr;
  QStringList shown;
};

TEST_F(ChatUserInfoFrameTest, FillsTheSideAreaWithBothAvatarsCentred) {
  TIMChatUserInfoFrame* frame = NewFrame(m_bob);
  EXPECT_EQ(frame->geometry(), frame->parentWidget()->rect());
  EXPECT_EQ(frame->GetPreferredWidth(), 143);
  EXPECT_EQ(frame->pnlRemoteAvatar->geometry(), QRect(0, 0, 143, 142));
  // QRect::bottom() is top plus height minus 1, so a panel that ends flush with its parent has its
  // bottom at the parent's height minus 1.
  EXPECT_EQ(frame->pnlLocalAvatar->geometry().bottom(), frame->pnlFrameClient->height() - 1);
  EXPECT_EQ(frame->pnlLocalAvatar->height(), 142);
  for (QWidget* button :
       {static_cast<QWidget*>(frame->btnRemoteAvatar), static_cast<QWidget*>(frame->btnLocalAvatar)}) {
    EXPECT_EQ(button->size(), QSize(134, 134));
    EXPECT_EQ(button->geometry().center(), button->parentWidget()->contentsRect().center());
  }
  // A wider side area keeps them centred.
  frame->parentWidget()->resize(220, 510);
  QCoreApplication::processEvents();
  EXPECT_EQ(frame->btnRemoteAvatar->geometry().center(), frame->pnlRemoteAvatar->contentsRect().center());
  EXPECT_EQ(frame->btnLocalAvatar->geometry().center(), frame->pnlLocalAvatar->contentsRect().center());
}

TEST_F(ChatUserInfoFrameTest, ThePeerIsGreyWhileOfflineOrHiddenAndMineAlwaysInColour) {
  TIMChatUserInfoFrame* frame = NewFrame(m_bob);
  // The grey states come first: going from usHidden to usOnline also proves that the colour comes
  // back.
  const struct {
    TUserStatusEnum status;
    bool grey;
  } cases[] = {{usOffline, true}, {usHidden, true}, {usOnline, false},
               {usAway, false},   {usBuzy, false},  {usQuiet, false}};
  for (const auto& c : cases) {
    m_bob->IMUserInfo().SetStatus(c.status);
    SendChanged(kBobId, {ubiStatus});
    EXPECT_EQ(MaxSaturation(frame->btnRemoteAvatar) == 0, c.grey)
        << QuarvEnumInfo(c.status).Name(c.status).toStdString();
    EXPECT_GT(MaxSaturation(frame->btnLocalAvatar), 0);
  }
}

TEST_F(ChatUserInfoFrameTest, ClicksOpenTheProfileOfTheUserShown) {
  TIMChatUserInfoFrame* frame = NewFrame(m_bob);
  QTest::mouseClick(frame->btnRemoteAvatar, Qt::LeftButton);
  QTest::mouseClick(frame->btnLocalAvatar, Qt::LeftButton);
  EXPECT_EQ(shown, QStringList({QStringLiteral("Bob"), QStringLiteral("Alice")}));
}

TEST_F(ChatUserInfoFrameTest, RepaintsOnlyTheButtonOfTheUserThatChanged) {
  TIMChatUserInfoFrame* frame = NewFrame(m_bob);
  // Carol is a known user the frame doesn't show, so her case tests the choice by user id.
  NewUser(kCarolId, QStringLiteral("Carol"));
  PaintCounter remote(frame->btnRemoteAvatar);
  PaintCounter local(frame->btnLocalAvatar);
  const struct {
    int64_t user;
    TUserBaseInfoTypeSet types;
    int remotePaints;
    int localPaints;
  } cases[] = {
      {kCarolId, {ubiStatus, ubiAvatar}, 0, 0},
      {kBobId, {ubiNickname}, 0, 0},
      {kBobId, {ubiStatus}, 1, 0},
      {kBobId, {ubiAvatar}, 1, 0},
      {kMyId, {ubiAvatar}, 0, 1},
  };
  for (const auto& c : cases) {
    // Paints left over from showing the frame or from the last case are drained before the
    // counters go back to zero; otherwise they would be counted for this case.
    QCoreApplication::processEvents();
    remote.count = local.count = 0;
    SendChanged(c.user, c.types);
    EXPECT_EQ(remote.count, c.remotePaints) << c.user;
    EXPECT_EQ(local.count, c.localPaints) << c.user;
  }
}

TEST_F(ChatUserInfoFrameTest, AChatObjectThatIsNoUserDrawsAndOpensNothing) {
  TCrowd crowd;
  TIMChatUserInfoFrame* frame = NewFrame(&crowd);
  for (TChatAvatarButton* button : {frame->btnRemoteAvatar, frame->btnLocalAvatar}) {
    // The first picture is taken with the frame's paint handler, the second without it. Equal
    // pictures mean the handler added nothing, and that holds for my own button too, although only
    // the peer is no user.
    const QImage painted = button->grab().toImage();
    button->OnPaint = nullptr;
    EXPECT_EQ(button->grab().toImage(), painted) << button->objectName().toStdString();
  }
  QTest::mouseClick(frame->btnRemoteAvatar, Qt::LeftButton);
  EXPECT_TRUE(shown.isEmpty());
  // The side closes while the crowd, a local of this test whose address the frame was given, still
  // exists.
  frame->parentWidget()->close();
}

TEST_F(ChatUserInfoFrameTest, TheBaseFrameClosesByDefaultAndIsNeverBusy) {
  TIMChatUserInfoFrame* frame = NewFrame(m_bob);
  EXPECT_FALSE(frame->IsBusy());
  EXPECT_EQ(frame->ChatObject(), m_bob);
  for (int reason = csrSelfCancel; reason <= csrOther; ++reason)
    EXPECT_TRUE(frame->CloseFrame(false, true, static_cast<TIMChatCloseReason>(reason)));
  // The loop above takes csrOther as the last reason. Pinning its value to 7 makes the test fail
  // when a reason is put in before it, so the new one gets looked at.
  EXPECT_EQ(static_cast<int>(csrOther), 7);
}

TEST_F(ChatUserInfoFrameTest, Screenshots) {
  m_bob->IMUserInfo().SetStatus(usOnline);
  SaveScreenshots(QStringLiteral("chat-user-info"), [this] {
    // Built by hand and not with NewFrame: the side is neither passed to Keep nor shown here, but
    // returned to SaveScreenshots.
    auto* side = new QWidget();
    side->resize(143, 510);
    auto* frame = new TIMChatUserInfoFrame(side, m_bob);
    frame->AfterConstruction();
    return side;
  });
}

}  // namespace
}  // namespace quarv::chattest
