// The vote area of the real conference window: the window makes the vote
// frame through the registry this library fills, and shows it when the
// conference's layout names the vote area.

#include "ConfToolsTest.h"
#include "quarv/ConfMainFrm.h"
#include "quarv/ConfVoteFram.h"
#include "quarv/ConfWindows.h"
#include "quarv/FormOpeners.h"
#include "quarv/VoteListFram.h"

namespace quarv::conftoolstest {
namespace {

// Fills the program-stop service with a Stop that does nothing, so a stop request in the test
// leaves the test process running.
class TNoProgramStop : public IConfProgramStop {
 public:
  void Stop() override {}
};

class ConfVoteAreaTest : public ConfToolsTest {
 protected:
  void SetUp() override {
    ConfToolsTest::SetUp();
    m_services->Provide<TFormOpeners>(m_openers);
    m_services->Provide<IConfProgramStop>(std::make_shared<TNoProgramStop>());
    RegisterConfWindows(*m_services);
  }
  void TearDown() override {
    // The windows are found by class name because the test keeps no owner for them.
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (QString::fromLatin1(widget->metaObject()->className()).startsWith(QStringLiteral("quarv::TConf")))
        widget->deleteLater();
    // deleteLater only posts the deletion; sending the posted deletes here destroys the windows
    // before the base fixture is torn down.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ConfToolsTest::TearDown();
  }

  std::shared_ptr<TFormOpeners> m_openers = std::make_shared<TFormOpeners>();
};

// The layout travels as a number: GetLayoutValue packs the two settings into the layout attribute,
// and the window has to read the vote area back out of it.
TEST_F(ConfVoteAreaTest, TheWindowShowsTheVoteFrameWhenItsLayoutNamesTheVoteArea) {
  TConfLayout layout;
  layout.MainLayout = cmleDataOp;
  layout.DataOpLayout = cdleVote;
  const QString xml =
      QStringLiteral("<conf id='%1' subject='Review' chairuserid='%2' createuserid='%2' layout='%3'/>")
          .arg(kConfId)
          .arg(kMyId)
          .arg(layout.GetLayoutValue());
  auto* form = qobject_cast<TConfMainForm*>(
      m_openers->CreateConfMainForm(QGuiApplication::primaryScreen(), kConfId, xml, kNow));
  ASSERT_NE(form, nullptr);
  form->show();
  QCoreApplication::processEvents();
  auto* votes = qobject_cast<TConfVoteFrame*>(form->DataFrame(cdleVote));
  ASSERT_NE(votes, nullptr);
  EXPECT_TRUE(votes->isVisible());
  // The role is gained after the window is shown, so the list has to appear in a frame that
  // already exists.
  SetPresenter(true);
  EXPECT_TRUE(votes->ListFrame()->isVisible());
  EXPECT_EQ(votes->ListFrame()->window(), form);
}

}  // namespace
}  // namespace quarv::conftoolstest
