// Users and friend groups: display names, masking, age, sorting, status,
// privacy, phone look-ups, the contact tree's rows, the contact filter, the
// avatar files a document may name, and a model user shown by the
// foundation's user list.

#include <QFile>
#include <QImage>

#include "ModelDates.h"
#include "ModelFixture.h"
#include "quarv/ContactKeyword.h"
#include "quarv/FadexUser.h"
#include "quarv/FriendGroup.h"
#include "quarv/HZPYDict.h"
#include "quarv/NormalUserListBox.h"

namespace quarv::modeltest {
namespace {

// Whether a user counts as a friend comes from the groups added here. A user made with AddUser
// alone stays a stranger, and several tests depend on that difference for memo names and privacy.
class ModelUserTest : public ModelTest {
 protected:
  // A friend group of mine holding the users.
  TFriendGroup* AddFriendGroup(int64_t id, std::initializer_list<TUser*> users, bool expanded = true) {
    // The group is made by parsing a document, so the id in the text is its identity. Tests that
    // add more than one group give each its own id.
    TFriendGroup* group = Store().AllFriendGroups().GetOrCreateFromXml(
        QStringLiteral("<friendgroup id='%1' name='G%1'/>").arg(id));
    // Set after parsing because the document text doesn't carry it; a collapsed group contributes
    // its own row but none for its users.
    group->Expanded = expanded;
    for (TUser* user : users) group->RefUserList().Add(user);
    // Putting the group in MyFriendGroups is what turns its users into my friends; creating it in
    // the store and filling it is only preparation.
    Store().MyFriendGroups().Add(group);
    return group;
  }
};

TEST_F(ModelUserTest, DisplayNameTable) {
  TUser* me = AddUser(1, QStringLiteral("Me"));
  m_ctx->me = me;
  // With an empty nickname the name falls back to the account, and account type 2 puts it in angle
  // brackets, giving <visitor>.
  TUser* guest = Users().GetOrCreateFromXml(
      QStringLiteral("<user id='2' account='visitor' accounttype='2' nickname=''/>"));
  TUser* same = AddUser(3, QStringLiteral("Ann"));
  same->MemoName = QStringLiteral("Ann");
  TUser* other = AddUser(4, QStringLiteral("Bob"));
  other->MemoName = QStringLiteral("Boss");
  TUser* stranger = AddUser(5, QStringLiteral("Cy"));
  stranger->MemoName = QStringLiteral("Remark");
  // Me gets a memo name too, so the last case can show that it is ignored and the nickname "Me" is
  // used.
  me->MemoName = QStringLiteral("Self");
  AddFriendGroup(10, {same, other});

  const struct {
    TUser* user;
    TUserNameShowType show;
    const char* expected;
  } cases[] = {{guest, unsMemoName, "<visitor>"}, {same, unsMemoName, "Ann"},
               {other, unsMemoName, "Boss(Bob)"}, {other, unsNickname, "Bob"},
               {stranger, unsMemoName, "Cy"},     {me, unsMemoName, "Me"}};
  // A memo name counts only for a friend and only under unsMemoName: Bob with memo "Boss" reads
  // "Boss(Bob)", but plain "Bob" under unsNickname. When memo and nickname are equal, as for Ann,
  // the name isn't doubled to "Ann(Ann)". Cy has the memo "Remark" but sits in no group, so the
  // nickname stays.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    m_ctx->nameShowType = c.show;
    EXPECT_EQ(c.user->GetDisplayName(), QString::fromUtf8(c.expected));
  }
}

TEST_F(ModelUserTest, MaskedAccountTable) {
  const struct {
    const char* account;
    const char* masked;
  } cases[] = {{"13812345678", "138****5678"},
               {"1381234567", "1381234567"},
               {"1381234567a", "1381234567a"},
               {"alice", "alice"}};
  TUser user;
  // Only an account of exactly eleven digits is masked: the first three and last four stay and
  // four stars replace the middle. Ten digits are left alone, and so is "1381234567a", which has
  // eleven characters but ends in a letter.
  for (const auto& c : cases) {
    user.BaseInfo().AccountName = QLatin1String(c.account);
    EXPECT_EQ(user.GetMaskedAccountName(), QLatin1String(c.masked)) << c.account;
  }
}

TEST_F(ModelUserTest, AgeStatusAndPrivacy) {
  TUser* user = AddUser(1, QStringLiteral("u"));
  user->BaseInfo().Birthday = modeldates::FromDate(QDate(2000, 6, 1));
  // The server clock stands on the day before the 24th birthday, yet 24 is expected, so the age
  // doesn't wait for the calendar anniversary. It is measured against the context's server time,
  // which keeps the result independent of the day the test runs.
  m_ctx->serverNow = modeldates::FromDate(QDate(2024, 5, 31)) + 0.5;
  EXPECT_EQ(user->BaseInfo().GetAge(), 24);
  // A birthday value below 1 yields age 0 rather than an age counted from the start of the date
  // scale.
  user->BaseInfo().Birthday = 0.75;
  EXPECT_EQ(user->BaseInfo().GetAge(), 0);

  TIMUserInfo& im = user->IMUserInfo();
  im.SetStatus(usAway);
  im.SetStatus(usBuzy);
  EXPECT_EQ(im.PrevStatus(), usAway);
  // Setting the same status again still moves the current one into PrevStatus, so the earlier
  // usAway is lost and both now read usBuzy.
  im.SetStatus(usBuzy);
  EXPECT_EQ(im.GetStatus(), usBuzy);
  EXPECT_EQ(im.PrevStatus(), usBuzy);
  // Being logged out overrides the user's own status: GetStatus answers usOffline although no
  // SetStatus call came in between.
  m_ctx->loginState = 0;
  EXPECT_EQ(im.GetStatus(), usOffline);
  m_ctx->loginState = 1;

  TUser* me = AddUser(2, QStringLiteral("me"));
  TUser* friendUser = AddUser(3, QStringLiteral("f"));
  AddFriendGroup(1, {friendUser});
  m_ctx->me = me;
  const struct {
    TUser* target;
    TPrivacyProtectEnum privacy;
    bool visible;
  } cases[] = {{user, ppeAllowAll, true},          {user, ppeOnlyFriends, false},
               {friendUser, ppeOnlyFriends, true}, {me, ppeOnlyFriends, true},
               {me, ppeDisallowAll, true},         {friendUser, ppeDisallowAll, false}};
  // The privacy value is written just before each check because targets appear in several cases.
  // Under ppeOnlyFriends the stranger is hidden and the friend visible; ppeDisallowAll hides even
  // the friend. My own profile stays visible to me under both.
  for (const auto& c : cases) {
    c.target->BaseInfo().Privacy = c.privacy;
    EXPECT_EQ(c.target->IsProfileVisible(), c.visible)
        << c.target->GetDisplayName().toStdString() << c.privacy;
  }
}

TEST_F(ModelUserTest, SortPutsMeAndOnlineFirstThenOfflineThenPhoneFriends) {
  TUser* me = AddUser(1, QStringLiteral("Zoe"), usOffline);
  m_ctx->me = me;
  TUser* online = AddUser(2, QStringLiteral("Bob"), usOnline);
  TUser* away = AddUser(3, QStringLiteral("Amy"), usAway);
  TUser* offline = AddUser(4, QStringLiteral("Al"), usOffline);
  TUser* phone = Users().GetOrCreatePhoneUser(QStringLiteral("<phone userid='5' username='Aaron'/>"));
  TRefUserList list;
  // The users go in out of order, with the phone friend first, so the expected order can come only
  // from Sort.
  for (TUser* user : {phone, offline, online, me, away}) list.Add(user);
  list.Sort(0);
  // Me is offline but is ranked among the online users, where names decide: Amy, Bob, Zoe. Al
  // would lead alphabetically but follows as an offline user, and Aaron comes last because phone
  // friends form the final block.
  const std::vector<TUser*> expected = {away, online, me, offline, phone};
  for (int i = 0; i < list.GetCount(); ++i) EXPECT_EQ(list.GetItem(i), expected[static_cast<size_t>(i)]) << i;

  // With a group id, the group's sort numbers order the users of one sort group.
  online->SetSortNum(2, 77);
  away->SetSortNum(1, 77);
  me->SetSortNum(0.5, 77);
  // The numbers 0.5, 1 and 2 now give Zoe, Amy, Bob, which differs from the order by name, so a
  // sort that ignored them would fail here.
  list.Sort(77);
  EXPECT_EQ(list.GetItem(0), me);
  EXPECT_EQ(list.GetItem(1), away);
  EXPECT_EQ(list.GetItem(2), online);
}

TEST_F(ModelUserTest, FriendGroupsFindPhonesAndListVisibleRows) {
  TUser* a = AddUser(1, QStringLiteral("a"), usOnline);
  a->BaseInfo().Mobile = QStringLiteral("0755");
  TUser* b = AddUser(2, QStringLiteral("b"), usOffline);
  b->BaseInfo().Mobile = QStringLiteral("1390");
  TUser* c = AddUser(3, QStringLiteral("c"), usOnline);
  TUser* d = AddUser(4, QStringLiteral("d"), usOffline);
  TFriendGroup* first = AddFriendGroup(1, {a, b});
  TFriendGroup* second = AddFriendGroup(2, {c, d});
  TRefFriendGroupList& groups = Store().MyFriendGroups();

  // A leading zero on either side doesn't prevent a match: "01390" finds the stored "1390", and
  // "755" finds the stored "0755".
  EXPECT_EQ(groups.FindUserByPhone(QStringLiteral("01390")), b);
  EXPECT_EQ(groups.FindUserByPhone(QStringLiteral("755")), a);
  EXPECT_EQ(groups.FindUserByPhone(QStringLiteral("9999")), nullptr);
  EXPECT_EQ(groups.FindGroupOfUser(3), second);

  const TContactFilterSet onlineOnly = 0;
  // Group headers count as rows. With offline users hidden the rows are first, a, second, c, which
  // makes 4; showing offline users adds b and d for 6.
  EXPECT_EQ(groups.GetRowCount(onlineOnly), 4);
  EXPECT_EQ(groups.GetRowCount(cfeShowOfflineContact), 6);
  TFriendGroup* group = nullptr;
  // Row indexes start at 0, so row 2 is the second header. For a header the returned object and
  // the group output are the same.
  EXPECT_EQ(groups.GetRowObject(2, onlineOnly, group), second);
  EXPECT_EQ(group, second);
  EXPECT_EQ(groups.GetRowObject(3, onlineOnly, group), c);
  // Index 4 is one past the last row. The output is reset to null as well, so a caller doesn't
  // keep the group from the previous call.
  EXPECT_EQ(groups.GetRowObject(4, onlineOnly, group), nullptr);
  EXPECT_EQ(group, nullptr);
  EXPECT_EQ(groups.IndexOfRow(c, onlineOnly, group), 3);
  // A user hidden by the filter has no row and gives -1, even though the group holding that user
  // is expanded.
  EXPECT_EQ(groups.IndexOfRow(d, onlineOnly, group), -1);
  first->Expanded = false;
  EXPECT_EQ(groups.IndexOfRow(a, cfeShowOfflineContact, group), -1);
  // The collapsed first group leaves only its header; with second, c and d that makes 4 rows.
  EXPECT_EQ(groups.GetRowCount(cfeShowOfflineContact), 4);
}

// The contact filter's keyword part as it was answered before the names and
// their pinyin were kept on the users: the display name holds the keyword
// in any case, or one of its listed spellings does (the dictionary's own
// lists, joined and lower-cased).
bool AnsweredByTheNameAndItsSpellings(THZPYDict& dict, const QString& name, const QString& keyword) {
  if (keyword.isEmpty() || name.contains(keyword, Qt::CaseInsensitive)) return true;
  bool wide = false;
  // Only names with a character above 255 are looked up for pinyin. Letters such as ë and ß lie
  // below that limit, so a purely Latin name is matched by its text alone.
  for (const QChar c : name) wide = wide || c.unicode() > 255;
  const QString key = keyword.toLower();
  QStringList full;
  QStringList initials;
  if (!wide || !dict.GetTextPinyins(name, full, initials)) return false;
  // The newline after each spelling keeps a keyword from matching across the end of one spelling
  // and the start of the next.
  return (full.join(QLatin1Char('\n')) + QLatin1Char('\n')).toLower().contains(key) ||
         (initials.join(QLatin1Char('\n')) + QLatin1Char('\n')).toLower().contains(key);
}

// Two dictionaries are opened from the same file. The context uses m_dict, while the expected
// answers are worked out with m_reference, so nothing the filter does to its own dictionary can
// influence them.
class ModelContactFilterTest : public ModelUserTest {
 protected:
  ModelContactFilterTest()
      : m_dict(QString::fromLocal8Bit(qgetenv("PALVO_BIN_DIR")) + QStringLiteral("/HZPY.dic")),
        m_reference(QString::fromLocal8Bit(qgetenv("PALVO_BIN_DIR")) + QStringLiteral("/HZPY.dic")) {
    m_ctx->pinyin = &m_dict;
  }
  bool Matches(const TUser* user, const QString& keyword, TContactFilterSet set = cfeShowOfflineContact) {
    // The default filter set admits offline users, so in most tests the keyword alone decides.
    // Both overloads are asked on every call, which makes each use of this helper also a check
    // that they agree.
    const bool prepared = user->MatchContactFilter(set, TContactKeyword(keyword), *m_ctx);
    // The foundation's entry gives the same answer.
    EXPECT_EQ(user->MatchContactFilter(set, keyword), prepared) << keyword.toStdString();
    return prepared;
  }
  THZPYDict m_dict;
  THZPYDict m_reference;
};

TEST_F(ModelContactFilterTest, AnswersAsTheNameAndItsSpellingsDid) {
  // Stops at once when the dictionary file can't be opened; otherwise every pinyin case would fail
  // without showing the cause.
  ASSERT_TRUE(m_dict.IsOpen());
  TUser* zhang = AddUser(1, QStringLiteral("张伟"));
  TUser* chongqing = AddUser(2, QStringLiteral("重庆 Office"));
  TUser* latin = AddUser(3, QStringLiteral("Zoë STRAßE"));
  TUser* guest = Users().GetOrCreateFromXml(
      QStringLiteral("<user id='4' account='visitor' accounttype='2' nickname=''/>"));
  TUser* memo = AddUser(5, QStringLiteral("李伟"));
  memo->MemoName = QStringLiteral("Boss");
  AddFriendGroup(10, {memo});
  // Needed for the memo user, whose display name becomes "Boss(李伟)" and can then be found by
  // either part.
  m_ctx->nameShowType = unsMemoName;
  TUser* greek = AddUser(6, QStringLiteral("ΣΟΦΊΑ"));
  const QList<TUser*> users = {zhang, chongqing, latin, guest, memo, greek};
  // Literal answers for the cases that matter.
  const struct {
    TUser* user;
    const char* keyword;
    bool match;
  } cases[] = {
      {zhang, "", true},           {zhang, "zw", true},
      {zhang, "ZHANGWEI", true},   {zhang, "gwe", true},
      {zhang, "伟", true},         {zhang, "zx", false},
      {chongqing, "cq", true},     {chongqing, "zhongqing", true},
      {chongqing, "office", true}, {chongqing, "cqoff", true},
      {chongqing, "cqx", false},   {latin, "zoë", true},
      {latin, "ZOË", true},        {latin, "straße", true},
      {latin, "zo", true},         {latin, "strasse", false},
      {guest, "<vis", true},       {guest, "VISITOR>", true},
      {memo, "boss(", true},       {memo, "(李伟)", true},
      {memo, "lw", true},          {memo, "bs", false},
      {greek, "σοφία", true},      {greek, "φι", false},
  };
  // A keyword may match inside a spelling and across syllables, as "gwe" does in "zhangwei". Both
  // readings of 重 count, so "cq" and "zhongqing" succeed. "cqoff" shows that Latin text stays
  // whole after the initials and the space is dropped, whereas "bs" fails because Latin words
  // aren't cut to initials. Case folding doesn't turn ß into ss, and "φι" fails because the name
  // has an accented iota.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user->GetDisplayName().toStdString() + " / " + c.keyword);
    EXPECT_EQ(Matches(c.user, QString::fromUtf8(c.keyword)), c.match);
  }
  // Every user against every keyword of a typing session, twice (the second
  // time from what the users keep), as before.
  const QStringList keywords = {"",  "z",   "zh", "zha", "zhang", "zhangw", "w",       "wei", "l", "cq",
                                "O", "off", "伟", "李",  "<",     "B",      "boss(li", "σ",   "ß", "ss"};
  for (int pass = 0; pass < 2; ++pass) {
    for (const TUser* user : users) {
      for (const QString& keyword : keywords) {
        SCOPED_TRACE(user->GetDisplayName().toStdString() + " / " + keyword.toStdString());
        // The expected value is rebuilt from the display name each time, so an outdated result
        // kept on a user would show up as a difference.
        EXPECT_EQ(Matches(user, keyword),
                  AnsweredByTheNameAndItsSpellings(m_reference, user->GetDisplayName(), keyword));
      }
    }
  }
}

