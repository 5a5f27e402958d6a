// The folder and file pickers: excluded folders, loading on demand, new
// folders, free space, the checked files answered.

#include <QTimer>
#include <QTreeWidget>

#include "FileCabTest.h"
#include "quarv/FadexFile.h"
#include "quarv/FileCabFileListFram.h"
#include "quarv/FileCabSelectFilesFrm.h"
#include "quarv/FileCabSelectFolderFrm.h"
#include "quarv/InputQueryFrm.h"
#include "quarv/QuarvVclfn.h"

namespace quarv::filecabtest {
namespace {

// Drives the modal folder and file pickers through whole sessions. Each test queues a step with
// WhenOpen and then calls the picker's Execute, which blocks; the step runs inside that modal
// loop, works the widgets, sends server reports on the bus and ends the dialog through a button
// handler. The step must therefore be queued before Execute, and it passes what it saw out through
// captured locals, which are checked once Execute returns. The folder tree belongs to the fixture,
// so what a picker loads stays visible afterwards, and RequestTexts records the named requests
// made meanwhile.
constexpr int64_t kMyCabID = 501;

class FileCabPickers : public FileCabTest {
 protected:
  std::unique_ptr<QWidget> owner;
  TFileCabFolder root;

  void SetUp() override {
    FileCabTest::SetUp();
    // Makes cabinet 501 the user's own. The tests pass either this id or kCabID to choose between
    // a cabinet whose base info is asked for and one where it is not.
    m_app->Me()->BaseInfo().UserFileCabID = kMyCabID;
    root.Name = QStringLiteral("我的文件柜");
    owner = std::make_unique<QWidget>();
    owner->resize(200, 200);
  }

  // Input boxes still open after a failed step are deleted first, then the owner of the dialogs,
  // and the base fixture goes last because both need the application it tears down.
  void TearDown() override {
    while (auto* form = TQuarvVclfn::FindForm<TInputQueryForm>()) delete form;
    owner.reset();
    FileCabTest::TearDown();
  }

  // The input box's answer, typed once it opens.
  static void AnswerInput(const QString& text) {
    // Only queues the answer, so it has to be called before the click that opens the box, once per
    // box. The text is captured by value because the timer fires after this function has returned.
    WhenOpen<TInputQueryForm>([text](TInputQueryForm& box) {
      box.edtValue->setText(text);
      box.btnOkClick();
    });
  }

