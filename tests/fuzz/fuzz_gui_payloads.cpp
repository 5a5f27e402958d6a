// Fuzz target for the GUI's payload classes (gui/model): the same input read
// as every payload list the application's handlers read, and merged into a
// scratch set of registries as the handlers merge them. Besides "no crash,
// no leak, no assertion": every registry stays sorted by unique non-zero
// keys, every public-group tree stays a tree, and what the payloads write
// parses again. The same input is also a file cabinet's content report:
// loaded into a folder, sorted by every key both ways and shown row by row,
// where no file shows a name with a path separator. And it is another
// member's vote texts: a question text, loaded within the editor's limits
// (at most 100 questions of at most 12 choices, lettered by place, writing
// XML that parses), and an answer text checked against fixed questions (what
// is stored holds only its question's letters, a single choice exactly
// one, and no count exceeds the voters).

#include <cstdint>
#include <functional>
#include <memory>

#include "FuzzCheck.h"
#include "ScratchModelContext.h"
#include "quarv/FadexDevice.h"
#include "quarv/FadexFile.h"
#include "quarv/FadexGroup.h"
#include "quarv/FadexMisc.h"
#include "quarv/FadexUser.h"
#include "quarv/FileCabFile.h"
#include "quarv/FileCabFolder.h"
#include "quarv/FileCabListModel.h"
#include "quarv/GuiServices.h"
#include "quarv/ModelContext.h"
#include "quarv/ModelStore.h"
#include "quarv/User.h"
#include "quarv/Vote.h"
#include "quarv/VoteTexts.h"
#include "quarv/XmlDocument.h"

