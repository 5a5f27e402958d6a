// The foundation's seams on the bus: a skin change is announced once, and an
// owner's end closes the input box it owns.

#include "quarv/FoundationBusLinks.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "BusTestSupport.h"
#include "quarv/InputQueryFrm.h"
#include "quarv/QuarvPaths.h"
#include "quarv/SkinObject.h"
#include "quarv/UIQMsgs.h"

namespace quarv::bustest {
namespace {

TEST(FoundationBusLinks, SkinChangeSendsOneSkinChangedMessage) {
  EnsureApp();
  paths::SetShippedDataDir(qEnvironmentVariable("PALVO_SOURCE_DIR") + QStringLiteral("/data/"));
  TQMsgMonitor bus;
  TFoundationBusLinks links(bus);
  TSkinObject skin;
  links.WatchSkinObject(&skin);
  QObject listener;
  int heard = 0;
  bus.AddListener<TUISkinChangedMsg>(&listener, [&](TUISkinChangedMsg&) { ++heard; });
  skin.SetSkinName(QStringLiteral("Login"));
  EXPECT_EQ(heard, 1);
  skin.SetSkinName(QStringLiteral("Login"));
  EXPECT_EQ(heard, 1) << "no change, no message";
  skin.SetSkinName(QStringLiteral("Default"));
  EXPECT_EQ(heard, 2);
  qApp->setStyleSheet(QString());
  paths::SetShippedDataDir(QString());
}

TEST(FoundationBusLinks, OwnerComponentDestroyingClosesItsInputBox) {
  EnsureApp();
  TQMsgMonitor bus;
  TFoundationBusLinks links(bus);
  QWidget owner;
  QWidget other;
  owner.show();
  // Once the box is up: first another owner's message (the box stays),
  // then its own owner's.
  int sentForOther = 0;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<TInputQueryForm*>(window);
      if (box == nullptr || !box->isVisible()) continue;
      TUIOwnerComponentDestroyingMsg msg;
      msg.OwnerComponent = sentForOther == 0 ? &other : &owner;
      ++sentForOther;
      bus.Send(msg);
      if (sentForOther == 2) poll.stop();
      return;
    }
  });
  poll.start(5);
  QString value = QStringLiteral("kept");
  EXPECT_FALSE(TInputQueryForm::InputQuery(&owner, QStringLiteral("Caption"), QStringLiteral("Prompt"), 0,
                                           QString(), value));
  EXPECT_EQ(sentForOther, 2);
  EXPECT_EQ(value, QStringLiteral("kept"));
}

}  // namespace
}  // namespace quarv::bustest
