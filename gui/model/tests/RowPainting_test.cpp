// The rows the model objects paint: where names, secondary texts, avatars,
// badges and action buttons land in big and small rows, the blink, the
// group, crowd, conference, call and file rows, the rows inside the
// foundation's list boxes, and a sheet of every row kind for people to
// look at.

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <utility>
#include <vector>

#include "GuiWindowCheck.h"
#include "RowsTestSupport.h"
#include "quarv/AppInfo.h"
#include "quarv/Conf.h"
#include "quarv/ConfDrawOptions.h"
#include "quarv/Crowd.h"
#include "quarv/CrowdDrawOptions.h"
#include "quarv/Discussion.h"
#include "quarv/DiscussionDrawOptions.h"
#include "quarv/FriendGroup.h"
#include "quarv/IconsForm.h"
#include "quarv/NormalUserListBox.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoUtils.h"
#include "quarv/PersonalSpaceFileListBox.h"
#include "quarv/PhoneListBox.h"
#include "quarv/PubGroup.h"
#include "quarv/PubGroupDrawOptions.h"
#include "quarv/QuarvSysfn.h"
#include "quarv/TextNodeDrawStruct.h"

namespace quarv::modeltest {
namespace {

// Paints model objects into images or real list boxes and then looks for ink of given colours in
// given areas. Test fonts and two-coloured button pictures make names, secondary texts, buttons
// and badges tell themselves apart by colour. What a paint returns or stores about button
// positions is used afterwards to aim the mouse, so an object has to be painted before its buttons
// can be hit. The last test only produces a picture and compares nothing.
constexpr int kWidth = 300;
constexpr int kBig = 50;
constexpr int kSmall = 25;
// Where a row's content starts. Avatars begin 8 pixels further right, at x = 12, so a 40-pixel one
// ends at 51 and a 20-pixel one at 31. The text follows after another 8 pixels, at 60 or 40, which
// is where the areas searched below begin.
constexpr int kTextLeft = 4;

// A tree node of the object painted alone into a white row.
template <class T>
QImage PaintNode(T& object, TBaseDrawOptions& options, int height, bool expanded = false) {
  // Fields that aren't set here, such as the caption, the buttons and the hot and selected marks,
  // keep their defaults, so this shows the bare row.
  QImage image = WhiteCanvas(kWidth, height);
  QPainter g(&image);
  TTextNodeDrawStruct ds;
  ds.Rect = image.rect();
  ds.TextLeft = kTextLeft;
  ds.DrawOptions = &options;
  ds.Expanded = expanded;
  object.Draw(g, ds);
  return image;
}

// Paints single user rows. The options, the overlay switch and the button pictures are members
// that a test changes between paints, and each paint replaces hits.
class UserRowsTest : public RowsTest {
 protected:
  UserRowsTest() {
    UseTestFont(options);
    // Allows blinking from the start, so that the reminder test is decided by the user's own state
    // and by the pending reminders.
    options.CanFlashShow = true;
    // An opaque magenta square, a colour the probes can tell from the text and button inks. Its
    // width of 18 pixels is also the badge size expected for a mobile client in a big row.
    QImage overlay(18, 18, QImage::Format_ARGB32);
    overlay.fill(QColor::fromRgba(0xFFFF00FFu));
    magenta.LoadFromGPImage(overlay);
  }

  // Paints the user into a row of its mode's height; hits holds what the
  // paint returned.
  QImage Paint(TUser* user, bool big, QPoint cursor = QPoint(-1, -1), TDestObjectButtons buttons = 0) {
    // The options are shared by all paints, so the size is set anew each time. A row painted big
    // would otherwise leave its setting for the next small one.
    options.SetAvatarSize(big ? aseBig : aseSmall);
    options.SetAvatarSelBig(false);
    QImage image = WhiteCanvas(kWidth, big ? kBig : kSmall);
    QPainter g(&image);
    TUserGroupDrawStruct ds;
    ds.Rect = image.rect();
    ds.TextLeft = kTextLeft;
    // Without the switch the row gets no badge, so the other tests see only avatar, text and
    // buttons.
    ds.Overlay = withOverlay ? &magenta : nullptr;
    ds.DrawOptions = &options;
    ds.DestObjectButtons = buttons;
    ds.ButtonBitmaps = pictures.get();
    ds.CursorPos = cursor;
    // Replaces the hits of the paint before. A position needed later has to be copied first, as
    // the button test does.
    hits = user->Draw(g, ds);
    return image;
  }