namespace quarv {
namespace {

using palvo::fuzz::Check;

void CheckSorted(const TBaseAllDataList& registry, const std::function<int64_t(int)>& keyAt) {
  int64_t previous = 0;
  for (int i = 0; i < registry.GetCount(); ++i) {
    const int64_t key = keyAt(i);
    Check(key != 0, "a registry holds key 0");
    Check(i == 0 || key > previous, "a registry is out of order");
    previous = key;
  }
}

// Parses what the payload writes.
void CheckWritten(const TQuarvBase& payload) {
  TXmlDocument doc;
  try {
    doc.LoadFromUtf8(payload.SaveToXmlUtf8(true));
  } catch (const EXmlException&) {
    palvo::fuzz::Fail("a payload wrote XML that does not parse");
  }
}

// Reads the input into the payload; false when it does not parse.
bool Read(TQuarvBase& payload, const std::uint8_t* data, std::size_t size) {
  try {
    payload.LoadFromXmlBuffer(data, static_cast<qsizetype>(size));
    return true;
  } catch (const EXmlException&) {
    return false;
  }
}

// The content report's two buffers (here both the input), as a cabinet view
// loads and shows them.
void CheckFileCabContent(const std::uint8_t* data, std::size_t size) {
  const auto* bytes = reinterpret_cast<const char*>(data);
  TFileCabFolder root;
  if (!root.LoadContent(bytes, static_cast<qsizetype>(size), bytes, static_cast<qsizetype>(size))) {
    Check(!root.Loaded && root.ChildList.GetCount() == 0, "a refused report changed the folder");
    return;
  }
  TFileCabListModel rows(nullptr, false);
  rows.SetFolder(&root);
  for (TFileCabSortKey key : {TFileCabSortKey::fskName, TFileCabSortKey::fskUser, TFileCabSortKey::fskTime,
                              TFileCabSortKey::fskSize}) {
    for (bool descending : {false, true}) {
      root.ChildList.Sort(key, descending);
      rows.Reload();
      bool filesBegun = false;
      for (int row = 0; row < rows.rowCount(); ++row) {
        const TFileCabItem* item = rows.Item(row);
        Check(item->IsFolder() ? (descending || !filesBegun) : true, "a folder sorted after a file");
        filesBegun = filesBegun || !item->IsFolder();
        for (int column = 0; column < rows.columnCount(); ++column) rows.index(row, column).data();
        if (item->IsFolder()) continue;
        const QString shown = rows.index(row, TFileCabListModel::kName).data().toString();
        Check(!shown.contains(QLatin1Char('/')) && !shown.contains(QLatin1Char('\\')) &&
                  !shown.contains(QLatin1Char(':')),
              "a file shows a path");
      }
    }
  }
  Check(root.FindFolder(0) == &root, "the root is not found by its id");
}

// A received question text.
void CheckVoteQuestions(const std::uint8_t* data, std::size_t size) {
  TVoteQuestionList questions;
  TVoteTexts::LoadReceivedQuestions(
      questions, QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  Check(questions.GetCount() <= TVoteTexts::kMaxQuestions, "more questions than the editor allows were kept");
  for (int q = 0; q < questions.GetCount(); ++q) {
    const TVoteChoiceList& choices = questions.GetItem(q)->ChoiceList();
    Check(choices.GetCount() <= TVoteTexts::kMaxChoices, "more choices than the editor allows were kept");
    for (int c = 0; c < choices.GetCount(); ++c)
      Check(choices.GetItem(c)->ChoiceChar == QString(QChar('A' + c)), "a choice not lettered by its place");
  }
  CheckWritten(questions);
}

// A received answer text against a single-choice question (A, B) and a
// multiple-choice one (A to C), stored for two voters.
void CheckVoteAnswers(const std::uint8_t* data, std::size_t size) {
  TVote vote;
  vote.QuestionList().LoadFromText({QStringLiteral("Q1"), QStringLiteral("yes"), QStringLiteral("no"),
                                    QString(), QStringLiteral("Q2 [&]"), QStringLiteral("red"),
                                    QStringLiteral("green"), QStringLiteral("blue")});
  vote.QuestionList().GetItem(0)->QuestionID = QStringLiteral("Q1");
  vote.QuestionList().GetItem(1)->QuestionID = QStringLiteral("Q2");
  const QByteArray text =
      QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  for (int64_t voter : {7, 8}) TVoteTexts::StoreReceivedAnswers(vote, voter, text);
  const int voters = vote.UserAnswersList().GetCount();
  for (int q = 0; q < vote.QuestionList().GetCount(); ++q) {
    const TVoteQuestion* question = vote.QuestionList().GetItem(q);
    const QString letters = q == 0 ? QStringLiteral("AB") : QStringLiteral("ABC");
    for (int v = 0; v < voters; ++v) {
      const TVoteAnswerList& answers = vote.UserAnswersList().GetItem(v)->AnswerList();
      for (int a = 0; a < answers.GetCount(); ++a) {
        const TVoteAnswer* answer = answers.GetItem(a);
        Check(vote.QuestionList().GetCount() > 0, "an answer stored without questions");
        if (answer->QuestionID != question->QuestionID) continue;
        const QString& chosen = answer->AnswerChar;
        Check(!chosen.isEmpty(), "an empty answer was stored");
        Check(question->QuestionType != vqtSingleChoice || chosen.size() == 1,
              "a single choice of many letters");
        for (int i = 0; i < chosen.size(); ++i) {
          Check(letters.contains(chosen.at(i)), "an answer holds another question's letter");
          Check(chosen.indexOf(chosen.at(i)) == i, "an answer holds a letter twice");
        }
      }
    }
    for (int c = 0; c < question->ChoiceList().GetCount(); ++c)
      Check(vote.UserAnswersList().CountChoice(question->QuestionID,
                                               question->ChoiceList().GetItem(c)->ChoiceChar) <= voters,
            "a choice counted more often than there are voters");
  }
}

}  // namespace
}  // namespace quarv

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quarv;
  TGuiServicesScope services;
  auto context = std::make_shared<TScratchModelContext>();
  services->Provide<ModelContext>(context);
  services->Provide<ModelRequests>(std::make_shared<TNoModelRequests>());
  TModelStore& store = context->Store();
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

