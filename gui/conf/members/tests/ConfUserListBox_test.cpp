// The member list box: sort classes, the icons of each state, the rows'
// lines and texts, the filter, the arrival order before the load ends, the
// mixer positions, hit tests of device lines and the per-view hover.

#include "quarv/ConfUserListBox.h"

#include <QCollator>
#include <QMouseEvent>

#include "MembersTest.h"
#include "quarv/User.h"

namespace quarv::conftest {
namespace {

// Gives each test its own parentless list over the conference that the base fixture sets up. Ranks
// and icons are computed from the member passed in, so tests of those skip Rebuild. Tests that ask
// for rows, rectangles or names fill the list first, through Rebuild or AddUser.
class ConfUserListBoxTest : public MembersTest {
 protected:
  void SetUp() override {
    MembersTest::SetUp();
    m_list = std::make_unique<TConfUserListBox>();
    m_list->resize(220, 300);
  }
  // The list goes before the base teardown, the reverse of SetUp, because its rows are plain
  // pointers to members it does not own.
  void TearDown() override {
    m_list.reset();
    MembersTest::TearDown();
  }
  QStringList Names() const {
    QStringList names;
    for (const TUser* user : m_list->Users()) names << user->GetDisplayName();
    return names;
  }
  // Gives -1 for a member who is not listed. Sorting and filtering move rows, so look the row up
  // again after each change instead of keeping the number.
  int RowOf(const TUser* user) const { return static_cast<int>(m_list->Users().indexOf(user)); }
  // The pointer moves over one list only (the test windows overlap).
  static void MoveTo(TConfUserListBox& list, const QPoint& pos) {
    // The position is in viewport coordinates, as are the rectangles the tests pass in. sendEvent
    // delivers at once, so the hover can be checked on the next line without running the event
    // loop.
    QMouseEvent move(QEvent::MouseMove, pos, list.viewport()->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &move);
  }