  TRowHits hits;
  TNormalUserDrawOptions options;
  TQuarvBitmap magenta;
  bool withOverlay = false;
  // A button is green in its normal half and red in the half used under the mouse, which lets the
  // tests read its state from the colour.
  std::unique_ptr<TQuarvBitmapList> pictures = TwoColourButtons();
};

// The name is blue, the signature grey and the buttons green. A big row of 50 pixels is divided
// into thirds when there is a signature and into halves when there is none. A small row puts name
// and signature on one line.
TEST_F(UserRowsTest, NameSignatureAndButtonsKeepToTheirBands) {
  const TDestObjectButtons buttons = ButtonBit(ubeTextChat) | ButtonBit(ubeAudioChat);
  const struct {
    const char* label;
    bool big;
    bool sign;
    bool freshText;
  } cases[] = {{"big with signature", true, true, false},
               {"big without signature", true, false, false},
               {"small with signature", false, true, false},
               {"small showing fresh text", false, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TUser* user = AddUser(10, QStringLiteral("Alice"));
    user->BaseInfo().Sign = c.sign ? QStringLiteral("out of office") : QString();
    options.SetShowFreshText(c.freshText);
    const QImage image = Paint(user, c.big, QPoint(-1, -1), buttons);
    const int h = image.height();
    const QRect avatar = hits.Avatar;
    EXPECT_EQ(avatar.left(), kTextLeft + 8);
    EXPECT_EQ(avatar.width(), c.big ? 40 : 20);
    // QRect's right() is the last pixel inside, so the column after the avatar is right() + 1.
    // This is where the search for text starts, which keeps the avatar's own colours out of it.
    const QRect text(avatar.right() + 1, 0, kWidth, h);
    const QRect name = InkBounds(image, text, BlueInk);
    ASSERT_FALSE(name.isEmpty());
    EXPECT_GE(name.left(), avatar.right() + 1 + 8);
    const QRect grey = InkBounds(image, text, GreyInk);
    const QRect green = InkBounds(image, image.rect(), GreenInk);
    if (c.big) {
      // With a signature a third of 50 is 16, so the name has to end above y = 16. Without one it
      // may use the upper half, down to y = 24.
      const int nameBand = c.sign ? h / 3 : h / 2;
      EXPECT_LT(name.bottom(), nameBand);
      // The buttons start after the avatar, centred in the lower third or half.
      ASSERT_FALSE(green.isEmpty());
      EXPECT_EQ(green.left(), avatar.right() + 1 + 8);
      // With a signature the buttons start at 32 or below, otherwise at 25 or below. Two times the
      // rounded third is 32, not 33.
      EXPECT_GE(green.top(), c.sign ? 2 * (h / 3) : h / 2);
      if (c.sign) {
        ASSERT_FALSE(grey.isEmpty());
        // The signature belongs to the band from 16 to 32. Two pixels are allowed on either side,
        // as glyphs may reach a little over it.
        EXPECT_GE(grey.top(), h / 3 - 2);
        EXPECT_LT(grey.bottom(), 2 * (h / 3) + 2);
      }
    } else {
      // In a small row the name is centred on the whole height, at 12.5, with 3 pixels allowed for
      // the shape of the letters.
      EXPECT_NEAR((name.top() + name.bottom()) / 2.0, h / 2.0, 3);
      EXPECT_TRUE(green.isEmpty()) << "small rows show no buttons";
      if (c.freshText) {
        EXPECT_TRUE(grey.isEmpty()) << "only avatar and name";
      } else {
        // The signature is still set in the case without grey ink; there it is the option for
        // fresh text that leaves it out.
        ASSERT_FALSE(grey.isEmpty());
        EXPECT_GE(grey.left(), name.right() + 8);
      }
    }
  }
}

// Button positions are known only after painting, so the row is painted once with the mouse
// outside, and once more with the mouse on the button found.
TEST_F(UserRowsTest, TheButtonUnderTheMouseIsDrawnFromTheRightHalf) {
  TUser* user = AddUser(11, QStringLiteral("Bob"));
  const TDestObjectButtons buttons = ButtonBit(ubeTextChat) | ButtonBit(ubeAudioChat) | ButtonBit(ubePhone);
  Paint(user, true, QPoint(-1, -1), buttons);
  // Copied out of hits, because the next paint replaces it. The rectangles stay usable as long as
  // the row is painted with the same user and buttons.
  const QRect audio = hits.Button(ubeAudioChat);
  const QRect chat = hits.Button(ubeTextChat);
  const QRect phone = hits.Button(ubePhone);
  // Descending ordinal, half a picture wide, 4 pixels apart.
  EXPECT_EQ(audio.size(), QSize(10, 10));
  EXPECT_EQ(chat.left(), audio.right() + 1 + 4);
  EXPECT_EQ(phone.left(), chat.right() + 1 + 4);

  const QImage image = Paint(user, true, chat.center(), buttons);
  // The red ink fills exactly the rectangle reported for the chat button, so the place drawn and
  // the place that reacts are the same. The two neighbours stay green.
  EXPECT_EQ(InkBounds(image, image.rect(), RedInk), chat);
  EXPECT_EQ(InkBounds(image, audio, GreenInk), audio);
  EXPECT_EQ(InkBounds(image, phone, GreenInk), phone);
  EXPECT_EQ(hits.ButtonAt(chat.center()), static_cast<int>(ubeTextChat));
  // The gap takes up the four pixels after the button's last one, and this point is the second of
  // them. It belongs to neither button.
  EXPECT_EQ(hits.ButtonAt(QPoint(chat.right() + 2, chat.center().y())), -1) << "between two buttons";

  // Never for me.
  m_ctx->me = user;
  // The same buttons and the same mouse position as above are passed in. Being me is the only
  // difference, and it removes both the drawing and the hit areas.
  const QImage mine = Paint(user, true, chat.center(), buttons);
  EXPECT_TRUE(InkBounds(mine, mine.rect(), RedInk).isEmpty());
  EXPECT_EQ(hits.ButtonAt(chat.center()), -1);
  EXPECT_FALSE(hits.HasButtons());
}

TEST_F(UserRowsTest, AvatarColourBadgeAndBoldTable) {
  withOverlay = true;
  TUser* me = AddUser(1, QStringLiteral("Sam"), usOffline);
  TUser* namesake = AddUser(2, QStringLiteral("Sam"), usOnline);
  m_ctx->me = me;
  TUser* offline = AddUser(3, QStringLiteral("Off"), usOffline);
  TUser* busy = AddUser(4, QStringLiteral("Busy"), usBuzy);
  TUser* mobile = AddUser(5, QStringLiteral("Phone"), usOnline);
  // Makes this user a mobile client, whose badge is larger than that of the others.
  mobile->SetUEType(2);
  const struct {
    const char* label;
    TUser* user;
    bool big;
    bool coloured;
    // The badge's side in pixels. Small rows use three quarters, rounded down: 11 becomes 8 and 18
    // becomes 13.
    int badge;  // 0: none
  } cases[] = {{"offline: grey, no badge", offline, true, false, 0},
               {"busy, big: 11 pixels", busy, true, true, 11},
               {"busy, small: three quarters", busy, false, true, 8},
               {"mobile client, big: the overlay's width", mobile, true, true, 18},
               {"mobile client, small", mobile, false, true, 13},
               {"me while offline: coloured", me, true, true, 11}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const QImage image = Paint(c.user, c.big);
    const QRect avatar = hits.Avatar;
    // The magenta badge has no hue by this probe: only the avatar counts.
    EXPECT_EQ(!InkBounds(image, avatar, ColouredInk).isEmpty(), c.coloured);
    const QRect badge = InkBounds(image, image.rect(), MagentaInk);
    if (c.badge == 0) {
      EXPECT_TRUE(badge.isEmpty());
    } else {
      // The badge sits in the avatar's lower right corner, both ending at the same pixel. For an
      // avatar ending at x = 51, a badge of 11 covers 41 to 51.
      EXPECT_EQ(badge, QRect(avatar.right() + 1 - c.badge, avatar.bottom() + 1 - c.badge, c.badge, c.badge));
    }
  }
  // I am drawn bold: wider than a namesake.
  const QImage mine = Paint(me, false);
  const QImage theirs = Paint(namesake, false);
  // Begins at 40, where the text of a small row starts after its 20-pixel avatar. Both users have
  // the same name, so only the weight of the font can change the width.
  const QRect text(40, 0, kWidth, kSmall);
  EXPECT_GT(InkBounds(mine, text, BlueInk).width(), InkBounds(theirs, text, BlueInk).width());
}

TEST_F(UserRowsTest, APendingReminderBlinksTheAvatarAndHidesACollapsedGroupsName) {
  TUser* user = AddUser(20, QStringLiteral("Flash"));
  // The area ends before x = 60, where the name begins in a big row, so it holds the avatar alone
  // and has room for the shift by 2 pixels.
  const QRect still = InkBounds(Paint(user, true), QRect(0, 0, 60, kBig), AnyInk);
  user->FlashOn = true;
  // The blink phase alone changes nothing. The user also has to be among the pending reminders,
  // which are added next.
  EXPECT_EQ(InkBounds(Paint(user, true), QRect(0, 0, 60, kBig), AnyInk), still) << "no reminder, no blink";
  m_ctx->reminders.push_back(user);
  EXPECT_EQ(InkBounds(Paint(user, true), QRect(0, 0, 60, kBig), AnyInk), still.translated(2, 2));

  TFriendGroup* group =
      Store().AllFriendGroups().GetOrCreateFromXml(QStringLiteral("<friendgroup id='7' name='Team'/>"));
  group->RefUserList().Add(user);
  // Tells whether the group's name is drawn. It vanishes only when the group is collapsed and the
  // option allows blinking, while a member with a pending reminder is in the blink phase.
  auto nameInk = [&](bool expanded, bool canFlash) {
    options.CanFlashShow = canFlash;
    const QImage image = PaintNode(*group, options, 24, expanded);
    return !InkBounds(image, image.rect(), BlueInk).isEmpty();
  };
  EXPECT_FALSE(nameInk(false, true));
  // In an expanded group the name stays, even though the reminder and the blink phase are the same
  // as before.
  EXPECT_TRUE(nameInk(true, true));
  EXPECT_TRUE(nameInk(false, false));

  // With the list's caption only the name blinks: the counts after it stay
  // where they stand, so the row is never its arrow alone.
  const auto captionInk = [&](bool flashOn) {
    options.CanFlashShow = true;
    user->FlashOn = flashOn;
    QImage image = WhiteCanvas(kWidth, 24);
    QPainter g(&image);
    TTextNodeDrawStruct ds;
    ds.Rect = image.rect();
    ds.TextLeft = kTextLeft;
    ds.DrawOptions = &options;
    ds.Caption = QStringLiteral("Team  [1/1]");
    group->Draw(g, ds);
    // Painting has to be finished before the image is read.
    g.end();
    return InkBounds(image, image.rect(), BlueInk);
  };
  const QRect shown = captionInk(false);
  const QRect blinking = captionInk(true);
  ASSERT_FALSE(shown.isEmpty());
  ASSERT_FALSE(blinking.isEmpty());
  // With the name gone, the ink begins at the counts, more than a third of the full caption
  // further right. The unchanged right edge shows that the counts didn't move up into the gap.
  EXPECT_GT(blinking.left(), shown.left() + shown.width() / 3);
  EXPECT_EQ(blinking.right(), shown.right());

  user->FlashOn = false;
  EXPECT_TRUE(nameInk(false, true));
}

// Rows drawn as tree nodes, together with the conference rows. Both sets of options get the test
// font, so the ink probes work here as well.
class NodeRowsTest : public RowsTest {
 protected:
  NodeRowsTest() {
    UseTestFont(options);
    UseTestFont(confOptions);
    confOptions.AssignGrayFont(confOptions.GrayFont());
    // Fixes the server's time at noon on the day the conferences below start, so that rows which
    // depend on it don't change with the day of the run.
    m_ctx->serverNow = QDateTimeToDateTime(QDateTime(QDate(2026, 12, 17), QTime(12, 0)));
  }
  TPubGroupDrawOptions options;
  TConfDrawOptions confOptions;
};

TEST_F(NodeRowsTest, APublicGroupHoldingMeIsBoldAndAMutedCrowdCarriesItsBadge) {
  TUser* me = AddUser(1, QStringLiteral("Me"));
  m_ctx->me = me;
  TPubGroup* top =
      Store().AllPubGroups().GetOrCreateFromXml(QStringLiteral("<pubgroup id='1' name='Sales'/>"));
  TPubGroup* sub =
      Store().AllPubGroups().GetOrCreateFromXml(QStringLiteral("<pubgroup id='2' name='East'/>"));
  TPubGroup* other =
      Store().AllPubGroups().GetOrCreateFromXml(QStringLiteral("<pubgroup id='3' name='Sales'/>"));
  top->RefSubGroupList().Add(sub);
  sub->RefUserList().Add(me);
  // Both groups are called 'Sales' and start at the same place, so a wider ink can only come from
  // the bold font.
  const QRect bold = InkBounds(PaintNode(*top, options, 24), QRect(0, 0, kWidth, 24), BlueInk);
  const QRect plain = InkBounds(PaintNode(*other, options, 24), QRect(0, 0, kWidth, 24), BlueInk);
  EXPECT_EQ(bold.left(), plain.left());
  EXPECT_GT(bold.width(), plain.width());

  TCrowdDrawOptions crowdOptions;
  UseTestFont(crowdOptions);
  auto crowd = New<TCrowd>();
  crowd->CrowdName = QStringLiteral("Chess club");
  const QImage loud = PaintNode(*crowd, crowdOptions, kSmall);
  crowd->SetMsgType(1);
  const QImage muted = PaintNode(*crowd, crowdOptions, kSmall);
  // The badge covers the avatar's lower-right corner, three quarters of its
  // size on the 20-pixel avatar.
  const QRect avatar(kTextLeft + 8, (kSmall - 20) / 2, 20, 20);
  const int size = IconsForm().GetMutedBadge().GetWidth() * 3 / 4;
  // Stops the test if the picture is missing: with a size of zero the corner would be empty and
  // the comparison below would say nothing.
  ASSERT_GT(size, 0) << "the shipped icons";
  const QRect corner(avatar.right() + 1 - size, avatar.bottom() + 1 - size, size, size);
  EXPECT_NE(loud.copy(corner), muted.copy(corner));
  // Everything to the left of the badge must be the same pixel for pixel, so muting changes
  // neither the rest of the avatar nor the layout.
  EXPECT_EQ(loud.copy(0, 0, corner.left(), kSmall), muted.copy(0, 0, corner.left(), kSmall));
}

// Subject, creator and time share a row of 50 pixels: the subject in the upper third, the creator
// and the time in the middle one. The creator's name is long enough to run into the time if it
// weren't clipped.
TEST_F(NodeRowsTest, AConferenceRowRightAlignsItsStartAndClipsTheCreatorBeforeIt) {
  TUser* creator = AddUser(9, QStringLiteral("A creator whose name is far too long for the row"));
  auto conf = New<TConf>();
  conf->Subject = QStringLiteral("Weekly");
  conf->CreateUserID = creator->GetUserID();
  conf->StartTime = QDateTimeToDateTime(QDateTime(QDate(2026, 12, 17), QTime(9, 30)));
  confOptions.SetAvatarSize(aseBig);
  const QImage image = PaintNode(*conf, confOptions, kBig);
  const QRect middle(0, kBig / 3, kWidth, kBig / 3);
  // Starts at 60, after the big avatar and its gap, so that colours in the avatar aren't taken for
  // text.
  const QRect subject = InkBounds(image, QRect(60, 0, kWidth, kBig / 3), BlueInk);
  EXPECT_FALSE(subject.isEmpty());
  const QRect grey = InkBounds(image, QRect(60, 0, kWidth, kBig), GreyInk);
  EXPECT_GE(grey.top(), middle.top() - 1);
  EXPECT_LE(grey.bottom(), middle.bottom() + 1);
  // The start time ends 8 pixels before the row's edge.
  EXPECT_LE(grey.right(), kWidth - 1 - 8);
  // The last grey column may lie at 289, 290 or 291: a glyph can leave a column or two blank at
  // its right side, but the text must not end any earlier.
  EXPECT_GE(grey.right(), kWidth - 1 - 8 - 2);
  // A blank column separates the clipped creator line from the time.
  const QString time = TPalvofn::FormatChatTime(conf->StartTime);
  // Measured with the font the row uses for its grey texts, so the width gives the place where the
  // right-aligned time begins.
  const int timeWidth = QFontMetrics(confOptions.GrayFont().GetGPFont()).horizontalAdvance(time);
  const QRect creatorInk =
      InkBounds(image, QRect(60, middle.top(), kWidth - 8 - timeWidth - 60, middle.height()), GreyInk);
  EXPECT_FALSE(creatorInk.isEmpty());
  EXPECT_LT(creatorInk.right(), kWidth - 8 - timeWidth);

  // Small: the subject and the time on one line.
  confOptions.SetAvatarSize(aseSmall);
  // The time has to be centred on the one line of the small row, at 12.5 with 3 pixels to spare.
  // The blue ink shows that the subject is still there.
  const QImage small = PaintNode(*conf, confOptions, kSmall);
  const QRect smallTime = InkBounds(small, small.rect(), GreyInk);
  EXPECT_NEAR((smallTime.top() + smallTime.bottom()) / 2.0, kSmall / 2.0, 3);
  EXPECT_FALSE(InkBounds(small, small.rect(), BlueInk).isEmpty());
}

// The calls are compared as whole images, so two rows that should show the same have to agree in
// every pixel. The file row is checked column by column.
TEST_F(RowsTest, AnUnansweredCallShowsZeroSecondsAndAFileRowHasThreeColumns) {
  TPhoneDrawOptions phoneOptions;
  UseTestFont(phoneOptions);
  phoneOptions.AssignGrayFont(phoneOptions.GrayFont());
  auto paintCall = [&](bool connected, int64_t seconds) {
    TPhone phone;
    phone.HistoryRecord().PhoneNumber = QStringLiteral("13800138000");
    phone.HistoryRecord().Connected = connected;
    phone.HistoryRecord().LastChatSec = seconds;
    phone.HistoryRecord().LastChatDate = QDateTimeToDateTime(QDateTime(QDate(2026, 3, 1), QTime(9, 30)));
    phone.UserName = QStringLiteral("Bank");
    QImage image = WhiteCanvas(kWidth, TPhoneListBox::kRowHeight);
    QPainter g(&image);
    phone.Draw(g, phoneOptions, image.rect(), kTextLeft, false);
    return image;
  };
  // A call that never connected has no duration: its 42 stored seconds are painted exactly like a
  // connected call with 0.
  EXPECT_EQ(paintCall(false, 42), paintCall(true, 0));
  // Shows that the seconds do reach the picture. Without this the comparison above would also hold
  // for a row that never painted a duration.
  EXPECT_NE(paintCall(true, 42), paintCall(true, 0));
  const QImage call = paintCall(true, 42);
  // The name in bold on the first line, the number in grey on the second.
  const QRect name = InkBounds(call, QRect(0, 0, 100, 30), BlueInk);
  const QRect number = InkBounds(call, QRect(0, 30, 150, 30), GreyInk);
  EXPECT_LT(name.bottom(), number.top());
  EXPECT_EQ(name.left(), number.left());

  TPersonalSpaceFileDrawOptions fileOptions;
  UseTestFont(fileOptions);
  TPersonalSpaceFile file;
  file.FileName = QStringLiteral("/space/REPORT.DOC");
  file.FileSize = 2048;
  file.UploadDate = QDateTimeToDateTime(QDateTime(QDate(2026, 3, 1), QTime(9, 30)));
  constexpr int kNameCol = 150;
  constexpr int kSizeCol = 80;
  constexpr int kWide = 400;
  QImage row = WhiteCanvas(kWide, TPersonalSpaceFileListBox::kRowHeight);
  {
    QPainter g(&row);
    // No check box picture is passed, so the icon is the first thing in the row.
    file.Draw(g, fileOptions, row.rect(), false, kNameCol, kSizeCol, QImage());
  }
  ASSERT_FALSE(file.Icon.isNull()) << "the icon is made on first painting";
  const QRect nameInk = InkBounds(row, QRect(0, 0, kNameCol, row.height()), BlueInk);
  const QRect sizeInk = InkBounds(row, QRect(kNameCol, 0, kSizeCol, row.height()), BlueInk);
  const QRect dateInk = InkBounds(row, QRect(kNameCol + kSizeCol, 0, kWide, row.height()), BlueInk);
  // The name starts after 8 pixels, the icon and another 8. This is also why a missing icon stops
  // the test above.
  EXPECT_GE(nameInk.left(), 8 + file.Icon.width() + 8);
  // The size column runs from 150 to 230, so its middle is 190. The date has the remaining 170
  // pixels up to 400, with its middle at 315.
  EXPECT_NEAR(sizeInk.center().x(), kNameCol + kSizeCol / 2.0, 3);
  EXPECT_NEAR(dateInk.center().x(), kNameCol + kSizeCol + (kWide - kNameCol - kSizeCol) / 2.0, 3);
}

// ---- the foundation's list boxes with model rows ----

QRgb Brush(const QBrush& brush) { return brush.color().rgba(); }

// Sends real mouse events to shown windows. Moving the mouse makes a row hot, painting it then
// draws the buttons, and only after that is there a button position to click on.
TEST_F(RowsTest, ListBoxesShowModelRowsHotAndSelectedAndHitTheActionButton) {
  TUser* bob = AddUser(30, QStringLiteral("Bob"));
  bob->BaseInfo().Mobile = QStringLiteral("13800138000");
  TNormalUserListBox users;
  users.DrawOptions().SetAvatarSize(aseBig);
  users.AddUser(bob);
  users.resize(kWidth, 120);
  users.show();
  // Mouse events and grabbing need a window that is really shown, so the test stops here if it
  // never appears.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&users));
  QTest::mouseMove(users.viewport(), QPoint(200, 10));
  EXPECT_EQ(users.DrawOptions().HotObject(), bob);
  // Grabbing paints the row in its hot state. This has to come before the button positions are
  // read below, as they are stored by the painting.
  QImage image = users.viewport()->grab().toImage();
  // A pixel near the right edge, clear of the short name and the buttons, so it shows the
  // background of the row alone.
  EXPECT_EQ(image.pixel(kWidth - 30, 10), Brush(AppInfo().GetHotItemBrush()));
  const QRect chat = users.RowHits().Of(bob).Button(ubeTextChat);
  ASSERT_FALSE(chat.isEmpty()) << "a hot big row shows its buttons";
  QTest::mouseMove(users.viewport(), chat.center());
  EXPECT_EQ(users.Hint(), ImStr().GetDestObjectButtonHint(ubeTextChat));
  QSignalSpy clicks(&users, &TNormalUserListBox::DestObjectButtonClick);
  QTest::mouseClick(users.viewport(), Qt::LeftButton, Qt::NoModifier, chat.center());
  ASSERT_EQ(clicks.size(), 1);
  // The button is the second argument of the signal; the first is the user.
  EXPECT_EQ(clicks[0][1].toInt(), static_cast<int>(ubeTextChat));
  // A click on the row away from its buttons selects the user. The mouse is still over the row, so
  // the picture below also shows that selected wins over hot.
  QTest::mouseClick(users.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 40));
  EXPECT_EQ(users.DrawOptions().GetSelected(), bob);
  image = users.viewport()->grab().toImage();
  EXPECT_EQ(image.pixel(kWidth - 30, 10), Brush(AppInfo().GetSelectedItemBrush()));

  // One window at a time: the offscreen pointer moves over the top one.
  users.hide();
  TPhoneListBox phones;
  phones.AddPhone(QStringLiteral("10086"), 30, QDateTime(QDate(2026, 3, 1), QTime(9, 30)));
  phones.AddPhone(QStringLiteral("10010"), 0, QDateTime(QDate(2026, 3, 2), QTime(9, 30)));
  phones.resize(kWidth, 130);
  phones.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&phones));
  // Selects the first call and then moves to the second, so that one picture holds a selected row
  // and a hot one. The pixels at x = 2 lie left of all content.
  QTest::mouseClick(phones.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 30));
  QTest::mouseMove(phones.viewport(), QPoint(150, 90));
  EXPECT_EQ(phones.DrawOptions().HotObject(), phones.PhoneAt(1));
  image = phones.viewport()->grab().toImage();
  EXPECT_EQ(image.pixel(2, 30), Brush(AppInfo().GetSelectedItemBrush()));
  EXPECT_EQ(image.pixel(2, 90), Brush(AppInfo().GetHotItemBrush()));

  phones.hide();
  TPersonalSpaceFileListBox files;
  files.AddFile(QStringLiteral("/space/REPORT.DOC"), 2048);
  files.AddFile(QStringLiteral("/space/notes.txt"), 10);
  files.resize(kWidth, 80);
  files.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&files));
  // In the file list a click on the row also checks the file, besides selecting it.
  QTest::mouseClick(files.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 15));
  QTest::mouseMove(files.viewport(), QPoint(150, 45));
  EXPECT_TRUE(files.Files().GetItem(0)->Checked);
  image = files.viewport()->grab().toImage();
  EXPECT_EQ(image.pixel(kWidth - 10, 15), Brush(AppInfo().GetSelectedItemBrush()));
  EXPECT_EQ(image.pixel(kWidth - 10, 45), Brush(AppInfo().GetHotItemBrush()));
}

