// The conference window's life: creation over the monitor with the
// conference-window lock held (also against another client process), first
// show, closing with and without the question, a guest's close, a kick, a
// lost and regained connection, recording errors, the floating exit button
// and the polling keys.

#include <stdlib.h>

#include <QKeyEvent>
#include <QToolButton>
#include <iostream>

#include "ConfTest.h"
#include "quarv/ConfDisconnectAlphaFram.h"
#include "quarv/ConfKickedReminderFrm.h"
#include "quarv/ConfMsgs.h"
#include "quarv/ConfTitleBarFram.h"
#include "quarv/GroupMsgs.h"
#include "quarv/ImMsgs.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/QuarvSystem.h"
#include "quarv/RecordMsgs.h"
#include "quarv/UIQMsgs.h"

namespace quarv::conftest {
namespace {

class ConfMainFormTest : public ConfTest {};

int OpenConfWindows() {
  int count = 0;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (qobject_cast<TConfMainForm*>(widget) != nullptr) ++count;
  return count;
}

TEST_F(ConfMainFormTest, OpensOverTheMonitorHoldingTheConferenceLock) {
  TConfMainForm* form = OpenWindow();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->HoldsLock());
  EXPECT_EQ(form->geometry(), QGuiApplication::primaryScreen()->availableGeometry());
  EXPECT_EQ(form->windowTitle(), kSubject);
  EXPECT_EQ(form->TitleBarFrame()->lblConfSubject->text(), QStringLiteral("会议主题：") + kSubject);
  EXPECT_EQ(TPalvoFormfn::FindConfMainForm(), form);
  EXPECT_EQ(Conf()->ConfID, kConfId);
  EXPECT_TRUE(m_app->Conf().Entering);
  EXPECT_EQ(m_app->Conf().EnterTime, kNow);
  EXPECT_EQ(m_app->Conf().EnteredMembers().GetCount(), 1);
  EXPECT_TRUE(m_app->Conf().UIProps().MainMenuShown());

  // Another client process of this user asks to enter: the lock refuses it.
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("PALVO_CONF_WINDOW_CHILD"), qEnvironmentVariable("XDG_DATA_HOME"));
  child.setProcessEnvironment(env);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=ConfMainFormChild.RefusesToEnterWhileTheWindowIsOpen")});
  ASSERT_TRUE(child.waitForFinished(120000));
  const QByteArray output = child.readAllStandardOutput();
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();

  // Entering ends: the window leaves the entering state.
  TConfEnterConfEndMsg end;
  end.ConfID = kConfId;
  m_app->Bus().Send(end);
  EXPECT_FALSE(m_app->Conf().Entering);

  // Closing asks, leaves the conference, sends the destroyed message once and frees the lock.
  int destroyed = 0;
  QObject owner;
  m_app->Bus().AddListener<TUIConfMainFormDestroyedMsg>(&owner,
                                                        [&](TUIConfMainFormDestroyedMsg&) { ++destroyed; });
  CloseQuestions();
  const QStringList exits = RequestsOf(QStringLiteral("ConfExit"), [&] {
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  });
  EXPECT_EQ(exits, QStringList{QStringLiteral("ConfExit(%1)").arg(kConfId)});
  EXPECT_EQ(boxes, QStringList{ConfStr().MsgConfirmLeaveConf});
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(OpenConfWindows(), 0);
  EXPECT_EQ(m_app->Conf().CurrentConf(), nullptr);
  EXPECT_FALSE(palvo::namedlock::NamedLock::IsHeld(kConfMainFormLockName, m_app->DataPath().toStdString()));
  EXPECT_EQ(m_stop->stops, 0);
}

// The child of the test above; skipped unless started by it.
class ConfMainFormChild : public ConfTest {};

TEST_F(ConfMainFormChild, RefusesToEnterWhileTheWindowIsOpen) {
  const QString parentHome = qEnvironmentVariable("PALVO_CONF_WINDOW_CHILD");
  if (parentHome.isEmpty()) GTEST_SKIP() << "started by the creation test only";
  ::setenv("XDG_DATA_HOME", parentHome.toLocal8Bit().constData(), 1);
  EXPECT_FALSE(TPalvoFormfn::CanEnterConf(nullptr, kConfId));
  EXPECT_EQ(boxes, QStringList{ConfStr().OtherProcessInConf});
}