TEST_F(ModelContactFilterTest, NamesWithTooManySpellingsAreWalked) {
  // Eleven characters of three readings each: more spellings than are listed.
  TUser* user = AddUser(1, QString(11, QChar(0x884C)));
  QStringList readings;
  QStringList initials;
  ASSERT_TRUE(m_dict.GetCharPinyins(U'行', readings, initials));
  // With a single reading, first and last would be the same and the mixed keyword below would
  // prove nothing.
  ASSERT_GE(readings.size(), 2);
  QString first = readings.first();
  QString last = readings.last();
  // Each character may take any of its readings independently. Three readings over eleven
  // characters give 3^11 = 177147 combinations, so the match has to be found by walking the name
  // instead of searching a list.
  EXPECT_TRUE(Matches(user, first + last + first));
  EXPECT_TRUE(Matches(user, QString(11, initials.last().at(0))));
  // Eleven characters offer eleven initials at most, so a twelfth has nothing left to match.
  EXPECT_FALSE(Matches(user, QString(12, initials.last().at(0))));
}

TEST_F(ModelContactFilterTest, TheFilterSetDecidesBeforeTheKeyword) {
  TUser* me = AddUser(1, QStringLiteral("Me"));
  m_ctx->me = me;
  TUser* offline = AddUser(2, QStringLiteral("Meg"), usOffline);
  TUser* phone = AddUser(3, QStringLiteral("Mel"), usOnline, 3);
  const struct {
    TUser* user;
    TContactFilterSet set;
    bool match;
  } cases[] = {{me, cfeShowOfflineContact, false},    {me, cfeShowMe, true},
               {offline, cfeShowMe, false},           {offline, cfeShowOfflineContact, true},
               {phone, cfeShowOfflineContact, false}, {phone, cfeShowPhoneFriend, true}};
  // All three names begin with "Me", so the keyword always fits and only the set can reject a
  // user. Me needs cfeShowMe, and the phone friend needs cfeShowPhoneFriend even while online;
  // neither is let in by cfeShowOfflineContact.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user->GetDisplayName().toStdString() + " / " + std::to_string(c.set));
    EXPECT_EQ(Matches(c.user, QStringLiteral("me"), c.set), c.match);
  }
  // Logged out, everyone counts as offline.
  m_ctx->loginState = 0;
  // The same call succeeded in the table above. Now the user counts as offline and the set lacks
  // cfeShowOfflineContact.
  EXPECT_FALSE(Matches(phone, QStringLiteral("me"), cfeShowPhoneFriend));
}

