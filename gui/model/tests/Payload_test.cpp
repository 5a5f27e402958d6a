// The payload classes: every written payload is well-formed XML (xmllint
// reads it), the merging reads of users, birthdays, device names and
// defaults, the item names each list accepts, attribute order, and a
// "preprocess" text naming no filter.

#include <QProcess>
#include <functional>

#include "ModelFixture.h"
#include "quarv/FadexDevice.h"
#include "quarv/FadexFile.h"
#include "quarv/FadexGroup.h"
#include "quarv/FadexMisc.h"
#include "quarv/FadexUser.h"

namespace quarv::modeltest {
namespace {

// Exercises the XML payload classes in both directions. Payloads filled from text, filled by hand
// or left in their default state are written out and handed to an external XML reader, while user
// documents are read through the fixture's user registry and the fields that result are compared.
// In the registry test the cases share state: users registered by an earlier step are merged with,
// or recognised, by later ones, so its steps can't be reordered freely. The last test works on
// single payloads and needs no registered user of its own.
class ModelPayloadTest : public ModelTest {};

// A user of the IM module's form with two cameras.
constexpr const char* kUserWithCameras =
    "<user account='alice' accounttype='1' authtype='1' id='5000000101' nickname='Alice' uetype='1' "
    "birthday='1990-02-03' mobile='13800000001'>"
    "<videolist defaultid='cam2'>"
    "<video id='cam1' desc='USB Camera____0001' inuse='1' w='640' h='480'><preprocess>Mirror "
    "Filter</preprocess>"
    "</video>"
    "<video id='cam2' desc='Desk____x' inuse='0'><preprocess>sharpness filter</preprocess>"
    "<preprocess>Fog Filter</preprocess></video>"
    "</videolist></user>";

// The payloads are gathered in three ways: two filled from documents, a row of classes in their
// default state, and a list holding one added item. All of them then go through the same loop.
TEST_F(ModelPayloadTest, EveryWrittenPayloadIsWellFormed) {
  auto user = New<TFadexUser>();
  user->LoadFromXmlText(QString::fromUtf8(kUserWithCameras));
  // Replaces the nickname read from the document with the five characters that XML has predefined
  // entities for. If the writer put them into the attribute unescaped, the reader would reject the
  // document.
  user->nickname = QStringLiteral("<&\"'>");
  auto devices = New<TFadexAudioDevices>();
  devices->LoadFromXmlText(QStringLiteral(
      "<a><audioin defaultid='m1'><devicelist><device id='m1' desc='Mic'/></devicelist></audioin>"
      "<audioout/></a>"));
  // Holds the payloads by their base class, so that one loop can write objects of unrelated
  // classes through SaveToXmlUtf8.
  std::vector<std::unique_ptr<TQuarvBase>> payloads;
  payloads.push_back(std::move(user));
  payloads.push_back(std::move(devices));
  // These classes are created from their class information and written without any field being
  // set, which covers empty lists and default values. A new payload class is covered by adding its
  // class information here.
  for (const TClassInfo* info : {&TFadexSimpleUserList::StaticClassInfo(),
                                 &TFadexConfList::StaticClassInfo(),
                                 &TFadexCrowd::StaticClassInfo(),
                                 &TFadexCrowdList::StaticClassInfo(),
                                 &TFadexDiscussion::StaticClassInfo(),
                                 &TFadexPubGroupList::StaticClassInfo(),
                                 &TFadexFriendGroupList::StaticClassInfo(),
                                 &TFadexOrgServer::StaticClassInfo(),
                                 &TFadexFile::StaticClassInfo(),
                                 &TFadexCrowdFileList::StaticClassInfo(),
                                 &TFadexFolderList::StaticClassInfo(),
                                 &TFadexFileBox::StaticClassInfo(),
                                 &TFadexDocList::StaticClassInfo(),
                                 &TFadexPageList::StaticClassInfo(),
                                 &TFadexVodList::StaticClassInfo(),
                                 &TFadexEmailList::StaticClassInfo(),
                                 &TFadexPhone::StaticClassInfo(),
                                 &TFadexMobilePhoneList::StaticClassInfo(),
                                 &TFadexCamCtrlPositionList::StaticClassInfo(),
                                 &TFadexVideoTextParam::StaticClassInfo(),
                                 &TFadexVideoRecordParam::StaticClassInfo(),
                                 &TFadexSyncVideoList::StaticClassInfo(),
                                 &TFadexVideoPosition::StaticClassInfo(),
                                 &TFadexAppShareControlData::StaticClassInfo()}) {
    std::unique_ptr<TRttiObject> object = info->Create();
    // Create hands back the general object type, so ownership is released and taken up again under
    // the payload base. The static_cast checks nothing at run time: a listed class that doesn't
    // derive from TQuarvBase would be undefined behaviour.
    payloads.emplace_back(static_cast<TQuarvBase*>(object.release()));
  }
  auto simple = New<TFadexSimpleUserList>();
  // Add takes the item over and returns it, so the nickname is set on the object already in the
  // list. The ampersand has to be escaped inside a nested element this time.
  simple->Add(New<TFadexSimpleUser>())->nickname = QStringLiteral("a&b");
  payloads.push_back(std::move(simple));

  const QString xmllint = QStringLiteral("xmllint");
  for (const auto& payload : payloads) {
    SCOPED_TRACE(payload->ClassName().toStdString());
    QProcess lint;
    // The dash makes xmllint read standard input, and --noout keeps it from printing the document
    // back, which leaves the exit code and the error text as its result.
    lint.start(xmllint, {QStringLiteral("--noout"), QStringLiteral("-")});
    lint.write(payload->SaveToXmlUtf8(true));
    // Closing the channel gives xmllint its end of input. Without it the process would go on
    // waiting for more and the wait below would run into its limit.
    lint.closeWriteChannel();
    // The wait also returns false when xmllint could not be started, so a machine without the tool
    // fails here instead of skipping the check. The limit is 60 seconds for each payload.
    ASSERT_TRUE(lint.waitForFinished(60000));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().constData();
  }
}

TEST_F(ModelPayloadTest, UserDocumentsMergeIntoTheRegistry) {
  // Without an id into a fresh payload: nothing read, nothing registered.
  TFadexUser fresh;
  fresh.LoadFromXmlText(QStringLiteral("<user nickname='x'/>"));
  EXPECT_TRUE(fresh.nickname.isEmpty());
  EXPECT_EQ(Users().GetCount(), 0);

  // Registers the user that the merging steps below rely on.
  TUser* alice = Users().GetOrCreateFromXml(QString::fromUtf8(kUserWithCameras));
  ASSERT_NE(alice, nullptr);
  EXPECT_EQ(alice->BaseInfo().Nickname, QStringLiteral("Alice"));
  // Into a payload whose id was set: merges with that user.
  TFadexUser primed;
  // The id has to be set before loading: the next document carries none, so this is the only link
  // to the registered user.
  primed.id = 5000000101;
  primed.LoadFromXmlText(QStringLiteral("<user sign='busy'/>"));
  // The nickname isn't in the document just read; it comes from the registered user, while the
  // sign comes from the document.
  EXPECT_EQ(primed.nickname, QStringLiteral("Alice"));
  EXPECT_EQ(primed.sign, QStringLiteral("busy"));
  // Only id and sign: the registered values stay.
  EXPECT_EQ(Users().GetOrCreateFromXml(QStringLiteral("<user id='5000000101' sign=' away '/>")), alice);
  // The blanks around the sign in the document are gone: ' away ' is kept as 'away'.
  EXPECT_EQ(alice->BaseInfo().Sign, QStringLiteral("away"));
  EXPECT_EQ(alice->BaseInfo().Nickname, QStringLiteral("Alice"));
  EXPECT_EQ(alice->BaseInfo().Mobile, QStringLiteral("13800000001"));
  // A birthday is kept as a count of days from 30 December 1899. 3 February 1990 is day 32907, and
  // adding that many days to the start date must give the date back. The cast drops any fraction
  // of a day.
  EXPECT_EQ(QDate(1990, 2, 3), QDate(1899, 12, 30).addDays(static_cast<qint64>(alice->BaseInfo().Birthday)));

  // Base-information requests for new users.
  const struct {
    // A new user without a nickname causes a request, as 12 and 13 show. A nickname, as for 11, or
    // account type 2, as for 14, prevents it.
    const char* xml;
    bool asks;
  } cases[] = {{"<user id='11' nickname='n'/>", false},
               {"<user id='12'/>", true},
               {"<user id='13' accounttype='3'/>", true},
               {"<user id='14' accounttype='2'/>", false}};
  for (const auto& c : cases) {
    // Emptied before each document, so that the size below counts the requests of this case alone.
    m_requests->baseInfoRequests.clear();
    Users().GetOrCreateFromXml(QLatin1String(c.xml));
    EXPECT_EQ(m_requests->baseInfoRequests.size(), c.asks ? 1u : 0u) << c.xml;
  }
  // Asked once per user.
  m_requests->baseInfoRequests.clear();
  // User 12 was registered by the loop above and still has no nickname, so it is the earlier
  // request that keeps a second one from going out.
  Users().GetOrCreateFromXml(QStringLiteral("<user id='12'/>"));
  EXPECT_TRUE(m_requests->baseInfoRequests.empty());

  TFadexUserList list;
  list.LoadFromXmlText(
      QStringLiteral("<userlist><user id='21'/><member id='22'/><user/><user id='23'/></userlist>"));
  // Of the four children, 'member' is not an accepted item name and the bare 'user' has no id.
  // That leaves 21 and 23, with 23 moved up to index 1.
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetItem(1)->id, 23);
  TFadexFriendGroupList groups;
  // The friend group list, unlike the user list, takes items under differing element names: both
  // 'a' and 'friendgroup' count.
  groups.LoadFromXmlText(QStringLiteral("<friendlist><a id='1'/><friendgroup id='2'/></friendlist>"));
  EXPECT_EQ(groups.GetCount(), 2);
}

TEST_F(ModelPayloadTest, BirthdaysDevicesAndAttributeOrder) {
  TFadexUser user;
  // Gives the first case of the table a stored date to fall back on, as its text is refused.
  user.SetBirthday(QStringLiteral("1999-12-31"));
  const struct {
    const char* text;
    const char* stored;
  } cases[] = {{"2001-02-30", "1999-12-31"}, {"2004-02-29", "2004-02-29"}, {"5-6-7", "0005-06-07"},
               {"2001-02", "0005-06-07"},    {"a-b-c", "0005-06-07"},      {"-1-1-1", "0005-06-07"}};
  // The cases share one payload and depend on their order: a refused text leaves the date last
  // accepted. 30 February leaves 1999-12-31 in place, and '5-6-7' is read as year 5 and written
  // padded, which the three refused texts after it then keep.
  for (const auto& c : cases) {
    user.SetBirthday(QLatin1String(c.text));
    EXPECT_EQ(user.GetBirthday(), QLatin1String(c.stored)) << c.text;
  }

  // The display name ends at the first run of four underscores. 'Camera____0001' gives 'Camera', a
  // run at the very start gives an empty name, and three underscores as in 'a___b' cut nothing.
  TFadexDevice device;
  const struct {
    const char* desc;
    const char* name;
  } names[] = {{"Camera____0001", "Camera"}, {"Camera", "Camera"}, {"____x", ""}, {"a___b", "a___b"}};
  for (const auto& n : names) {
    device.desc = QLatin1String(n.desc);
    EXPECT_EQ(device.GetDisplayName(), QLatin1String(n.name)) << n.desc;
  }

  TFadexVideoIn in;
  auto payload = New<TFadexUser>();
  payload->LoadFromXmlText(QString::fromUtf8(kUserWithCameras));
  in.Assign(&payload->VideoList());
  ASSERT_EQ(in.DeviceList().GetCount(), 2);
  // The default camera is not in use: the first one in use answers.
  EXPECT_EQ(in.GetDefaultDevice()->id, QStringLiteral("cam1"));
  // The filter comes from the text of the camera's 'preprocess' element, here 'Mirror Filter',
  // which the document constant spells across two literals.
  EXPECT_TRUE(in.DeviceList().GetItem(0)->Filters.Contains(vfMirror));
  // An unknown filter name is skipped; the others stay.
  EXPECT_EQ(in.DeviceList().GetItem(1)->Filters, TVideoFilterSet{vfSharpness});
  // The second camera was already out of use, so now none is left. The result is then null, even
  // though the list still holds both cameras and a default id.
  in.DeviceList().GetItem(0)->inuse = 0;
  EXPECT_EQ(in.GetDefaultDevice(), nullptr);
  // Device ids are compared with their case: 'CAM1' doesn't find 'cam1'.
  EXPECT_EQ(in.DeviceList().IndexOfID(QStringLiteral("CAM1")), -1);

  TFadexAppShareControlData control;
  control.Msg = 513;
  control.WParam = 1;
  control.LParam = 2;
  // Trimming removes white space around the element only, so the comparison still fixes the
  // element name, which is the class name, and the order of the attributes.
  EXPECT_EQ(control.SaveToXmlText(false).trimmed(),
            QStringLiteral("<TFadexAppShareControlData Msg=\"513\" WParam=\"1\" LParam=\"2\"/>"));
}

}  // namespace
}  // namespace quarv::modeltest
