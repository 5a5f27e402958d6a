// The cabinet frame against the real file-box module: the application
// object on the build folder's facade, core and modules (Kistra and Ferrix
// among them), the stand-in with its database and file-box roles, alice
// logged in, bob a palvo-driver. Alice's own cabinet shows its root; the
// company cabinet shows bob's folder, opens it, and takes the folder bob
// makes inside it as the box channel pushes it. The operations go through
// the modules to the file store behind nginx and back: a folder, plain and
// encrypted uploads, rename, move, a download byte for byte, deletion, a
// refusal of the database service, and bob's upload pushed into the frame.

#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "FileCabTestHost.h"
#include "GuiCoreTest.h"
#include "ImClientsFixture.h"
#include "Nginx.h"
#include "QtTestLoop.h"
#include "ServicesModuleTest.h"
#include "quarv/FileCabFile.h"
#include "quarv/FileCabFolder.h"
#include "quarv/FileCabSelectFolderFrm.h"
#include "quarv/FormOpeners.h"
#include "quarv/GroupMsgs.h"
#include "quarv/GuiServices.h"
#include "quarv/ImApi.h"
#include "quarv/InputQueryFrm.h"
#include "quarv/PalvoApp.h"
#include "quarv/QuarvPaths.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/ServiceWindows.h"
#include "quarv/User.h"

namespace quarv {
namespace {

using filecabtest::TFileCabTestHost;
using palvotest::ProcessUntil;

// The stand-in's company: its first top-level public group.
constexpr int64_t kCompanyBox = 100;

class FileCabModuleTest : public servicestest::TServicesModuleTest {
 protected:
  FileCabModuleTest() : TServicesModuleTest({"filebox"}) {}

  void TearDown() override {
    m_hosts.clear();
    TServicesModuleTest::TearDown();
  }

  TFileCabTestHost* Host(TFileCabKind kind, int64_t owner, int64_t cabId, const QString& rootName) {
    m_hosts.push_back(std::make_unique<TFileCabTestHost>(kind, owner, cabId, rootName));
    m_hosts.back()->show();
    return m_hosts.back().get();
  }

  static QStringList Names(const TFileCabFolder& folder) {
    QStringList names;
    for (int i = 0; i < folder.ChildList.GetCount(); ++i) names << folder.ChildList.GetItem(i)->Name;
    return names;
  }

  std::vector<std::unique_ptr<TFileCabTestHost>> m_hosts;
};

TEST_F(FileCabModuleTest, ShowsMyRootOpensACompanyFolderAndTakesBobsNewFolder) {
  // My own record names both boxes.
  ASSERT_TRUE(ProcessUntil([&] { return m_app->Me()->BaseInfo().CompanyFileCabID == kCompanyBox; }));
  EXPECT_EQ(m_app->Me()->BaseInfo().UserFileCabID, e2e::kAlice);

  TFileCabTestHost* mine =
      Host(TFileCabKind::fckUser, e2e::kAlice, e2e::kAlice, QStringLiteral("我的文件柜"));
  ASSERT_TRUE(ProcessUntil([&] { return mine->Frame->RootFolder->Loaded; }));
  ASSERT_TRUE(ProcessUntil([&] { return mine->Cab().Capacity > 0; }));
  EXPECT_EQ(mine->Frame->lvFiles->model()->rowCount(), 0);
  EXPECT_EQ(mine->Cab().Capacity, int64_t{1} << 30);
  EXPECT_FALSE(mine->Frame->CapacityText().isEmpty());

  auto bob = Ready("bob", e2e::kBob);
  bob->Command("FileBoxCreateFolder " + std::to_string(kCompanyBox) + " 0 \"plans\"");
  ASSERT_TRUE(bob->WaitPrefix("cb FileBox.fnOnFileBoxCreateFolderResult 20306 ")) << bob->Transcript();

  TFileCabTestHost* company =
      Host(TFileCabKind::fckCompany, kCompanyBox, kCompanyBox, QStringLiteral("企业文件柜"));
  TFileCabFileListFrame* frame = company->Frame;
  ASSERT_TRUE(ProcessUntil([&] { return frame->RootFolder->Loaded; }));
  ASSERT_EQ(Names(*frame->RootFolder), QStringList{QStringLiteral("plans")});
  frame->lvFiles->setCurrentIndex(frame->lvFiles->model()->index(0, 0));
  frame->OpenSelectedFolder();
  TFileCabFolder* plans = frame->CurrentFolder;
  ASSERT_EQ(plans->Name, QStringLiteral("plans"));
  ASSERT_TRUE(ProcessUntil([&] { return plans->Loaded; }));
  // The box channel carries bob's change to the other watcher, the frame.
  bob->Command("FileBoxSubscribeBegin " + std::to_string(kCompanyBox));
  ASSERT_TRUE(server.WaitConnections("filebox", [&](const std::vector<standin::ConnectionInfo>& connections) {
    int watching = 0;
    for (const auto& c : connections)
      for (const auto& id : server.MediaIds(c.id))
        watching += c.open && id == std::to_string(kCompanyBox) ? 1 : 0;
    return watching == 2;
  }));
  bob->Command("FileBoxCreateFolder " + std::to_string(kCompanyBox) + " " + std::to_string(plans->FolderID) +
               " \"q4\"");
  ASSERT_TRUE(ProcessUntil([&] { return plans->ChildList.GetCount() == 1; })) << bob->Transcript();
  EXPECT_EQ(Names(*plans), QStringList{QStringLiteral("q4")});
  EXPECT_EQ(frame->lvFiles->model()->rowCount(), 1);
  EXPECT_EQ(frame->lvFiles->model()->index(0, 1).data().toString(), QStringLiteral("Bob"));
}

// Runs the step once the form of class T runs its modal loop.
template <class T>
void WhenOpen(std::function<void(T&)> step) {
  QTimer::singleShot(0, [step] {
    if (T* form = TQuarvVclfn::FindForm<T>()) step(*form);
  });
}

TEST_F(FileCabModuleTest, OperationsRoundTripThroughTheModulesAndTheFileStore) {
  if (!standin::NginxProcess::Available()) GTEST_SKIP() << "nginx is not installed";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString store = dir.filePath(QStringLiteral("store"));
  QDir().mkpath(store);
  standin::NginxProcess nginx({store.toStdString(), "", ""});
  ASSERT_TRUE(nginx.Ready()) << nginx.ErrorLog();
  ASSERT_TRUE(server
                  .Command({{"cmd", "set"},
                            {"role", "file"},
                            {"store_dir", store.toStdString()},
                            {"url_base", "http://127.0.0.1:" + std::to_string(nginx.Port())}})["ok"]
                  .Bool());
  // Dialogs: the file dialogs take the next chosen path, boxes answer Yes.
  QStringList boxes;
  QString chosen;
  m_services->RunDialog = [&](QDialog& dialog) {
    if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
      boxes << box->text();
      if (QAbstractButton* yes = box->button(QMessageBox::Yes)) yes->click();
      return static_cast<int>(QMessageBox::Yes);
    }
    auto* files = qobject_cast<QFileDialog*>(&dialog);
    if (files == nullptr) return static_cast<int>(QDialog::Rejected);
    files->selectFile(chosen);
    return static_cast<int>(QDialog::Accepted);
  };
  auto input = [](const QString& text) {
    WhenOpen<TInputQueryForm>([text](TInputQueryForm& box) {
      box.edtValue->setText(text);
      box.btnOkClick();
    });
  };