  // Walks the tree in pre-order, so a child's text comes directly after its parent's and before
  // the parent's next sibling.
  static QStringList NodeTexts(const TFileCabSelectFolderForm& form) {
    QStringList texts;
    for (QTreeWidgetItemIterator it(form.lvFolders); *it != nullptr; ++it) texts << (*it)->text(0);
    return texts;
  }
};

TEST_F(FileCabPickers, AMovedFolderIsLeftOutWithEverythingBelowIt) {
  Load(root, {{1, QStringLiteral("A")}, {2, QStringLiteral("B")}},
       {{QStringLiteral("f"), QStringLiteral("f.txt"), 1}});
  // Gives the moved folder a child, so that the test can tell leaving out a subtree from leaving
  // out a single node.
  Load(*root.FindFolder(1), {{3, QStringLiteral("A1")}}, {});
  TFileCabItemList moving;
  // The folder in this list is still owned by root; an owning list would delete it a second time.
  moving.SetOwnsObjects(false);
  moving.Add(root.FindFolder(1));
  QStringList shown;
  bool okEnabled = false;
  WhenOpen<TFileCabSelectFolderForm>([&](TFileCabSelectFolderForm& form) {
    shown = NodeTexts(form);
    okEnabled = form.btnOk->isEnabled();
    // Folder 2 was never given content, unlike the root and folder 1, so selecting it is what
    // causes the one request expected below.
    form.lvFolders->setCurrentItem(form.NodeOf(2));
    form.btnOkClick();
  });
  // Starts at -1 so that the 0 expected later proves that Execute wrote the value.
  int64_t freeSpace = -1;
  int64_t folderId = -1;
  const QStringList sent = appcoretest::RequestTexts(
      Recorder(),
      [&] {
        EXPECT_TRUE(TFileCabSelectFolderForm::Execute(owner.get(), QStringLiteral("移动到"), freeSpace,
                                                      folderId, &moving, false, &root, kCabID));
      },
      {"FileBoxEnumFiles", "FileBoxGetBaseInfo"});
  EXPECT_EQ(shown, (QStringList{QStringLiteral("我的文件柜"), QStringLiteral("B")}));
  EXPECT_TRUE(okEnabled) << "the root stays selectable";
  EXPECT_EQ(folderId, 2);
  EXPECT_EQ(freeSpace, 0) << "not my cabinet: nothing asked, nothing known";
  EXPECT_EQ(sent, QStringList{QStringLiteral("FileBoxEnumFiles(77|2)")})
      << "only the unloaded folder selected";
  // A, B and f.txt: leaving out A affects only the nodes shown, not the tree passed in.
  EXPECT_EQ(root.ChildList.GetCount(), 3) << "the tree is the caller's";
}

TEST_F(FileCabPickers, LoadsOnDemandOnceAndAnswersTheFreeSpace) {
  QStringList afterRoot;
  QStringList afterX;
  WhenOpen<TFileCabSelectFolderForm>([&](TFileCabSelectFolderForm& form) {
    // The report is handled before Send returns, so the new nodes can be read on the next line.
    SendContent(kMyCabID, 0, {{10, QStringLiteral("X")}, {11, QStringLiteral("Y")}}, {});
    afterRoot = NodeTexts(form);
    // Selects X, leaves it and returns before any answer has come. Two selections must still give
    // a single FileBoxEnumFiles(501|10).
    form.lvFolders->setCurrentItem(form.NodeOf(10));
    form.lvFolders->setCurrentItem(form.NodeOf(0));
    form.lvFolders->setCurrentItem(form.NodeOf(10));
    SendContent(kMyCabID, 10, {{12, QStringLiteral("X1")}}, {});
    // Same folder id but another cabinet: the report must be ignored, so "Elsewhere" may not show
    // up in afterX.
    SendContent(kCabID, 10, {{13, QStringLiteral("Elsewhere")}}, {});
    afterX = NodeTexts(form);
    TFileCabBaseInfoReportMsg report;
    report.FileCabType = 1;
    report.DestObjectID = kMyId;
    // Free space is capacity less used space: 1000 - 300 = 700.
    report.FileCabXml = QStringLiteral("<filebox id=\"501\" capacity=\"1000\" usedspace=\"300\"/>");
    WindowCtx().Bus().Send(report);
    form.btnOkClick();
  });
  int64_t freeSpace = -1;
  int64_t folderId = -1;
  const QStringList sent = appcoretest::RequestTexts(
      Recorder(),
      [&] {
        EXPECT_TRUE(TFileCabSelectFolderForm::Execute(owner.get(), QStringLiteral("保存到"), freeSpace,
                                                      folderId, nullptr, true, &root, kMyCabID));
      },
      {"FileBoxEnumFiles", "FileBoxGetBaseInfo"});
  EXPECT_EQ(sent, (QStringList{QStringLiteral("FileBoxGetBaseInfo(1|9101)"),
                               QStringLiteral("FileBoxEnumFiles(501|0)"),
                               QStringLiteral("FileBoxEnumFiles(501|10)")}));
  EXPECT_EQ(afterRoot, (QStringList{QStringLiteral("我的文件柜"), QStringLiteral("X"), QStringLiteral("Y")}));
  EXPECT_EQ(afterX, (QStringList{QStringLiteral("我的文件柜"), QStringLiteral("X"), QStringLiteral("X1"),
                                 QStringLiteral("Y")}));
  EXPECT_EQ(folderId, 10);
  EXPECT_EQ(freeSpace, 700);
  EXPECT_NE(root.FindFolder(12), nullptr) << "loaded into the caller's tree";
}

TEST_F(FileCabPickers, NewFoldersAreRefusedByNameWithoutCaseAndAddedWhenTheServerAnswers) {
  // Supplies the existing name that "docs" collides with when case is ignored.
  Load(root, {{1, QStringLiteral("Docs")}}, {});
  QStringList sent;
  QStringList nodes;
  WhenOpen<TFileCabSelectFolderForm>([&](TFileCabSelectFolderForm& form) {
    sent = appcoretest::RequestTexts(Recorder(),
                                     [&] {
                                       // Each answer is queued just before its click, since the
                                       // click opens the input box and the queued step needs it
                                       // open. "docs" ends in a message box without a request; "
                                       // New  " is sent trimmed.
                                       AnswerInput(QStringLiteral("docs"));
                                       form.btnNewFolderClick();
                                       AnswerInput(QStringLiteral("  New  "));
                                       form.btnNewFolderClick();
                                     },
                                     {"FileBoxCreateFolder"});
    TFileCabCreateFolderResultMsg result;
    result.FileCabID = kMyCabID;
    result.ParentFolderID = 0;
    result.FolderXml =
        QStringLiteral("<folder id=\"20\" name=\"New\" creator=\"9101\" createtime=\"1700000000\"/>");
    WindowCtx().Bus().Send(result);
    // The same message is reused with a non-zero result. Folder 21 must not become a node even
    // though its XML is present.
    result.DoResult = 1;
    result.FolderXml = QStringLiteral("<folder id=\"21\" name=\"Refused\"/>");
    WindowCtx().Bus().Send(result);
    nodes = NodeTexts(form);
    form.btnCancelClick();
  });
  int64_t freeSpace = 0;
  int64_t folderId = -1;
  EXPECT_FALSE(TFileCabSelectFolderForm::Execute(owner.get(), QStringLiteral("保存到"), freeSpace, folderId,
                                                 nullptr, true, &root, kMyCabID));
  EXPECT_EQ(boxes, QStringList{QStringLiteral("文件夹 docs 已存在。")});
  EXPECT_EQ(sent, QStringList{QStringLiteral("FileBoxCreateFolder(501|0|New)")});
  EXPECT_EQ(nodes,
            (QStringList{QStringLiteral("我的文件柜"), QStringLiteral("Docs"), QStringLiteral("New")}));
  EXPECT_EQ(folderId, -1) << "cancelled";
  // The new folder stays in the caller's tree although the dialog was cancelled. The assertion
  // also guards the dereference that follows.
  ASSERT_NE(root.FindFolder(20), nullptr);
  EXPECT_EQ(root.FindFolder(20)->ParentFolder, &root);
}

TEST_F(FileCabPickers, TheFilePickerAnswersTheCheckedFilesOfTheFolderShown) {
  TFadexFileList files;
  WhenOpen<TFileCabSelectFilesForm>([&](TFileCabSelectFilesForm& form) {
    EXPECT_EQ(form.Frame->lvFiles->model()->columnCount(), 4);
    SendContent(kCabID, 0, {{1, QStringLiteral("Docs")}},
                {{QStringLiteral("a"), QStringLiteral("a.txt"), 10},
                 {QStringLiteral("b"), QStringLiteral("dir/b.txt"), 20},
                 {QStringLiteral("c"), QStringLiteral("c.txt"), 30}});
    TFileCabItemList& entries = form.Frame->CurrentFolder->ChildList;
    // Checks the folder Docs as well as a.txt and dir/b.txt. Only two files are expected back, so
    // a checked folder is not answered.
    for (int i = 0; i < entries.GetCount(); ++i)
      entries.GetItem(i)->Checked = entries.GetItem(i)->Name != QStringLiteral("c.txt");
    form.btnOkClick();
  });
  const QStringList sent = appcoretest::RequestTexts(
      Recorder(),
      [&] {
        EXPECT_TRUE(TFileCabSelectFilesForm::Execute(owner.get(), QStringLiteral("企业文件柜"), files,
                                                     QStringLiteral("选择文件"), kCabID));
      },
      {"FileBoxSubscribeBegin", "FileBoxEnumFiles", "FileBoxSubscribeEnd"});
  ASSERT_EQ(files.GetCount(), 2);
  EXPECT_EQ(files.GetItem(0)->id, QStringLiteral("a"));
  // Loaded as "dir/b.txt"; the answer carries the name without its directory part.
  EXPECT_EQ(files.GetItem(1)->name, QStringLiteral("b.txt"));
  EXPECT_EQ(files.GetItem(1)->size, 20);
  // The subscription opens before the content is asked for and is closed by the time Execute
  // returns.
  EXPECT_EQ(sent, (QStringList{QStringLiteral("FileBoxSubscribeBegin(77)"),
                               QStringLiteral("FileBoxEnumFiles(77|0)"),
                               QStringLiteral("FileBoxSubscribeEnd(77)")}));
}

TEST_F(FileCabPickers, BothPickersAreTranslatedAndShownInEveryLook) {
  Load(root, {{1, QStringLiteral("Docs 文档")}, {2, QStringLiteral("Photos")}}, {});
  Load(*root.FindFolder(1), {{3, QStringLiteral("2025")}}, {});
  const struct {
    QString language;
    QString skin;
  } looks[] = {{QStringLiteral("en_us"), TSkinObject::DefaultSkinName()},
               {QStringLiteral("zh_cn"), TSkinObject::DefaultSkinName()},
               {QStringLiteral("en_us"), QStringLiteral("Dark")},
               {QStringLiteral("zh_cn"), QStringLiteral("Dark")}};
  for (const auto& look : looks) {
    SCOPED_TRACE((look.language + QLatin1Char(' ') + look.skin).toStdString());
    palvotest::TShippedLanguageScope language(look.language);
    SetSkin(look.skin);
    // Gives each look its own screenshot name, such as en_us-Dark, so that no look overwrites
    // another's.
    const QString suffix = look.language + QLatin1Char('-') + look.skin;
    const bool english = look.language == QStringLiteral("en_us");
    WhenOpen<TFileCabSelectFolderForm>([&](TFileCabSelectFolderForm& form) {
      form.setWindowTitle(english ? QStringLiteral("Move to") : QStringLiteral("移动到"));
      EXPECT_TRUE(
          palvotest::SaveWindowScreenshot(&form, QStringLiteral("../filecab/select-folder-") + suffix));
      // Only the button is searched for Han text, because the tree holds Chinese folder names in
      // every language.
      if (english) EXPECT_EQ(palvotest::HanTexts(form.btnNewFolder), QStringList());
      // True for just one of the four looks, so missing keys are collected once.
      if (look.skin == TSkinObject::DefaultSkinName() && english)
        EXPECT_EQ(palvotest::MissingLanguageKeys(&form), QStringList());
      form.btnCancelClick();
    });
    int64_t freeSpace = 0;
    int64_t folderId = 0;
    TFileCabSelectFolderForm::Execute(owner.get(), QStringLiteral("x"), freeSpace, folderId, nullptr, false,
                                      &root, kCabID);
    // Queued only after the first picker has closed. Queued earlier, it would fire inside the
    // folder picker's loop and find no file picker.
    WhenOpen<TFileCabSelectFilesForm>([&](TFileCabSelectFilesForm& form) {
      SendContent(kCabID, 0, {{1, QStringLiteral("Designs")}},
                  {{QStringLiteral("a"), QStringLiteral("floor-plan.pdf"), 8 << 20},
                   {QStringLiteral("b"), QStringLiteral("minutes.docx"), 40 << 10, kBobId}});
      form.Frame->CurrentFolder->ChildList.GetItem(1)->Checked = true;
      EXPECT_TRUE(
          palvotest::SaveWindowScreenshot(&form, QStringLiteral("../filecab/select-files-") + suffix));
      if (english) EXPECT_EQ(palvotest::HanTexts(form.Frame->cbCheckAll), QStringList());
      form.btnCancelClick();
    });
    TFadexFileList files;
    TFileCabSelectFilesForm::Execute(
        owner.get(), english ? QStringLiteral("Company cabinet") : QStringLiteral("企业文件柜"), files,
        english ? QStringLiteral("Choose files") : QStringLiteral("选择文件"), kCabID);
  }
  // The last look leaves the Dark skin set, so the default is put back by hand.
  SetSkin(TSkinObject::DefaultSkinName());
}

}  // namespace
}  // namespace quarv::filecabtest
