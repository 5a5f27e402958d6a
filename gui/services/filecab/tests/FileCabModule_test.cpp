// The cabinet frame against the real file-box module: the application
// object on the build folder's facade, core and modules (Kistra and Ferrix
// among them), the stand-in with its database and file-box roles, alice
// logged in, bob a palvo-driver. Alice's own cabinet shows its root; the
// company cabinet shows bob's folder, opens it, and takes the folder bob
// makes inside it as the box channel pushes it.

#include <QTemporaryDir>
#include <QTest>

#include "FileCabTestHost.h"
#include "GuiCoreTest.h"
#include "ImClientsFixture.h"
#include "QtTestLoop.h"
#include "ServicesModuleTest.h"
#include "quarv/FileCabFolder.h"
#include "quarv/FormOpeners.h"
#include "quarv/GroupMsgs.h"
#include "quarv/GuiServices.h"
#include "quarv/ImApi.h"
#include "quarv/PalvoApp.h"
#include "quarv/QuarvPaths.h"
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

}  // namespace
}  // namespace quarv