  TFileCabTestHost* mine =
      Host(TFileCabKind::fckUser, e2e::kAlice, e2e::kAlice, QStringLiteral("我的文件柜"));
  TFileCabFileListFrame* frame = mine->Frame;
  ASSERT_TRUE(ProcessUntil([&] { return frame->RootFolder->Loaded && mine->Cab().Capacity > 0; }));

  // A folder, opened.
  input(QStringLiteral("Reports"));
  frame->DoCreateFolder();
  ASSERT_TRUE(ProcessUntil([&] { return frame->RootFolder->ChildList.GetCount() == 1; }));
  auto* reports = static_cast<TFileCabFolder*>(frame->RootFolder->ChildList.GetItem(0));
  ASSERT_TRUE(reports->IsFolder());
  EXPECT_EQ(reports->Name, QStringLiteral("Reports"));
  frame->OpenFolder(reports);
  ASSERT_TRUE(ProcessUntil([&] { return reports->Loaded; }));

  // A plain upload, and an encrypted one, which this configuration cannot
  // encrypt (it holds no file key): its failure is named after the dispatch
  // and its entry goes.
  const QByteArray plain = QByteArray("the quarterly report\n").repeated(400);
  const QByteArray secret = QByteArray("salaries, not for everyone\n").repeated(300);
  auto write = [&](const QString& name, const QByteArray& bytes) {
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return dir.filePath(name);
  };
  const QString names[] = {QStringLiteral("report.txt"), QStringLiteral("secret.txt")};
  chosen = write(names[0], plain);
  frame->DoUpload(1);
  chosen = write(names[1], secret);
  frame->DoUpload(2);
  auto idle = [&](const QString& name) -> TFileCabFile* {
    for (int i = 0; i < reports->ChildList.GetCount(); ++i) {
      auto* file = static_cast<TFileCabFile*>(reports->ChildList.GetItem(i));
      if (file->Name == name && file->TransState == TFileCabTransState::ftsIdle && !file->Url.isEmpty())
        return file;
    }
    return nullptr;
  };
  auto entries = [&] {
    QStringList rows;
    for (int i = 0; i < reports->ChildList.GetCount(); ++i) {
      const auto* file = static_cast<const TFileCabFile*>(reports->ChildList.GetItem(i));
      rows << QStringLiteral("%1 %2 state %3 url %4")
                  .arg(file->FileID, file->Name)
                  .arg(static_cast<int>(file->TransState))
                  .arg(file->Url);
    }
    return (rows.join(QLatin1Char('\n')) + QLatin1Char('\n') + boxes.join(QLatin1Char('|'))).toStdString();
  };
  ASSERT_TRUE(ProcessUntil([&] { return idle(names[0]) != nullptr && reports->ChildList.GetCount() == 1; }))
      << entries();
  ASSERT_TRUE(ProcessUntil([&] { return boxes.size() == 1; })) << entries();
  EXPECT_TRUE(boxes.front().startsWith(QStringLiteral("文件 secret.txt 上传失败。\r\n\r\n"))) << entries();
  EXPECT_TRUE(boxes.front().endsWith(QStringLiteral("(#406)"))) << entries();
  boxes.clear();
  EXPECT_EQ(idle(names[0])->Size, plain.size());