// The enter result of the conference already shown opens no second window:
// the IM main window finds this one and refreshes its caption.
TEST_F(ConfMainFormTest, ASecondEnterResultRefreshesTheOpenWindow) {
  TConfMainForm* form = OpenWindow();
  QWidget* found = m_openers->FindConfMainForm();
  ASSERT_EQ(found, form);
  Conf()->UpdateFromXml(QStringLiteral("<conf subject='Renamed'/>"));
  m_openers->RefreshConfCaption(found);
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Renamed"));
  EXPECT_EQ(OpenConfWindows(), 1);
}

TEST_F(ConfMainFormTest, ALostConnectionCoversTheWindowOnceUntilTheConferenceIsBack) {
  TConfMainForm* form = OpenWindow();
  CloseQuestions();
  TUser* me = m_app->Me();
  m_app->Conf().EnteredMembers().Add(bob);
  m_app->Conf().Members().Add(bob);
  TUser mixed;
  mixed.BaseInfo().AccountType = 6;
  m_app->Conf().Members().Add(&mixed);
  // The IM connection goes first, then the conference's twice: one overlay.
  TImServerDisconnectedMsg imLost;
  m_app->Bus().Send(imLost);
  for (int i = 0; i < 2; ++i) {
    TConfServerDisconnectedMsg lost;
    m_app->Bus().Send(lost);
  }
  EXPECT_TRUE(form->Disconnected());
  EXPECT_EQ(form->findChildren<TConfDisconnectAlphaFrame*>().size(), 1);
  EXPECT_EQ(form->DisconnectFrame()->geometry(), form->rect());
  EXPECT_EQ(m_app->Conf().EnteredMembers().GetCount(), 1);
  EXPECT_EQ(m_app->Conf().EnteredMembers().GetItem(0), me);
  // People stay members; the mixed video's row goes.
  EXPECT_GE(m_app->Conf().Members().IndexOfID(kBobId), 0);
  EXPECT_EQ(m_app->Conf().Members().GetCount(), 2);
  EXPECT_EQ(form->windowTitle(), kSubject + QStringLiteral("  ") + form->ResDisconnected.Text());
  EXPECT_TRUE(form->TitleBarFrame()->lblDisconnected->isVisibleTo(form));

  // The conference is back: entered again, uncovered.
  const QStringList enters = RequestsOf(QStringLiteral("ConfEnter"), [&] {
    TConfServerConnectedMsg back;
    m_app->Bus().Send(back);
  });
  EXPECT_EQ(enters, QStringList{QStringLiteral("ConfEnter(%1)").arg(kConfId)});
  EXPECT_FALSE(form->Disconnected());
  EXPECT_TRUE(form->findChildren<TConfDisconnectAlphaFrame*>().isEmpty());
  EXPECT_TRUE(m_app->Conf().Entering);
  EXPECT_EQ(Conf()->ConfID, kConfId);
  m_app->Conf().Members().Clear();
}

TEST_F(ConfMainFormTest, ASuccessfulLoginWhileConnectedChangesNothing) {
  OpenWindow();
  TConfEnterConfEndMsg end;
  end.ConfID = kConfId;
  m_app->Bus().Send(end);
  m_app->Conf().EnteredMembers().Add(bob);
  TImMeLoginResultMsg login;
  login.LoginResult = 0;
  m_app->Bus().Send(login);
  EXPECT_FALSE(m_app->Conf().Entering);
  EXPECT_EQ(m_app->Conf().EnteredMembers().GetCount(), 2);
}

// Kicked: no exit command, no question, one destroyed message, the toast.
TEST_F(ConfMainFormTest, AKickClosesWithoutTheQuestionOrTheExitCommand) {
  OpenWindow();
  CloseQuestions();
  int destroyed = 0;
  QObject owner;
  m_app->Bus().AddListener<TUIConfMainFormDestroyedMsg>(&owner,
                                                        [&](TUIConfMainFormDestroyedMsg&) { ++destroyed; });
  const QStringList exits = RequestsOf(QStringLiteral("ConfExit"), [&] {
    TConfMeBeKickedMsg kicked;
    kicked.Reason = 0;
    m_app->Bus().Send(kicked);
    ASSERT_TRUE(appcoretest::ProcessUntil([] { return OpenConfWindows() == 0; }));
  });
  EXPECT_TRUE(exits.isEmpty());
  EXPECT_TRUE(boxes.isEmpty());
  EXPECT_EQ(destroyed, 1);
  auto* toast = TQuarvVclfn::FindForm<TConfKickedReminderForm>();
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(toast->ConfID(), kConfId);
  EXPECT_TRUE(toast->lblPrompt->text().startsWith(ConfStr().MeBePleaseLeaveConfFmt.left(8)));
}