  std::unique_ptr<TConfUserListBox> m_list;
};

// Each row of the table also meets conditions of later rules, which proves the precedence. The
// annotating row, for example, has control 1, operate 3 and speak 3: it ranks 3 for operate, not 4
// for speak. The mixed video has 3 in all states and still ranks 0, since the account type is
// looked at first.
TEST_F(ConfUserListBoxTest, SortClassesFollowTheFirstRuleThatHolds) {
  struct Case {
    const char* what;
    int accountType;
    bool chair;
    int control, operate, speak;
    int rank;
  } cases[] = {
      {"mixed video", 6, false, 3, 3, 3, 0},
      {"chair", 1, true, 3, 3, 3, 1},
      {"presenter", 1, false, 3, 3, 3, 2},
      {"annotating", 1, false, 1, 3, 3, 3},
      {"speaking", 1, false, 2, 2, 3, 4},
      {"applying to present", 1, false, 2, 2, 2, 5},
      {"applying to annotate", 1, false, 1, 2, 2, 6},
      {"applying to speak", 1, false, 1, 1, 2, 7},
      {"anybody", 2, false, 1, 1, 1, 8},
  };
  for (const Case& c : cases) {
    bob->BaseInfo().AccountType = c.accountType;
    // The chair goes to me when the case is not about the chair. Otherwise Bob would keep it from
    // the second case and rank 1 in all later ones.
    m_conf->ChairUserID = c.chair ? kBobId : kMyId;
    bob->ConfUserInfo().ControlState = c.control;
    bob->ConfUserInfo().OperateState = c.operate;
    bob->ConfUserInfo().SpeakState = c.speak;
    // The static GetSortRank and the list's SortClass must agree while the member is in the
    // conference; they part only for absent members, checked after the loop.
    EXPECT_EQ(TConfUserListBox::GetSortRank(*bob), c.rank) << c.what;
    EXPECT_EQ(m_list->SortClass(*bob), c.rank) << c.what;
  }
  // Bob still carries the states of the last case, rank 8, so the change to kAbsentRank comes from
  // leaving the entered members alone.
  ConfObject().EnteredMembers().Remove(bob);
  EXPECT_EQ(m_list->SortClass(*bob), TConfUserListBox::kAbsentRank);
}

TEST_F(ConfUserListBoxTest, RowsSortByClassThenByNameInTheLocaleCaseSensitively) {
  NewMember(9001, QStringLiteral("dave"));
  NewMember(9002, QStringLiteral("Dave"));
  // Aaron would lead the list by name. Being absent puts him last, which shows that the class is
  // compared before the name.
  NewMember(9003, QStringLiteral("Aaron"), 1, false);
  // Speaking moves Carol to rank 4, ahead of Bob and the two Daves at rank 8, although Bob
  // precedes her by name.
  carol->ConfUserInfo().SpeakState = 3;
  m_list->Rebuild(true);
  // The chair, the speaker, the others by name in the locale's
  // case-sensitive order (which tells the two Daves apart), the absent
  // member last.
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseSensitive);
  // If the collator held the two names equal, their order would be arbitrary and the expectation
  // below would mean nothing.
  ASSERT_NE(collator.compare(QStringLiteral("dave"), QStringLiteral("Dave")), 0);
  // Whether lower or upper case comes first depends on the locale of the machine, so the expected
  // order is computed, not written down.
  const bool lowerFirst = collator.compare(QStringLiteral("dave"), QStringLiteral("Dave")) < 0;
  const QString first = lowerFirst ? QStringLiteral("dave") : QStringLiteral("Dave");
  const QString second = lowerFirst ? QStringLiteral("Dave") : QStringLiteral("dave");
  EXPECT_EQ(Names(), (QStringList{QStringLiteral("Alice"), QStringLiteral("Carol"), QStringLiteral("Bob"),
                                  first, second, QStringLiteral("Aaron")}));
  EXPECT_EQ(m_list->RowCount(), 6);
}

TEST_F(ConfUserListBoxTest, IconsShowEachState) {
  // Control decides as soon as it is not 1, and operate is looked at only after that. With control
  // 2 and operate 3, the pending request for control therefore hides the granted operate state.
  struct PermissionCase {
    int control, operate, icon;
  } permissions[] = {
      {1, 1, TConfUserListBox::kNoIcon},
      {2, 1, TConfUserListBox::kIconControlApplied},
      {3, 1, TConfUserListBox::kIconControlGranted},
      {1, 2, TConfUserListBox::kIconOperateApplied},
      {1, 3, TConfUserListBox::kIconOperateGranted},
      // Control and operate granted: the control icon alone.
      {3, 3, TConfUserListBox::kIconControlGranted},
      {2, 3, TConfUserListBox::kIconControlApplied},
  };
  for (const PermissionCase& c : permissions) {
    bob->ConfUserInfo().ControlState = c.control;
    bob->ConfUserInfo().OperateState = c.operate;
    EXPECT_EQ(m_list->PermissionIcon(*bob), c.icon) << c.control << "/" << c.operate;
  }

  // The level counts only in state 3: a level of 90 in state 1 or 2 draws nothing. The pairs 33/34
  // and 66/67 sit on both sides of each threshold, so moving a limit by one fails a case.
  struct SpeakCase {
    int state, level, icon;
  } speaks[] = {
      {1, 90, TConfUserListBox::kNoIcon},          {2, 90, TConfUserListBox::kNoIcon},
      {3, 0, TConfUserListBox::kIconSpeakLow},     {3, 33, TConfUserListBox::kIconSpeakLow},
      {3, 34, TConfUserListBox::kIconSpeakMedium}, {3, 66, TConfUserListBox::kIconSpeakMedium},
      {3, 67, TConfUserListBox::kIconSpeakHigh},
  };
  for (const SpeakCase& c : speaks) {
    bob->ConfUserInfo().SpeakState = c.state;
    bob->ConfUserInfo().MicLevel = c.level;
    EXPECT_EQ(m_list->SpeakIcon(*bob), c.icon) << c.state << " level " << c.level;
  }
  // Mine only with a default microphone.
  Me()->ConfUserInfo().SpeakState = 3;
  EXPECT_EQ(m_list->SpeakIcon(*Me()), TConfUserListBox::kNoIcon);
  auto mic = std::make_unique<TFadexAudioDevice>();
  mic->id = QStringLiteral("mic0");
  // The list takes ownership and leaves mic null, so the default is set below from the literal id,
  // not through the pointer.
  Me()->AudioDeviceIn().DeviceList().Add(std::move(mic));
  Me()->AudioDeviceIn().defaultid = QStringLiteral("mic0");
  EXPECT_EQ(m_list->SpeakIcon(*Me()), TConfUserListBox::kIconSpeakLow);

  // Device icons, the first rule that holds.
  EXPECT_EQ(m_list->DeviceIcon(*bob, 0), TConfUserListBox::kIconNoDevice);
  // Without a camera the mobile icon wins over the plain no-device icon that Bob, also without a
  // camera, got just above.
  TUser* phone = NewMember(9010, QStringLiteral("Pad"));
  phone->SetUEType(3);
  EXPECT_EQ(m_list->DeviceIcon(*phone, 0), TConfUserListBox::kIconMobileNoCamera);
  AddCamera(phone, QStringLiteral("Front"));
  EXPECT_EQ(m_list->DeviceIcon(*phone, 0), TConfUserListBox::kIconMobileDevice);
  TFadexVideoDevice* cam = AddCamera(bob, QStringLiteral("Cam"));
  EXPECT_EQ(m_list->DeviceIcon(*bob, 0), TConfUserListBox::kIconDevice);
  cam->camtype = 2;
  EXPECT_EQ(m_list->DeviceIcon(*bob, 0), TConfUserListBox::kIconPtzCamera);
  // Back to 0, so that the next check sees the effect of inuse alone and not the PTZ icon again.
  cam->camtype = 0;
  cam->inuse = 0;
  // Only my own disabled device shows as disabled.
  EXPECT_EQ(m_list->DeviceIcon(*bob, 0), TConfUserListBox::kIconDevice);
  TFadexVideoDevice* file = AddCamera(bob, QStringLiteral("9999"), 3);
  EXPECT_EQ(m_list->DeviceIcon(*bob, 1), TConfUserListBox::kIconFileSource);
  TFadexVideoDevice* mine = AddCamera(Me(), QStringLiteral("Webcam"));
  mine->inuse = 0;
  EXPECT_EQ(m_list->DeviceIcon(*Me(), 0), TConfUserListBox::kIconDeviceDisabled);
  TUser* mixer = NewMixer(9011, QStringLiteral("mixer-1"));
  EXPECT_EQ(m_list->DeviceIcon(*mixer, 0), TConfUserListBox::kIconMixedVideo);
  // A cell synchronised to PCs or mobiles; polling's own mark.
  TConfVideoFrame* cell = OpenCell(*file, kBobId);
  // An open cell alone leaves the icon as it was. The synchronised mark then replaces the file
  // icon, and polling replaces that in turn while the synchronisation is still on, which fixes the
  // order of the three.
  EXPECT_EQ(m_list->DeviceIcon(*bob, 1), TConfUserListBox::kIconFileSource);
  cell->SetVideoSyncToMobile(true);
  EXPECT_EQ(m_list->DeviceIcon(*bob, 1), TConfUserListBox::kIconSynchronised);
  cell->SetPolling(true);
  EXPECT_EQ(m_list->DeviceIcon(*bob, 1), TConfUserListBox::kIconPolling);
}

TEST_F(ConfUserListBoxTest, RowsHaveALinePerDeviceOfEnteredMembersOnly) {
  for (const char* name : {"Front", "Desk", "Room"}) AddCamera(bob, QLatin1String(name));
  AddCamera(carol, QStringLiteral("Only"));
  TUser* absent = NewMember(9020, QStringLiteral("Zed"), 1, false);
  for (const char* name : {"A", "B"}) AddCamera(absent, QLatin1String(name));
  m_list->Rebuild(true);
  const int line = m_list->LineHeight();
  EXPECT_GE(line, TConfUserListBox::kMinLineHeight);
  // An entered member's row has one line per device but at least one: three for Bob, one for Carol
  // with one camera, and one for me with none.
  EXPECT_EQ(m_list->GetRowRect(RowOf(bob)).height(), 3 * line);
  EXPECT_EQ(m_list->GetRowRect(RowOf(carol)).height(), line);
  EXPECT_EQ(m_list->GetRowRect(RowOf(Me())).height(), line);
  // Absent: one line whatever its devices, grey, no icons, state-0 background.
  EXPECT_EQ(m_list->GetRowRect(RowOf(absent)).height(), line);
  // Addresses are compared because GetFont returns a reference to one of the option object's own
  // fonts. Two fonts that merely look alike would not pass.
  EXPECT_EQ(&m_list->DrawOptions().GetFont(absent, false), &m_list->DrawOptions().AbsentFont);
  EXPECT_EQ(m_list->DrawOptions().AbsentFont.Color(), TConfUserDrawOptions::kAbsentColor);
  EXPECT_EQ(m_list->BackgroundState(*absent, RowOf(absent), 0), 0);
  // The name on the first line only; two spaces and the device after.
  EXPECT_EQ(m_list->LineText(*bob, 0), QStringLiteral("Bob"));
  EXPECT_EQ(m_list->LineText(*bob, 1), QStringLiteral("  Desk"));
  EXPECT_EQ(m_list->LineText(*bob, 2), QStringLiteral("  Room"));
  EXPECT_EQ(m_list->RowText(RowOf(bob)), QStringLiteral("Bob  Front  Desk  Room"));
  // The fonts: the chair's, mine (I chair here), a member's.
  EXPECT_EQ(&m_list->DrawOptions().GetFont(Me(), true), &m_list->DrawOptions().ChairFont);
  m_conf->ChairUserID = kCarolId;
  EXPECT_EQ(&m_list->DrawOptions().GetFont(Me(), true), &m_list->DrawOptions().MeFont);
  EXPECT_EQ(&m_list->DrawOptions().GetFont(bob, true), &m_list->DrawOptions().MemberFont);
  EXPECT_TRUE(IsFontBold(m_list->DrawOptions().ChairFont));
  EXPECT_FALSE(IsFontBold(m_list->DrawOptions().MemberFont));
}

TEST_F(ConfUserListBoxTest, HitTestsFindTheDeviceLineUnderThePoint) {
  TFadexVideoDevice* front = AddCamera(bob, QStringLiteral("Front"));
  TFadexVideoDevice* desk = AddCamera(bob, QStringLiteral("Desk"));
  m_list->Rebuild(true);
  const int row = RowOf(bob);
  struct Case {
    int line;
    const TFadexVideoDevice* device;
  } cases[] = {{0, front}, {1, desk}};
  for (const Case& c : cases) {
    const QRect rect = m_list->GetLineRect(row, c.line);
    for (const QPoint& point : {rect.topLeft(), rect.center(), rect.bottomRight()}) {
      TFadexVideoDevice* device = nullptr;
      TUser* user = nullptr;
      m_list->HitTest(point.x(), point.y(), device, user);
      EXPECT_EQ(user, bob);
      EXPECT_EQ(device, c.device) << "line " << c.line;
    }
  }
  // A member without devices: the member, no device; below the rows nothing.
  TFadexVideoDevice* device = nullptr;
  TUser* user = nullptr;
  const QRect carolLine = m_list->GetLineRect(RowOf(carol), 0);
  m_list->HitTest(carolLine.center().x(), carolLine.center().y(), device, user);
  EXPECT_EQ(user, carol);
  EXPECT_EQ(device, nullptr);
  // The variable user still holds Carol from the previous call, so the null expected here also
  // proves that a miss clears the outputs instead of leaving them untouched.
  m_list->HitTest(10, m_list->GetTotalHeight() + 5, device, user);
  EXPECT_EQ(user, nullptr);
  EXPECT_EQ(device, nullptr);
}

TEST_F(ConfUserListBoxTest, TheFilterIsACaseSensitiveSubstringAndClearingItSortsEverybody) {
  NewMember(9030, QStringLiteral("Roberta"));
  // Additions are sorted in only after the load is marked as ended; without this call Barbara
  // would be placed behind Carol below.
  m_list->MarkLoaded();
  m_list->Rebuild(true);
  m_list->SetUserFilter(QStringLiteral("ob"));
  EXPECT_EQ(Names(), (QStringList{QStringLiteral("Bob"), QStringLiteral("Roberta")}));
  m_list->SetUserFilter(QStringLiteral("OB"));
  EXPECT_TRUE(Names().isEmpty());
  // Added while filtering: only what passes.
  m_list->SetUserFilter(QStringLiteral("ar"));
  EXPECT_EQ(Names(), (QStringList{QStringLiteral("Carol")}));
  m_list->AddUser(NewMember(9031, QStringLiteral("Barbara")));
  m_list->AddUser(NewMember(9032, QStringLiteral("Zoe")));
  EXPECT_EQ(Names(), (QStringList{QStringLiteral("Barbara"), QStringLiteral("Carol")}));
  // An empty filter lists everybody from the conference again, not just the rows that were
  // visible. Zoe, whose row was held back when she was added, appears now, and all six are in
  // sorted order.
  m_list->SetUserFilter(QString());
  EXPECT_EQ(Names(),
            (QStringList{QStringLiteral("Alice"), QStringLiteral("Barbara"), QStringLiteral("Bob"),
                         QStringLiteral("Carol"), QStringLiteral("Roberta"), QStringLiteral("Zoe")}));
}

TEST_F(ConfUserListBoxTest, MembersStayInArrivalOrderUntilTheLoadEnds) {
  m_list->AddUser(carol);
  m_list->AddUser(bob);
  // Adding a member a second time must not leave a second row: Bob appears once in the lists
  // below.
  m_list->AddUser(bob);
  m_list->SetUserFilter(QStringLiteral("nobody"));
  m_list->SetUserFilter(QString());
  // A rebuild lists in the members' order; additions before the load keep
  // coming at the end.
  m_list->Rebuild(false);
  m_list->AddUser(NewMember(9040, QStringLiteral("Abe")));
  EXPECT_EQ(Names(), (QStringList{QStringLiteral("Alice"), QStringLiteral("Bob"), QStringLiteral("Carol"),
                                  QStringLiteral("Abe")}));
  m_list->MarkLoaded();
  // Abe moves from the end to his place by name. Alice stays in front of him because she is the
  // chair, not because of her name.
  m_list->Rebuild(true);
  EXPECT_EQ(Names(), (QStringList{QStringLiteral("Alice"), QStringLiteral("Abe"), QStringLiteral("Bob"),
                                  QStringLiteral("Carol")}));
  // Removing: the row goes; an unknown id changes nothing.
  m_list->RemoveUser(true, kBobId);
  // Of the four rows only Bob's has gone, so three remain after the unknown id.
  m_list->RemoveUser(true, 424242);
  EXPECT_EQ(m_list->RowCount(), 3);
}

TEST_F(ConfUserListBoxTest, MixerPositionsNeedASingleDeviceMixedVideoAndTakeAColumn) {
  TFadexVideoDevice* cam = AddCamera(bob, QStringLiteral("Front"));
  m_list->Rebuild(true);
  const int narrow = m_list->NameWidth(200);
  // Of 200 pixels, 2 + 60 + 4 are reserved, which leaves 134 for the name. The 60 are three
  // columns of 20, and the mixer position below takes a fourth, leaving 114.
  EXPECT_EQ(narrow, 200 - 2 - 3 * 20 - 4);
  // Position 0 stands for none; the entry added below uses 3.
  EXPECT_EQ(m_list->MixerPosition(*bob, 0), 0);
  TUser* mixer = NewMixer(9050, QStringLiteral("mixer-1"));
  TFadexVideoDevice* mixed = mixer->VideoDeviceIn().DeviceList().GetItem(0);
  AddMixerEntry(mixed, cam, kBobId, 3);
  EXPECT_EQ(m_list->MixerDevice(), mixed);
  EXPECT_EQ(m_list->MixerPosition(*bob, 0), 3);
  EXPECT_EQ(m_list->NameWidth(200), narrow - 20);
  // Two devices: no mixed video to number.
  AddCamera(mixer, QStringLiteral("mixer-2"), 4);
  EXPECT_EQ(m_list->MixerDevice(), nullptr);
  EXPECT_EQ(m_list->MixerPosition(*bob, 0), 0);
  EXPECT_EQ(m_list->NameWidth(200), narrow);
}

TEST_F(ConfUserListBoxTest, EachListKeepsItsOwnHotLineAndWritesNothingToTheMember) {
  AddCamera(bob, QStringLiteral("Front"));
  TFadexVideoDevice* desk = AddCamera(bob, QStringLiteral("Desk"));
  TConfUserListBox other;
  other.resize(220, 300);
  for (TConfUserListBox* list : {m_list.get(), &other}) {
    // Both lists have to be visible, since Qt ignores repaint on a hidden widget and the painting
    // at the end would then test nothing.
    list->show();
    list->Rebuild(true);
  }
  // A snapshot of the member's devices and conference state, compared again after hovering and
  // painting. Tag is kept separately, as it belongs to the user object and not to either of the
  // two that are saved.
  const QString before = bob->VideoDeviceIn().SaveToXmlText(false) + bob->ConfUserInfo().SaveToXmlText(false);
  const int tagBefore = bob->Tag;
  MoveTo(*m_list, m_list->GetLineRect(RowOf(bob), 1).center());
  MoveTo(other, other.GetLineRect(RowOf(bob), 0).center());
  EXPECT_EQ(m_list->HotUser(), bob);
  EXPECT_EQ(other.HotUser(), bob);
  EXPECT_EQ(m_list->BackgroundState(*bob, RowOf(bob), 1), 1);
  EXPECT_EQ(m_list->BackgroundState(*bob, RowOf(bob), 0), 0);
  EXPECT_EQ(other.BackgroundState(*bob, RowOf(bob), 0), 1);
  EXPECT_EQ(other.BackgroundState(*bob, RowOf(bob), 1), 0);
  // An open video shows as such in both.
  m_list->OnQueryVideoOpen.Set(m_list.get(),
                               [desk](const QString& id, bool& opened) { opened = id == desk->id; });
  // The pointer has not moved, so this line is still hot. Open, state 2, therefore wins over hot,
  // state 1.
  EXPECT_EQ(m_list->BackgroundState(*bob, RowOf(bob), 1), 2);
  // repaint draws immediately, unlike update, so the drawing code has run by the time the member
  // is compared with the snapshot.
  m_list->viewport()->repaint();
  other.viewport()->repaint();
  EXPECT_EQ(bob->VideoDeviceIn().SaveToXmlText(false) + bob->ConfUserInfo().SaveToXmlText(false), before);
  EXPECT_EQ(bob->Tag, tagBefore);
}

}  // namespace
}  // namespace quarv::conftest