  // Renamed, then moved to the root.
  TFileCabFile* report = idle(names[0]);
  const QString reportId = report->FileID;
  reports->ChildList.CheckOnly(report);
  input(QStringLiteral("final"));
  frame->DoRename();
  ASSERT_TRUE(ProcessUntil([&] { return report->Name == QStringLiteral("final.txt"); }));
  reports->ChildList.CheckOnly(report);
  WhenOpen<TFileCabSelectFolderForm>([](TFileCabSelectFolderForm& picker) {
    picker.lvFolders->setCurrentItem(picker.NodeOf(kFileCabRootFolderID));
    picker.btnOkClick();
  });
  frame->DoMove();
  ASSERT_TRUE(ProcessUntil([&] { return frame->RootFolder->ChildList.FindFile(reportId) != nullptr; }));
  EXPECT_EQ(reports->ChildList.FindFile(reportId), nullptr);

  // Downloaded byte for byte.
  frame->ShowFolder(frame->RootFolder);
  TFileCabFile* moved = frame->RootFolder->ChildList.FindFile(reportId);
  frame->RootFolder->ChildList.CheckOnly(moved);
  chosen = dir.filePath(QStringLiteral("got-report.txt"));
  frame->DoDownload();
  ASSERT_TRUE(ProcessUntil([&] {
    QFile got(chosen);
    return moved->TransState == TFileCabTransState::ftsIdle && got.open(QIODevice::ReadOnly) &&
           got.readAll() == plain;
  }));

  // The database service refuses a deletion: the box names the file, which stays.
  ASSERT_TRUE(server.Command({{"cmd", "set"}, {"role", "db"}, {"refuse_filebox", true}})["ok"].Bool());
  frame->RootFolder->ChildList.CheckOnly(moved);
  frame->DoDelete();
  EXPECT_EQ(frame->RootFolder->ChildList.FindFile(reportId), nullptr) << "leaves the list at once";
  ASSERT_TRUE(ProcessUntil([&] { return boxes.contains(QStringLiteral("删除文件 final.txt 失败。")); }))
      << boxes.join(QLatin1Char('|')).toStdString();
  EXPECT_NE(frame->RootFolder->ChildList.FindFile(reportId), nullptr);
  ASSERT_TRUE(server.Command({{"cmd", "set"}, {"role", "db"}, {"refuse_filebox", false}})["ok"].Bool());
  // Accepted now: gone for good.
  frame->RootFolder->ChildList.CheckOnly(frame->RootFolder->ChildList.FindFile(reportId));
  const int before = static_cast<int>(boxes.size());
  int answers = 0;
  QObject listener;
  m_app->Bus().AddListener<TFileCabDeleteFileResultMsg>(&listener, [&](TFileCabDeleteFileResultMsg& msg) {
    if (msg.DoResult == 0) ++answers;
  });
  frame->DoDelete();
  ASSERT_TRUE(ProcessUntil([&] { return answers == 1; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(frame->RootFolder->ChildList.FindFile(reportId), nullptr);
  EXPECT_EQ(boxes.size(), before + 1) << "only the question";

  // Bob's upload into the company cabinet reaches the open company frame.
  TFileCabTestHost* company =
      Host(TFileCabKind::fckCompany, kCompanyBox, kCompanyBox, QStringLiteral("企业文件柜"));
  ASSERT_TRUE(ProcessUntil([&] { return company->Frame->RootFolder->Loaded; }));
  ASSERT_TRUE(server.WaitConnections("filebox", [&](const std::vector<standin::ConnectionInfo>& connections) {
    for (const auto& c : connections)
      for (const auto& id : server.MediaIds(c.id))
        if (c.open && id == std::to_string(kCompanyBox)) return true;
    return false;
  }));
  auto bob = Ready("bob", e2e::kBob);
  bob->Command("FileBoxSubscribeBegin " + std::to_string(kCompanyBox));
  const QString bobs = write(QStringLiteral("handbook.txt"), "bob's handbook\n");
  bob->Command("FileBoxUploadFile " + std::to_string(kCompanyBox) + " 0 \"<file id='bob-1' name='" +
               bobs.toStdString() + "'/>\"");
  ASSERT_TRUE(ProcessUntil([&] {
    return company->Frame->RootFolder->ChildList.FindFile(QStringLiteral("bob-1"));
  })) << bob->Transcript();
  EXPECT_EQ(company->Frame->RootFolder->ChildList.FindFile(QStringLiteral("bob-1"))->Name,
            QStringLiteral("handbook.txt"));
}

}  // namespace
}  // namespace quarv