// What a user keeps follows the parts of the name between two keystrokes:
// the nickname, the memo name (once the user is a friend, and the way names
// are shown), the account of a nameless user and its type.
TEST_F(ModelContactFilterTest, AChangedNameIsSeenAtTheNextKeystroke) {
  TUser* user = AddUser(1, QStringLiteral("Bob"));
  const quint32 first = user->DisplayNameStamp(*m_ctx);
  EXPECT_FALSE(Matches(user, QStringLiteral("zw")));
  // Matching a keyword doesn't alter the stamp; it changes only with the name.
  EXPECT_EQ(user->DisplayNameStamp(*m_ctx), first);
  // The nickname is assigned directly to the field, with no call that could announce it, so the
  // change has to be noticed when the user is next asked.
  user->BaseInfo().Nickname = QStringLiteral("张伟");
  EXPECT_TRUE(Matches(user, QStringLiteral("zw")));
  EXPECT_NE(user->DisplayNameStamp(*m_ctx), first);
  // The same text put in again is the same name.
  const quint32 renamed = user->DisplayNameStamp(*m_ctx);
  user->BaseInfo().Nickname = QString::fromUtf8("张伟");
  // The second string is built separately from the first, so equality has to be judged by content
  // and not by shared storage.
  EXPECT_EQ(user->DisplayNameStamp(*m_ctx), renamed);

  user->MemoName = QStringLiteral("Boss");
  m_ctx->nameShowType = unsMemoName;
  EXPECT_FALSE(Matches(user, QStringLiteral("boss")));  // not a friend yet
  AddFriendGroup(1, {user});
  EXPECT_TRUE(Matches(user, QStringLiteral("boss")));
  m_ctx->nameShowType = unsNickname;
  EXPECT_FALSE(Matches(user, QStringLiteral("boss")));

  // An account given while the nickname makes the name shows once the
  // nickname goes, and each later account at once.
  user->BaseInfo().AccountName = QStringLiteral("visitor");
  EXPECT_FALSE(Matches(user, QStringLiteral("visitor")));
  user->BaseInfo().Nickname.clear();
  EXPECT_TRUE(Matches(user, QStringLiteral("visitor")));
  // The name is now the bare account, because the brackets need account type 2, which is set next.
  EXPECT_FALSE(Matches(user, QStringLiteral("<v")));
  user->BaseInfo().AccountType = 2;
  EXPECT_TRUE(Matches(user, QStringLiteral("<v")));
  EXPECT_EQ(user->GetDisplayName(), QStringLiteral("<visitor>"));
  user->BaseInfo().AccountName = QStringLiteral("Guest7");
  // The brackets belong to the searchable name, and letter case is ignored: "<gUEST7>" finds
  // "<Guest7>".
  EXPECT_TRUE(Matches(user, QStringLiteral("<gUEST7>")));
  EXPECT_FALSE(Matches(user, QStringLiteral("visitor")));
  user->BaseInfo().AccountName = QStringLiteral("visitor");
  // Another dictionary: the spellings come from it.
  THZPYDict none(m_dir.filePath(QStringLiteral("missing.dic")));
  user->BaseInfo().Nickname = QStringLiteral("张伟");
  user->BaseInfo().AccountType = 1;
  EXPECT_TRUE(Matches(user, QStringLiteral("zw")));
  // Only the dictionary changes here, not the name. Spellings kept from m_dict must not be reused,
  // or "zw" would still match.
  m_ctx->pinyin = &none;
  EXPECT_FALSE(Matches(user, QStringLiteral("zw")));
}

