/*
 * Checks how open skin updates and refreshes reach widgets through the skin seam. Forms read as
 * busy while an update is open on the skin object that holds the seam, and a refresh rebuilds a
 * control's cache and repaints it. The holder changes as skin objects come and go, so the order in
 * which the tests create and destroy them is part of what is tested.
 */
#include <gtest/gtest.h>

#include <QPainter>

#include "ControlsTestSupport.h"
#include "quarv/BaseFrm.h"
#include "quarv/GuiServices.h"
#include "quarv/SkinHooks.h"
#include "quarv/SkinObject.h"

namespace quarv {
namespace {

class CachedControl : public QWidget, public ISkinCachedControl {
 public:
  using QWidget::QWidget;
  void RebuildSkinCache() override { ++rebuilds; }
  int rebuilds = 0;
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent*) override { ++paints; }
};

using SkinSeamTest = test::ControlsTest;

TEST_F(SkinSeamTest, TheSkinObjectMakesFormsBusyWhileAnUpdateIsOpen) {
  TSkinObject skin;
  TBaseForm form;
  EXPECT_FALSE(form.SkinBusy());
  skin.BeginUpdate();
  skin.BeginUpdate();
  // Updates nest by depth: two BeginUpdate calls need two EndUpdate calls, so the form stays busy
  // at depth 1 and is free at 0.
  EXPECT_TRUE(form.SkinBusy());
  skin.EndUpdate();
  EXPECT_TRUE(form.SkinBusy()) << "nested updates";
  skin.EndUpdate();
  EXPECT_FALSE(form.SkinBusy());
}

TEST_F(SkinSeamTest, RefreshRebuildsTheSkinCacheAndRepaints) {
  TSkinObject skin;
  auto* control = new CachedControl(Host());
  control->resize(40, 20);
  ShowHost();
  QCoreApplication::processEvents();
  // Counted after the pending events have run, so the paint caused by showing the host is not
  // taken for the one Refresh must cause.
  const int paintsBefore = control->paints;
  skinseam::Refresh(control);
  EXPECT_EQ(control->rebuilds, 1);
  {
    // Without a skin layer the seam rebuilds the cache itself.
    TGuiServicesScope bare;
    bare->Skin = TSkinHooks();
    skinseam::Refresh(control);
  }
  // One rebuild through the hooks plus one without them makes 2; a path that rebuilt twice would
  // show here.
  EXPECT_EQ(control->rebuilds, 2);
  EXPECT_TRUE(QTest::qWaitFor([&] { return control->paints > paintsBefore; }, 2000));
  // A plain widget is re-polished only.
  QWidget plain(Host());
  skinseam::Refresh(&plain);
  skinseam::Refresh(nullptr);
}

TEST_F(SkinSeamTest, TheProcessSkinObjectTakesTheSeamBackFromALocalOne) {
  QWidget form;
  // Makes sure the process object exists before the local one, which then is the later of the two
  // and takes the seam.
  SkinObject();
  {
    TSkinObject local;
    SkinObject().BeginUpdate();
    EXPECT_FALSE(skinseam::IsBusy(&form)) << "the latest skin object holds the seam";
    SkinObject().EndUpdate();
  }
  // The local object is destroyed by now, so the same call that left the form idle above makes it
  // busy.
  SkinObject().BeginUpdate();
  EXPECT_TRUE(skinseam::IsBusy(&form));
  SkinObject().EndUpdate();
  EXPECT_FALSE(skinseam::IsBusy(&form));
}

}  // namespace
}  // namespace quarv