// One user in two lists at once, as a chat's member list beside the friends
// tab will show him: each list hits the buttons it drew itself, whatever
// the other list painted since.
TEST_F(RowsTest, OneUserInTwoListsHitsEachListsOwnButtons) {
  TUser* ann = AddUser(31, QStringLiteral("Ann"));
  TUser* bob = AddUser(32, QStringLiteral("Bob"));
  // Both lists live in one window, so the mouse can move from one to the other without either
  // being hidden. The window owns them as their parent.
  QWidget window;
  auto* left = new TNormalUserListBox(&window);
  auto* right = new TNormalUserListBox(&window);
  left->setGeometry(0, 0, kWidth, 120);
  right->setGeometry(kWidth + 10, 0, kWidth, 160);
  for (TNormalUserListBox* list : {left, right}) list->DrawOptions().SetAvatarSize(aseBig);
  // Bob is the first row on the left, the second, further in, on the right.
  left->AddUser(bob);
  // The mark pushes the row's content further in. Together with Bob being second here, it gives
  // his buttons another place than in the left list.
  right->ShowAdminMark = true;
  right->AddUsers({ann, bob});
  window.resize(2 * kWidth + 10, 160);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  using TClicks = std::vector<std::pair<TListUser*, int>>;
  // Each list records its clicks separately, so a click answered by the wrong list shows up in the
  // wrong record.
  TClicks leftClicks;
  TClicks rightClicks;
  QObject::connect(left, &TNormalUserListBox::DestObjectButtonClick, [&](TListUser* user, int button) {
    leftClicks.push_back({user, button});
  });
  QObject::connect(right, &TNormalUserListBox::DestObjectButtonClick, [&](TListUser* user, int button) {
    rightClicks.push_back({user, button});
  });
  const TClicks bobsChat{{bob, static_cast<int>(ubeTextChat)}};
  // Grabs the list for the sake of painting it; the picture itself is dropped. Painting is what
  // refreshes the button positions a list keeps.
  const auto paint = [](TNormalUserListBox* list) { list->viewport()->grab(); };
  const auto chatOf = [bob](TNormalUserListBox* list) { return list->RowHits().Of(bob).Button(ubeTextChat); };

  // Bob hot on the left: its buttons are drawn there. The right list then
  // paints him without buttons, which must not take the left one's away.
  QTest::mouseMove(left->viewport(), QPoint(200, 10));
  // The order matters: the right list paints Bob last and without buttons. If the positions were
  // kept with the user instead of the list, this would wipe out those of the left list.
  paint(left);
  paint(right);
  const QRect leftChat = chatOf(left);
  ASSERT_FALSE(leftChat.isEmpty());
  EXPECT_TRUE(chatOf(right).isEmpty());
  QTest::mouseClick(left->viewport(), Qt::LeftButton, Qt::NoModifier, leftChat.center());
  EXPECT_EQ(leftClicks, bobsChat);
  // The pressed button is remembered with the place it had in this list.
  EXPECT_EQ(left->PressedButtonRect(), leftChat);

  // Now hot on the right, where his buttons sit elsewhere; the left list
  // repaints him without them.
  QTest::mouseMove(left->viewport(), QPoint(-5, -5));
  // Takes the hot mark off Bob directly, so the left list is certain to paint him without buttons
  // whatever it made of the mouse leaving.
  left->DrawOptions().SetHotObject(nullptr);
  QTest::mouseMove(right->viewport(), QPoint(200, 60));
  paint(right);
  paint(left);
  const QRect rightChat = chatOf(right);
  ASSERT_FALSE(rightChat.isEmpty());
  EXPECT_NE(rightChat.topLeft(), leftChat.topLeft());
  EXPECT_TRUE(chatOf(left).isEmpty());
  // Where the left list drew the button is Ann's row on the right: no button.
  QTest::mouseClick(right->viewport(), Qt::LeftButton, Qt::NoModifier, leftChat.center());
  EXPECT_TRUE(rightClicks.empty());
  QTest::mouseMove(right->viewport(), rightChat.center());
  // The click on Ann's row moved the hot mark away from Bob. Moving back and painting again puts
  // his buttons in place before they are clicked.
  paint(right);
  QTest::mouseClick(right->viewport(), Qt::LeftButton, Qt::NoModifier, rightChat.center());
  EXPECT_EQ(rightClicks, bobsChat);
  // The left list, which no longer draws his buttons, hits none.
  QTest::mouseClick(left->viewport(), Qt::LeftButton, Qt::NoModifier, leftChat.center());
  // Still the one click from the beginning: neither the clicks on the right nor the last one on
  // the left added another.
  EXPECT_EQ(leftClicks, bobsChat);
}