// The close answered: No keeps the window; Yes closes it, and a guest's
// program then stops while an ordinary user's goes on.
TEST_F(ConfMainFormTest, ClosingAsksAndAGuestsProgramStopsAfterTheWindowIsGone) {
  struct Case {
    uint8_t guestMode;
    QMessageBox::StandardButton answer;
    bool closed;
    int stops;
  };
  const Case cases[] = {
      {0, QMessageBox::No, false, 0},
      {0, QMessageBox::Yes, true, 0},
      {1, QMessageBox::No, false, 0},
      {1, QMessageBox::Yes, true, 1},
  };
  for (const Case& c : cases) {
    m_stop->stops = 0;
    boxes.clear();
    m_app->SetGuestMode(c.guestMode);
    TConfMainForm* form = OpenWindow();
    CloseQuestions();
    confirmAnswer = c.answer;
    const QStringList exits = RequestsOf(QStringLiteral("ConfExit"), [&] {
      form->close();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
    EXPECT_EQ(boxes, QStringList{ConfStr().MsgConfirmLeaveConf});
    EXPECT_EQ(OpenConfWindows(), c.closed ? 0 : 1) << int(c.guestMode);
    EXPECT_EQ(exits.size(), c.closed ? 1 : 0);
    EXPECT_EQ(m_stop->stops, c.stops) << int(c.guestMode);
    if (!c.closed) PostWindowMessage(form, kWmClose, 100, 100);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(OpenConfWindows(), 0);
    m_app->SetGuestMode(0);
  }
}

// A deleted conference, a withdrawn right: closed without the question.
TEST_F(ConfMainFormTest, ADeletedConferenceOrAWithdrawnRightClosesWithoutTheQuestion) {
  const std::function<void()> causes[] = {
      [this] {
        TGroupDestroyedMsg gone;
        gone.GroupType = gtConf;
        gone.GroupID = kConfId;
        m_app->Bus().Send(gone);
      },
      [this] {
        m_app->Me()->PermissionInfo().CanConf = false;
        m_app->SendUserBaseInfoChanged(kMyId, TUserBaseInfoTypeSet{ubiPermission});
      },
  };
  for (const auto& cause : causes) {
    OpenWindow();
    CloseQuestions();
    boxes.clear();
    cause();
    ASSERT_TRUE(appcoretest::ProcessUntil([] { return OpenConfWindows() == 0; }));
    EXPECT_TRUE(boxes.isEmpty());
    m_app->Me()->PermissionInfo().CanConf = true;
  }
  // Another conference's deletion leaves the window.
  OpenWindow();
  TGroupDestroyedMsg other;
  other.GroupType = gtConf;
  other.GroupID = kConfId + 1;
  m_app->Bus().Send(other);
  QCoreApplication::processEvents();
  EXPECT_EQ(OpenConfWindows(), 1);
}

// Every recording error stops the recording state; a box shows only for a
// known code.
TEST_F(ConfMainFormTest, RecordingErrorsStopTheRecordingAndShowTheirText) {
  TConfMainForm* form = OpenWindow();
  CloseQuestions();
  const std::pair<int, QString> cases[] = {
      {0, form->ResDiskFullRecordFailure.Text()},
      {1, form->ResUnknownErrorRecordFailure.Text()},
      {2, form->ResDirNoExistRecordFailure.Text()},
      {7, QString()},
  };
  for (const auto& [code, text] : cases) {
    boxes.clear();
    m_app->Conf().UIProps().SetRecording(true);
    TRecordRecordErrorMsg error;
    error.ErrorCode = code;
    m_app->Bus().Send(error);
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_app->Conf().UIProps().Recording()) << code;
    EXPECT_EQ(boxes, text.isEmpty() ? QStringList() : QStringList{text}) << code;
    EXPECT_TRUE(form->RecordErrorText().isEmpty());
  }
}

// The floating exit button: a click opens its menu, a drag beyond 2 pixels
// moves it (kept inside the window) and opens nothing.
TEST_F(ConfMainFormTest, TheExitButtonOpensItsMenuOnAClickAndMovesOnADrag) {
  TConfMainForm* form = OpenWindow(LayoutValue(cmleStandardFullScreen));
  CloseQuestions();
  ASSERT_TRUE(form->pnlExitFullScreen->isVisible());
  const QPoint start = form->pnlExitFullScreen->pos();
  EXPECT_EQ(start.x(),
            form->pnlMid->width() - TConfMainForm::kFloatButtonWidth - TConfMainForm::kFloatButtonRight);
  struct Case {
    QPoint delta;
    bool menu;
  };
  const Case cases[] = {{{2, -2}, true}, {{3, 0}, false}, {{0, -3}, false}, {{5000, 5000}, false}};
  for (const Case& c : cases) {
    menus.clear();
    const QPoint from = form->pnlExitFullScreen->pos();
    QToolButton* button = form->btnExitFullScreen;
    const QPoint centre = button->rect().center();
    // The events carry screen points: the button moves under the pointer.
    const QPoint pressAt = button->mapToGlobal(centre);
    auto send = [&](QEvent::Type type, const QPoint& global, Qt::MouseButton which, Qt::MouseButtons held) {
      QMouseEvent event(type, QPointF(button->mapFromGlobal(global)), QPointF(global), which, held, {});
      QApplication::sendEvent(button, &event);
    };
    send(QEvent::MouseButtonPress, pressAt, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, pressAt + c.delta, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, pressAt + c.delta, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(menus.size(), c.menu ? 1u : 0u) << c.delta.x() << "," << c.delta.y();
    const QPoint expected(
        qBound(0, from.x() + c.delta.x(), form->pnlMid->width() - TConfMainForm::kFloatButtonWidth),
        qBound(0, from.y() + c.delta.y(), form->pnlMid->height() - TConfMainForm::kFloatButtonHeight));
    EXPECT_EQ(form->pnlExitFullScreen->pos(), expected);
  }
}

// Ctrl+Up and Ctrl+Down step the polling only when it is manual and runs.
TEST_F(ConfMainFormTest, ThePollingKeysStepOnlyManualPollingThatRuns) {
  TConfMainForm* form = OpenWindow();
  CloseQuestions();
  form->activateWindow();
  struct Case {
    TVideoPollingMode mode;
    bool active;
    int steps;
  };
  const Case cases[] = {{vpmAuto, true, 0}, {vpmManual, false, 0}, {vpmManual, true, 2}};
  for (const Case& c : cases) {
    CurrentMyConfig()->VideoPollingInfo().PollingMode = c.mode;
    m_app->Conf().PollingActive = c.active;
    const int before = form->PollingSteps();
    form->acPollingNextVideos->trigger();
    form->acPollingNextVideos->trigger();
    form->acPollingPrevVideos->trigger();
    form->acPollingNextVideos->trigger();
    EXPECT_EQ(form->PollingSteps() - before, c.steps) << int(c.mode) << c.active;
  }
  EXPECT_EQ(form->acPollingPrevVideos->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Up));
  EXPECT_EQ(form->acPollingNextVideos->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Down));
}

// The no-disturb question comes after the first show, only for a user
// who is not already silenced and never for a guest.
TEST_F(ConfMainFormTest, TheNoDisturbQuestionFollowsTheFirstShow) {
  struct Case {
    uint8_t guestMode;
    bool quiet;
    bool asked;
  };
  const Case cases[] = {{0, false, true}, {0, true, false}, {1, false, false}};
  for (const Case& c : cases) {
    m_app->SetGuestMode(c.guestMode);
    m_app->Me()->IMUserInfo().SetStatus(c.quiet ? usQuiet : usOnline);
    m_app->SetDisableAllSounds(c.quiet);
    m_app->SetDisableTrayIconFlash(c.quiet);
    TConfMainForm* form = OpenWindow();
    QCoreApplication::processEvents();
    bool asked = false;
    for (QWidget* widget : QApplication::topLevelWidgets())
      asked = asked || (widget->inherits("quarv::TConfConfirmNoDisturbForm") && widget->isVisible());
    EXPECT_EQ(asked, c.asked) << int(c.guestMode) << c.quiet;
    CloseQuestions();
    m_app->SetGuestMode(0);
    PostWindowMessage(form, kWmClose, 100, 100);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

}  // namespace
}  // namespace quarv::conftest