// Writes a PNG of the size into the path.
void WritePng(const QString& path, int width, int height, QRgb colour) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(colour);
  // The format is passed explicitly because some of the paths, such as Avatars/x, have no suffix
  // to derive it from. ASSERT_TRUE requires a void function and leaves only this helper on
  // failure; the calling test carries on.
  ASSERT_TRUE(image.save(path, "PNG"));
}

TEST_F(ModelUserTest, AvatarFilesNamedByDocuments) {
  WritePng(m_shipped + QStringLiteral("/Avatars/x"), 4, 4, 0xFFFF0000);
  WritePng(m_shipped + QStringLiteral("/Avatars/b"), 4, 4, 0xFFFF0000);
  WritePng(m_shipped + QStringLiteral("/Avatars/_hidden"), 4, 4, 0xFFFF0000);
  WritePng(m_ctx->dataPath + QStringLiteral("/mine.png"), 4, 4, 0xFF00FF00);
  WritePng(m_dir.filePath(QStringLiteral("outside.png")), 4, 4, 0xFF0000FF);

  const QString avatars = m_shipped + QStringLiteral("/Avatars/");
  // The expected path is canonical because that is the form the user reports; a temporary folder
  // reached through a symbolic link would otherwise compare unequal.
  const QString mine = QFileInfo(m_ctx->dataPath + QStringLiteral("/mine.png")).canonicalFilePath();
  const struct {
    const char* attributes;
    TAvatarTypeEnum type;
    QString file;
  } cases[] = {
      {"bsystemavatar='1' avatarname='../x'", ateSystem, avatars + QStringLiteral("x")},
      {"bsystemavatar='1' avatarname='a/b'", ateSystem, avatars + QStringLiteral("b")},
      {"bsystemavatar='1' avatarname='.hidden'", ateSystem, avatars + QStringLiteral("_hidden")},
      {"bsystemavatar='1' avatarname=''", ateCustom, QString()},
      {"bsystemavatar='0' avatarname='mine.png'", ateCustom, mine},
      {"bsystemavatar='0' avatarname='../outside.png'", ateCustom, QString()},
      {"bsystemavatar='0' avatarname='missing.png'", ateCustom, QString()},
      {"bsystemavatar='2' avatarname='mine.png'", ateCustom, QString()},
  };
  // The id is raised before use, so the first case becomes user 101. The merge check at the end of
  // this test looks up that id and expects the file x, so the start value and the first case
  // belong together.
  int64_t id = 100;
  // A system avatar name is reduced to its last path part, so "../x" gives x and "a/b" gives b,
  // and a leading dot becomes an underscore. A custom file must exist inside the data folder,
  // otherwise the path is empty. A flag of 2 is reported as custom but yields no file, even for
  // the existing mine.png.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attributes);
    TUser* user = Users().GetOrCreateFromXml(
        QStringLiteral("<user id='%1' nickname='n' %2/>").arg(++id).arg(QLatin1String(c.attributes)));
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->AvatarType(), c.type);
    EXPECT_EQ(user->AvatarFile(), c.file);
  }
  // A later document naming a missing custom file keeps the avatar.
  TUser* user =
      Users().GetOrCreateFromXml(QStringLiteral("<user id='7' nickname='n' avatarname='mine.png'/>"));
  // Without a bsystemavatar attribute the name is taken as a custom file. This is an assertion
  // because the next step is meaningful only if an avatar is already set.
  ASSERT_EQ(user->AvatarFile(), mine);
  Users().GetOrCreateFromXml(QStringLiteral("<user id='7' avatarname='gone.png' bsystemavatar='0'/>"));
  EXPECT_EQ(user->AvatarFile(), mine);
  // The merge writes a system avatar back by its file name alone, so it survives.
  Users().GetOrCreateFromXml(QStringLiteral("<user id='101' sign='new'/>"));
  EXPECT_EQ(Users().FindUser(101)->AvatarFile(), avatars + QStringLiteral("x"));
}

TEST_F(ModelUserTest, ModelUsersShowInTheFoundationUserList) {
  TUser* alice = AddUser(1, QStringLiteral("Alice"), usOnline);
  TUser* bob = AddUser(2, QStringLiteral("Bob"), usOffline);
  TNormalUserListBox box;
  box.AddUsers({alice, bob});
  // Both users are shown although Bob is offline; only Alice enters the online count.
  EXPECT_EQ(box.GetShownCount(), 2);
  EXPECT_EQ(box.GetOnlineCount(), 1);
  box.SetFilterString(QStringLiteral("ALI"));
  EXPECT_EQ(box.GetShownCount(), 1);
  box.resize(200, 100);
  QImage image(box.size(), QImage::Format_ARGB32);
  // Draws the box without showing a window. No pixels are compared; the point is that painting
  // rows for model users runs through.
  box.render(&image);
}

}  // namespace
}  // namespace quarv::modeltest