// ---- the sheet ----

TEST_F(NodeRowsTest, SheetOfEveryRowNormalHotAndSelected) {
  // The picture in the shipped English; the built-in texts again for the
  // tests after this one.
  palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
  // Called once the language is chosen, so that the texts are taken anew and the rows come out in
  // English.
  ResetStringTables();
  const auto builtIn = qScopeGuard([] { ResetStringTables(); });
  TUser* me = AddUser(1, QStringLiteral("Me"));
  m_ctx->me = me;
  TUser* alice = AddUser(2, QStringLiteral("Alice"));
  alice->BaseInfo().Sign = QStringLiteral("Back on Monday");
  alice->IMUserInfo().StatusDesc = QStringLiteral("travelling");
  alice->IMUserInfo().SetStatus(usAway);
  TFriendGroup* friends =
      Store().AllFriendGroups().GetOrCreateFromXml(QStringLiteral("<friendgroup id='5' name='Friends'/>"));
  friends->RefUserList().Add(alice);
  TPubGroup* sales =
      Store().AllPubGroups().GetOrCreateFromXml(QStringLiteral("<pubgroup id='6' name='Sales'/>"));
  sales->RefUserList().Add(me);
  TOrgServer* server =
      Store().AllOrgServers().GetOrCreateFromXml(QStringLiteral("<orgserver id='7' name='Branch office'/>"));
  auto crowd = New<TCrowd>();
  crowd->CrowdName = QStringLiteral("Chess club");
  crowd->Summary = QStringLiteral("Tuesdays at eight");
  crowd->SetMsgType(1);
  auto discussion = New<TDiscussion>();
  discussion->Subject = QStringLiteral("Launch plans");
  auto conf = New<TConf>();
  conf->Subject = QStringLiteral("Weekly review");
  conf->CreateUserID = alice->GetUserID();
  conf->StartTime = QDateTimeToDateTime(QDateTime(QDate(2026, 12, 17), QTime(9, 30)));
  TPhone phone;
  phone.UserName = QStringLiteral("Bank");
  phone.HistoryRecord().PhoneNumber = QStringLiteral("95555");
  phone.HistoryRecord().LastChatDate = conf->StartTime;
  phone.HistoryRecord().Connected = true;
  phone.HistoryRecord().LastChatSec = 75;
  TPersonalSpaceFile file;
  file.FileName = QStringLiteral("/space/Quarterly report.pdf");
  file.FileSize = 1536000;
  file.UploadDate = conf->StartTime;

  const TQuarvBitmapList& buttons = IconsForm().GetDestObjectButtons();
  TNormalUserDrawOptions userOptions;
  userOptions.SetAvatarSize(aseBig);
  TCrowdDrawOptions crowdOptions;
  crowdOptions.SetAvatarSize(aseBig);
  TDiscussionDrawOptions discussionOptions;
  discussionOptions.SetAvatarSelBig(false);
  confOptions.SetAvatarSize(aseBig);
  TPhoneDrawOptions phoneOptions;
  TPersonalSpaceFileDrawOptions fileOptions;
  // One font and colour for all rows, so that they can be compared on the sheet. The blue test
  // font of the other tests isn't wanted here.
  for (TBaseDrawOptions* o :
       std::initializer_list<TBaseDrawOptions*>{&userOptions, &crowdOptions, &discussionOptions, &confOptions,
                                                &phoneOptions, &fileOptions, &options}) {
    o->Font().SetName(QStringLiteral("DejaVu Sans"));
    o->Font().SetSize(9);
    o->Font().SetColor(clBlack);
  }
  confOptions.AssignGrayFont(confOptions.GrayFont());
  phoneOptions.AssignGrayFont(phoneOptions.GrayFont());

  constexpr int kColumn = 320;
  // One entry for each row, in the order in which they are drawn below: two users, friend group,
  // public group, server, crowd, discussion, conference, call and file. Adding or moving a row
  // means changing this list too.
  const int heights[] = {kBig, kBig, 24, 24, 24, kBig, kSmall, kBig, TPhoneListBox::kRowHeight, 30};
  int total = 0;
  for (int h : heights) total += h + 4;
  QImage sheet = WhiteCanvas(3 * kColumn, total);
  QPainter g(&sheet);
  // One column for each state: 0 is normal, 1 hot and 2 selected.
  for (int state = 0; state < 3; ++state) {
    const bool hot = state == 1;
    const bool selected = state == 2;
    int top = 0;
    int row = 0;
    // Hands out the next row and moves on, so it has to be called exactly once per row. An
    // eleventh call in a column would read past the end of the heights.
    auto next = [&]() {
      // Columns start at 0, 320 and 640. A row is 312 pixels wide, which leaves 8 blank between
      // the columns.
      const QRect rect(state * kColumn, top, kColumn - 8, heights[row]);
      top += heights[row] + 4;
      ++row;
      return rect;
    };
    auto node = [&](TBaseDrawOptions& o, bool expanded) {
      TTextNodeDrawStruct ds;
      ds.Rect = next();
      // The text position is counted from the left edge of the sheet, not of the row, so the
      // column's offset has to be included.
      ds.TextLeft = ds.Rect.left() + 4;
      ds.DrawOptions = &o;
      ds.Selected = selected;
      ds.Hot = hot;
      ds.Expanded = expanded;
      ds.ButtonPictures = &buttons;
      return ds;
    };
    // User rows have a draw structure of their own, so they can't be filled in by the helper for
    // the tree nodes.
    for (TUser* user : {alice, me}) {
      TUserGroupDrawStruct ds;
      ds.Rect = next();
      ds.TextLeft = ds.Rect.left() + 4;
      ds.Overlay = IconsForm().GetStatusIcon(user->UEType(), user->IMStatus());
      ds.DrawOptions = &userOptions;
      ds.Selected = selected;
      ds.Hot = hot;
      // Only hot rows offer buttons. The same are passed for me, whose row leaves them out.
      if (hot) {
        ds.DestObjectButtons = ButtonBit(ubeTextChat) | ButtonBit(ubeAudioChat) | ButtonBit(ubeVideoChat);
        ds.ButtonBitmaps = &buttons;
        // Points into the band of the buttons in a big row: they begin at x = 60, and below y = 32
        // when there is a signature. One of Alice's is therefore drawn as under the mouse.
        ds.CursorPos = ds.Rect.topLeft() + QPoint(70, 40);
      }
      user->Draw(g, ds);
    }
    friends->Draw(g, node(options, false));
    sales->Draw(g, node(options, true));
    server->Draw(g, node(options, false));
    TTextNodeDrawStruct crowdRow = node(crowdOptions, false);
    crowdRow.Buttons = hot ? crowd->GetDestObjectButtons() : 0;
    crowd->Draw(g, crowdRow);
    discussion->Draw(g, node(discussionOptions, false));
    TTextNodeDrawStruct confRow = node(confOptions, false);
    confRow.Buttons = hot ? conf->GetDestObjectButtons() : 0;
    conf->Draw(g, confRow);
    // Calls and files learn of their selection from the options, which hold the selected object,
    // and not from a flag as the nodes do.
    phoneOptions.SetSelected(selected ? &phone : nullptr);
    // Kept in a variable because the call needs both the rectangle and its left edge, and asking
    // for the next row twice would skip one.
    const QRect phoneRect = next();
    phone.Draw(g, phoneOptions, phoneRect, phoneRect.left() + 4, hot);
    fileOptions.SetSelected(selected ? &file : nullptr);
    file.Draw(g, fileOptions, next(), hot, 150, 64, IconsForm().pilCheckBox.GetImage(selected ? 3 : 2));
  }
  // The painter has to let go of the sheet before it is saved.
  g.end();
  SaveScreenshot(sheet, QStringLiteral("Rows.png"));
}

}  // namespace
}  // namespace quarv::modeltest
