// The cabinet tree: lookups, loading, sorting, transfers, the history.

#include "FileCabTest.h"
#include "quarv/FadexFile.h"
#include "quarv/FileCabObjectList.h"
#include "quarv/FolderReUndoList.h"

namespace quarv::filecabtest {
namespace {

// Fixture for the tree without a view. root answers to the ID 0, and a further Load replaces its
// children, which lets one test fill it several times.
class FileCabModel : public FileCabTest {
 protected:
  TFileCabFolder root;
  void SetUp() override {
    FileCabTest::SetUp();
    root.Name = QStringLiteral("Root");
  }
};

// Docs (1) holds Old (3) and b.txt, so finding 3 and f2 from the root needs a descent, while the
// check for a folder name stays on one level.
TEST_F(FileCabModel, FindsFoldersDepthFirstAndNamesWithoutCase) {
  Load(root, {{1, QStringLiteral("Docs")}, {2, QStringLiteral("Pics")}},
       {{QStringLiteral("f1"), QStringLiteral("a.txt"), 5}});
  auto* docs = root.ChildList.FindFolder(1);
  Load(*docs, {{3, QStringLiteral("Old")}}, {{QStringLiteral("f2"), QStringLiteral("b.txt"), 7}});
  EXPECT_EQ(root.FindFolder(0), &root);
  EXPECT_EQ(root.FindFolder(3)->ParentFolder, docs);
  EXPECT_EQ(root.FindFolder(99), nullptr);
  TFileCabFolder* containing = nullptr;
  EXPECT_EQ(root.FindFile(QStringLiteral("f2"), &containing)->Name, QStringLiteral("b.txt"));
  EXPECT_EQ(containing, docs);
  EXPECT_EQ(root.FindFile(QStringLiteral("F2")), nullptr) << "file ids compare exactly";
  EXPECT_TRUE(root.FolderNameExists(QStringLiteral("docs")));
  EXPECT_FALSE(root.FolderNameExists(QStringLiteral("Old"))) << "only direct sub-folders";
  EXPECT_EQ(root.SubFolderCount(), 2);
  EXPECT_TRUE(docs->Contains(root.FindFolder(3)));
  EXPECT_FALSE(docs->Contains(&root));
}

TEST_F(FileCabModel, LoadsContentOncePerReportAndRefusesBadPayloads) {
  const QByteArray files =
      FilesXml({{QStringLiteral("f1"), QStringLiteral("a.txt"), 5},
                {QStringLiteral("f2"), QStringLiteral("a/b\\c:d.txt"), 6, kBobId, 1700000100, 2}});
  // A null part of size 0 stands for no folders and must not make the load fail.
  ASSERT_TRUE(root.LoadContent(nullptr, 0, files.constData(), files.size()));
  EXPECT_TRUE(root.Loaded);
  EXPECT_EQ(Names(root), (QStringList{QStringLiteral("a.txt"), QStringLiteral("d.txt")}));
  auto* second = static_cast<TFileCabFile*>(root.ChildList.GetItem(1));
  EXPECT_EQ(second->UserID, kBobId);
  EXPECT_EQ(second->EncryptType, 2);
  EXPECT_EQ(second->Size, 6);
  TFadexFile back;
  // The way back to a TFadexFile carries the shortened name, not the path the server sent.
  second->AssignToFadexFile(back);
  EXPECT_EQ(back.time, 1700000100);
  EXPECT_EQ(back.name, QStringLiteral("d.txt"));

  // A payload that does not parse changes nothing.
  const QByteArray broken("<xml><folder id=\"1\"");
  // Two targets are used: an empty folder shows that Loaded stays false, and the loaded root shows
  // that its two files survive.
  TFileCabFolder other;
  EXPECT_FALSE(other.LoadContent(broken.constData(), broken.size(), nullptr, 0));
  EXPECT_FALSE(other.Loaded);
  EXPECT_FALSE(root.LoadContent(nullptr, 0, broken.constData(), broken.size()));
  EXPECT_EQ(root.ChildList.GetCount(), 2);
}

// Slash, backslash and colon all separate, and the text after the last one is kept, so a name that
// ends in a separator comes out empty.
TEST_F(FileCabModel, ServerNamesShowTheirLastComponent) {
  const struct {
    const char* server;
    const char* shown;
  } cases[] = {
      {"a/b\\c:d.txt", "d.txt"}, {"plain.txt", "plain.txt"}, {"C:\\x\\y.doc", "y.doc"}, {"dir/", ""}};
  for (const auto& c : cases)
    EXPECT_EQ(TFileCabFile::FileNamePart(QString::fromUtf8(c.server)), QString::fromUtf8(c.shown))
        << c.server;
}

// Ascending puts folders before files; descending turns the whole list round, so they end up last.
TEST_F(FileCabModel, SortsFoldersFirstAndReversesTheWholeOrder) {
  Load(root, {{1, QStringLiteral("b"), kMyId, 1690000000}, {2, QStringLiteral("a")}},
       {{QStringLiteral("f1"), QStringLiteral("small"), 10, kMyId, 1700000300},
        {QStringLiteral("f2"), QStringLiteral("large"), 1000, kBobId, 1700000100},
        {QStringLiteral("f3"), QStringLiteral("mid"), 100, kBobId, 1700000200}});
  const struct {
    TFileCabSortKey key;
    bool descending;
    QStringList order;
  } cases[] = {
      {TFileCabSortKey::fskSize, false, {"a", "b", "small", "mid", "large"}},
      {TFileCabSortKey::fskSize, true, {"large", "mid", "small", "b", "a"}},
      {TFileCabSortKey::fskName, false, {"a", "b", "large", "mid", "small"}},
      {TFileCabSortKey::fskTime, false, {"b", "a", "large", "mid", "small"}},
      // Alice before Bob; equals keep the order of the sort before.
      {TFileCabSortKey::fskUser, false, {"b", "a", "small", "large", "mid"}},
  };
  // The cases sort the same list one after another, so their order matters. The user case starts
  // from b, a, large, mid, small left by the time case; small moves ahead of bob's files, and
  // large stays before mid.
  for (const auto& c : cases) {
    root.ChildList.Sort(c.key, c.descending);
    EXPECT_EQ(Names(root), c.order) << static_cast<int>(c.key) << " " << c.descending;
  }
  // An entry that names no user sorts first, as an empty name.
  Load(root, {},
       {{QStringLiteral("f1"), QStringLiteral("mine"), 1},
        {QStringLiteral("f2"), QStringLiteral("nobody's"), 1, 0}});
  root.ChildList.Sort(TFileCabSortKey::fskUser, false);
  EXPECT_EQ(Names(root), (QStringList{QStringLiteral("nobody's"), QStringLiteral("mine")}));
}

TEST_F(FileCabModel, ChecksAndCollectsCheckedEntries) {
  Load(root, {{1, QStringLiteral("Docs")}},
       {{QStringLiteral("f1"), QStringLiteral("a"), 1}, {QStringLiteral("f2"), QStringLiteral("b"), 1}});
  root.ChildList.GetItem(0)->Checked = true;
  root.ChildList.GetItem(2)->Checked = true;
  TFileCabItemList checked;
  // The result list does not own its entries, so it can go out of scope without deleting what root
  // still holds. Docs, a and b are 0, 1 and 2, hence b as the second checked entry.
  root.ChildList.GetCheckedItems(checked);
  EXPECT_FALSE(checked.OwnsObjects());
  ASSERT_EQ(checked.GetCount(), 2);
  EXPECT_EQ(checked.GetItem(1)->Name, QStringLiteral("b"));
  root.ChildList.CheckOnly(root.ChildList.GetItem(1));
  EXPECT_EQ(root.ChildList.CheckedCount(), 1);
  EXPECT_TRUE(root.ChildList.GetItem(1)->Checked);
  // Null matches no entry, so every check is cleared.
  root.ChildList.CheckOnly(nullptr);
  EXPECT_EQ(root.ChildList.CheckedCount(), 0);
  EXPECT_EQ(root.ChildList.IndexOfFolderByName(QStringLiteral("DOCS")), 0);
  EXPECT_EQ(root.ChildList.IndexOfFile(QStringLiteral("f2")), 2);
  EXPECT_EQ(root.ChildList.IndexOfFolder(5), -1);
}

TEST_F(FileCabModel, StopsTransfersAndCountsUploads) {
  Load(root, {{1, QStringLiteral("Docs")}},
       {{QStringLiteral("up"), QStringLiteral("u"), 10}, {QStringLiteral("down"), QStringLiteral("d"), 10}});
  Load(*root.FindFolder(1), {}, {{QStringLiteral("deep"), QStringLiteral("x"), 10}});
  auto* up = root.ChildList.FindFile(QStringLiteral("up"));
  auto* down = root.ChildList.FindFile(QStringLiteral("down"));
  auto* deep = root.FindFile(QStringLiteral("deep"));
  up->TransState = TFileCabTransState::ftsUploadPaused;
  down->TransState = TFileCabTransState::ftsDownloadPaused;
  deep->TransState = TFileCabTransState::ftsUploadWaiting;
  // The paused upload and the waiting one inside Docs count, which makes two; the paused download
  // does not.
  EXPECT_EQ(root.ActiveUploadCount(), 2);
  // Stopping closes the transfers that are open. The upload goes back to waiting and the download
  // to idle, while the waiting one has nothing open to close.
  const QStringList sent = appcoretest::RequestTexts(Recorder(), [&] { root.StopTransfers(); },
                                                     {"FileTransCloseSendFile", "FileTransCloseRecvFile"});
  EXPECT_EQ(sent, (QStringList{QStringLiteral("FileTransCloseSendFile(up)"),
                               QStringLiteral("FileTransCloseRecvFile(down)")}));
  EXPECT_EQ(up->TransState, TFileCabTransState::ftsUploadWaiting);
  EXPECT_EQ(down->TransState, TFileCabTransState::ftsIdle);
  EXPECT_EQ(deep->TransState, TFileCabTransState::ftsUploadWaiting) << "a waiting upload sends nothing";
}

TEST_F(FileCabModel, CabinetObjectsByKindAndOwner) {
  TFileCabObjectList cabs;
  TFileCabObject* mine =
      cabs.FindOrAdd(1, QStringLiteral("<filebox id=\"5\" capacity=\"100\" usedspace=\"25\"/>"), kMyId);
  EXPECT_EQ(mine->FileCabID, 5);
  EXPECT_EQ(mine->Capacity, 100);
  // The same kind and owner give back the same object, updated in place, so a pointer kept from
  // the first call sees usedspace go from 25 to 30.
  EXPECT_EQ(cabs.FindOrAdd(1, QStringLiteral("<filebox id=\"5\" capacity=\"100\" usedspace=\"30\"/>"), kMyId),
            mine);
  EXPECT_EQ(mine->UsedSpace, 30);
  // The owner matches but kind 3 does not, and a cabinet is found by both.
  EXPECT_EQ(cabs.Find(3, kMyId), nullptr);
  EXPECT_FALSE(mine->LoadFromXml(QStringLiteral("<filebox id=")));
  EXPECT_EQ(mine->UsedSpace, 30) << "a bad payload changes nothing";
}

// The history over a tree; each case visits folders, deletes some from the
// tree, then steps back.
TEST_F(FileCabModel, HistoryDropsFoldersThatLeftTheTree) {
  Load(root, {{1, QStringLiteral("A")}, {2, QStringLiteral("B")}, {3, QStringLiteral("C")}}, {});
  // Adds the visits while the folders are still in the tree, since the names are read from it, and
  // then deletes one. The visited IDs must exist under root, because the result of FindFolder is
  // used unchecked.
  auto visitAndDelete = [&](TFolderReUndoList& history, std::initializer_list<int64_t> visits,
                            int64_t deleted) {
    for (int64_t id : visits) history.Add(root.FindFolder(id)->Name, id);
    root.ChildList.Delete(root.ChildList.IndexOfFolder(deleted));
  };
  {
    TFolderReUndoList history(&root);
    visitAndDelete(history, {1, 2, 3}, 2);
    int64_t id = -1;
    QString name;
    // {1, 2, 3} at position 2 targets folder 2. It is dropped, leaving {1, 3} at position 1, so
    // the current folder is still 3 and a second Back reaches 1.
    EXPECT_FALSE(history.Back(id, name));
    EXPECT_EQ(name, QStringLiteral("B"));
    ASSERT_EQ(history.Count(), 2);
    EXPECT_EQ(history.GetItem(history.ItemIndex).FolderID, 3);
    EXPECT_TRUE(history.Back(id, name));
    EXPECT_EQ(id, 1);
    EXPECT_FALSE(history.CanBack());
    EXPECT_TRUE(history.CanForward());
  }
  Load(root, {{1, QStringLiteral("A")}, {2, QStringLiteral("B")}}, {});
  {
    TFolderReUndoList history(&root);
    visitAndDelete(history, {1, 2, 1}, 2);
    int64_t id = -1;
    QString name;
    // Dropping 2 from {1, 2, 1} leaves two neighbours for folder 1. They merge into {1}, and the
    // position goes from 2 to 1 to 0.
    EXPECT_FALSE(history.Back(id, name));
    ASSERT_EQ(history.Count(), 1);
    EXPECT_EQ(history.ItemIndex, 0);
    EXPECT_EQ(history.GetItem(0).FolderID, 1);
  }
  Load(root, {{1, QStringLiteral("A")}, {2, QStringLiteral("B")}}, {});
  {
    // Forward to a vanished folder keeps the position.
    TFolderReUndoList history(&root);
    history.Add(root.Name, 0);
    visitAndDelete(history, {2}, 2);
    // Set by hand to stand on the root with folder 2 ahead, in place of a step back.
    history.ItemIndex = 0;
    int64_t id = -1;
    QString name;
    // The vanished entry lies after the position, so it goes and the position stays 0.
    EXPECT_FALSE(history.Forward(id, name));
    EXPECT_EQ(history.Count(), 1);
    EXPECT_EQ(history.ItemIndex, 0);
    history.Add(QStringLiteral("A"), 1);
    EXPECT_TRUE(history.Back(id, name));
    EXPECT_EQ(id, 0) << "the root is always there";
  }
}

}  // namespace
}  // namespace quarv::filecabtest