  // The group member report: users merged, then a member list built.
  auto users = New<TFadexUserList>();
  if (Read(*users, data, size)) {
    TRefUserList members;
    members.LoadFromFadexUserList(*users, 1);
    for (int i = 0; i < users->GetCount(); ++i)
      Check(users->GetItem(i)->id != 0, "a user item without id stayed");
    CheckWritten(*users);
  }
  // The group list reports, each kind merged item by item.
  auto pubGroups = New<TFadexPubGroupList>();
  if (Read(*pubGroups, data, size)) {
    for (int i = 0; i < pubGroups->GetCount(); ++i) {
      if (pubGroups->GetItem(i)->id == 0) continue;
      TPubGroup* group = store.AllPubGroups().GetOrCreatePubGroup(pubGroups->GetItem(i)->id);
      group->AssignFromFadexPubGroup(*pubGroups->GetItem(i));
      store.MyPubGroups().Add(group);
    }
  }
  for (const auto& list : std::initializer_list<std::function<std::unique_ptr<TQuarvObjectList>()>>{
           [] { return New<TFadexCrowdList>(); }, [] { return New<TFadexDiscussionList>(); },
           [] { return New<TFadexFriendGroupList>(); }, [] { return New<TFadexConfList>(); },
           [] { return New<TFadexSimpleUserList>(); }, [] { return New<TFadexFileList>(); },
           [] { return New<TFadexCrowdFileList>(); }, [] { return New<TFadexFolderList>(); },
           [] { return New<TFadexDocList>(); }, [] { return New<TFadexPageList>(); },
           [] { return New<TFadexVodList>(); }, [] { return New<TFadexEmailList>(); },
           [] { return New<TFadexCamCtrlPositionList>(); }, [] { return New<TFadexSyncVideoList>(); },
           [] { return New<TFadexVideoDeviceList>(); }}) {
    std::unique_ptr<TQuarvObjectList> payload = list();
    if (Read(*payload, data, size)) CheckWritten(*payload);
  }
  // The chair's synchronised list: each video's position text read and
  // clamped as the members read it.
  auto syncVideos = New<TFadexSyncVideoList>();
  if (Read(*syncVideos, data, size)) {
    for (int i = 0; i < syncVideos->GetCount(); ++i) {
      TFadexVideoPosition position;
      if (!ReadSyncPosition(syncVideos->GetItem(i)->Pos, position)) continue;
      Check(position.Position >= 0 && position.Position <= TFadexVideoPosition::kLastPosition,
            "a position of an unknown kind was taken");
      for (const int rate : {position.XRate, position.YRate, position.WidthRate, position.HeightRate})
        Check(rate >= 0 && rate <= 100, "a rate outside 0 to 100 was taken");
    }
  }
  // A position text alone, as the position message (20111) carries it.
  {
    TFadexVideoPosition position;
    if (ReadSyncPosition(text, position))
      for (const int rate : {position.XRate, position.YRate, position.WidthRate, position.HeightRate})
        Check(rate >= 0 && rate <= 100, "a rate outside 0 to 100 was taken");
  }
  for (const auto& single : std::initializer_list<std::function<std::unique_ptr<TQuarvBase>()>>{
           [] { return New<TFadexVideoIn>(); }, [] { return New<TFadexAudioDevices>(); },
           [] { return New<TFadexVideoTextParam>(); }, [] { return New<TFadexAppShareControlData>(); }}) {
    std::unique_ptr<TQuarvBase> payload = single();
    if (Read(*payload, data, size)) CheckWritten(*payload);
  }
  // The single-item merges of the group added and base-info reports.
  store.AllUsers().GetOrCreateFromXml(text);
  store.AllUsers().GetOrCreateFromXmlWithID(text, 5000000101);
  store.AllUsers().GetOrCreatePhoneUser(text);
  store.AllConfs().GetOrCreateFromXml(text);
  store.AllCrowds().GetOrCreateFromXml(text);
  store.AllDiscussions().GetOrCreateFromXml(text);
  store.AllFriendGroups().GetOrCreateFromXml(text);
  store.AllPubGroups().GetOrCreateFromXml(text);
  store.AllOrgServers().GetOrCreateFromXml(text);
  CheckFileCabContent(data, size);
  CheckVoteQuestions(data, size);
  CheckVoteAnswers(data, size);

  CheckSorted(store.AllUsers(), [&](int i) { return store.AllUsers().GetItem(i)->GetUserID(); });
  CheckSorted(store.AllConfs(), [&](int i) { return store.AllConfs().GetItem(i)->ConfID; });
  CheckSorted(store.AllCrowds(), [&](int i) { return store.AllCrowds().GetItem(i)->GetCrowdID(); });
  CheckSorted(store.AllDiscussions(),
              [&](int i) { return store.AllDiscussions().GetItem(i)->GetDiscussionID(); });
  CheckSorted(store.AllFriendGroups(), [&](int i) { return store.AllFriendGroups().GetItem(i)->ID; });
  CheckSorted(store.AllPubGroups(), [&](int i) { return store.AllPubGroups().GetItem(i)->ID; });
  CheckSorted(store.AllOrgServers(), [&](int i) { return store.AllOrgServers().GetItem(i)->ID; });
  // A cycle would never end these walks.
  TRefUserList collected;
  store.MyPubGroups().CollectUsers(collected, true);
  Check(store.MyPubGroups().FindByID(0) == nullptr, "a public group without id");
  for (int i = 0; i < store.AllDiscussions().GetCount(); ++i)
    store.AllDiscussions().GetItem(i)->GetDisplayName();
  return 0;
}
