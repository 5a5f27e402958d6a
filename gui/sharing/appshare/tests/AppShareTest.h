/*
 * Builds the surroundings in which the application share can be tested without real dialogs, menus
 * or timers. SetUp replaces the base's app, hooks the services object and only then logs in and
 * fills the conference, so whatever is created later finds the hooks in place. A test then drives
 * the area by sending typed messages on the app's bus and reads the outcome from the user records,
 * the recorded requests or the fake canvas. The senders of share reports also run the event loop
 * once, so posted work is done when they return; deferred deletions still need a separate push.
 */
#pragma once

// What the application share's tests share: the fixture on the GUI core's
// test folder (the recorder copy records every request), logged in as
// Alice in a conference with Bob and Carol, timers on a manual clock,
// message boxes answered and recorded, menus recorded, the library's frame
// registered; a fake annotation canvas; helpers to make me the presenter,
// start and end a share as the conference module reports them, and name
// the requests an action made.
//
// GUI thread only.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "AppCoreTest.h"
#include "GuiWindowCheck.h"
#include "QStringPrinter.h"
#include "quarv/AllDataList.h"
#include "quarv/AnnotationCanvas.h"
#include "quarv/AppShareMsgs.h"
#include "quarv/AppShareObject.h"
#include "quarv/AppShareToolBarFrm.h"
#include "quarv/AppShareWindows.h"
#include "quarv/Conf.h"
#include "quarv/ConfMsgs.h"
#include "quarv/ConfObject.h"
#include "quarv/FormOpeners.h"
#include "quarv/GuiTimer.h"
#include "quarv/MyConfig.h"
#include "quarv/PalvoConsts.h"
#include "quarv/SkinObject.h"
#include "quarv/User.h"

namespace quarv::appsharetest {

using appcoretest::AppCoreTest;

inline constexpr int64_t kMyId = 8301;
inline constexpr int64_t kBobId = 8302;
inline constexpr int64_t kCarolId = 8303;
inline constexpr int64_t kDaveId = 8304;
inline constexpr int64_t kConfId = 880301;
inline constexpr int64_t kNow = 1700000000;
// Begins with my id, but serves for shares hosted by Bob too. What matters is that the created and
// the destroyed report carry the same value, which their default arguments ensure.
inline const QString kDevice = QStringLiteral("8301_screencapture");

// The canvas the whiteboard area would make, recording what the tool bar
// asks of it.
class TFakeAnnotationCanvas : public IAnnotationCanvas {
 public:
  TFakeAnnotationCanvas(QWidget* parent, const QString& wBoardId)
      : m_widget(new QWidget(parent)), m_id(wBoardId) {
    m_widget->setObjectName(QStringLiteral("FakeAnnotationCanvas"));
  }
  // The widget also has a Qt parent that may delete it first. The QPointer is null by then, and
  // deleting null does nothing.
  ~TFakeAnnotationCanvas() override {
    ++destroyed;
    delete m_widget.data();
  }
  QWidget* Widget() override { return m_widget; }
  QString WBoardID() const override { return m_id; }
  void SetZoomMode(int mode) override { zoomMode = mode; }
  void SetMargin(int margin) override { this->margin = margin; }
  void SetDataRecallQuery(std::function<TWBDataRecall*()> query) override { recall = std::move(query); }
  TWBCmdTypeEnum Tool() const override { return tool; }
  // Counts calls, not differences: setting the same tool twice adds two.
  void SetTool(TWBCmdTypeEnum value) override {
    tool = value;
    ++toolChanges;
  }
  QColor PenColor() const override { return colour; }
  void SetPenColor(const QColor& value) override { colour = value; }
  int PenWidth() const override { return width; }
  void SetPenWidth(int value) override { width = value; }
  void ApplyPageBackground(const QString& fileName) override { background = fileName; }
  void SavePicture() override { ++saves; }
  void CloseDialogs() override { ++dialogsClosed; }

  // Starting at -1 tells a mode that was never set from one set to 0.
  int zoomMode = -1;
  int margin = -1;
  std::function<TWBDataRecall*()> recall;
  TWBCmdTypeEnum tool = cteNormalPen;
  int toolChanges = 0;
  QColor colour = Qt::red;
  int width = 3;
  QString background;
  int saves = 0;
  int dialogsClosed = 0;
  // Static, so it can still be read once the canvas is gone. The fixture never resets it, so a
  // test should compare it with the value taken beforehand.
  static inline int destroyed = 0;

 private:
  QPointer<QWidget> m_widget;
  QString m_id;
};

class AppShareTest : public AppCoreTest {
 protected:
  static testrec::RecorderLog& Recorder() { return guicore::RecorderOnce("Babbro", guicore::RequestIds()); }
  // Has the recorder in place before the first test's app is made.
  static void SetUpTestSuite() { Recorder(); }

  void SetUp() override {
    AppCoreTest::SetUp();
    // The base's app is destroyed first; assigning over it would build the second while the first
    // was still alive.
    m_app.reset();
    m_app = std::make_unique<TPalvoApp>(TPalvoApp::TClock{[this] { return m_clock.NowMs(); }, {}});
    m_services->ManualClock = &m_clock;
    m_services->Provide<TFormOpeners>(m_openers);
    RegisterAppShareWindows(*m_services);
    // The hook is set on the openers object that was handed to the services. The fixture notes the
    // newest canvas and its size but never deletes it; that is left to the caller.
    m_openers->CreateAnnotationCanvas = [this](QWidget* parent, const QString& id,
                                               const QSize& size) -> IAnnotationCanvas* {
      canvasSize = size;
      canvas = new TFakeAnnotationCanvas(parent, id);
      return canvas;
    };
    // Clicks a real button, so code that asks the box for its clicked button and code that uses
    // the return value both get an answer. With confirmAnswer at Yes, a box that has only Ok gets
    // its first button clicked and Ok returned. Other dialogs count as rejected.
    m_services->RunDialog = [this](QDialog& dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
        boxes << box->text();
        QAbstractButton* button = box->button(confirmAnswer);
        if (button == nullptr && !box->buttons().isEmpty()) button = box->buttons().first();
        if (button != nullptr) button->click();
        return static_cast<int>(box->button(confirmAnswer) != nullptr ? confirmAnswer : QMessageBox::Ok);
      }
      return static_cast<int>(QDialog::Rejected);
    };
    // The menu is not shown. A test that wants to inspect or trigger entries does so in onMenu,
    // while the menu surely exists; the stored pointers are not owned here.
    m_services->RunPopupMenu = [this](QMenu* menu, const QPoint&) {
      menus.push_back(menu);
      if (onMenu) onMenu(menu);
    };
    // A fixed font and size keep text widths, and so layouts and pictures, from following the
    // desktop's settings.
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    InstallMyConfigFactory(*m_services);
    LogIn(kMyId, kNow, 1, QStringLiteral("db1"));
    me = m_app->Me();
    me->BaseInfo().Nickname = QStringLiteral("Alice");
    me->BaseInfo().AccountType = 1;
    bob = NewMember(kBobId, QStringLiteral("Bob"));
    carol = NewMember(kCarolId, QStringLiteral("Carol"));
    dave = NewMember(kDaveId, QStringLiteral("Dave"));
    TConf* conf = m_app->AllConfs().GetOrCreateFromXml(
        QStringLiteral("<conf id='%1' subject='Review' chairuserid='%2'/>").arg(kConfId).arg(kMyId));
    m_app->Conf().SetConf(conf);
    // Everybody is both a member and present. SendMemberExit later takes a user out of the second
    // list only.
    for (TUser* user : {me, bob, carol, dave}) {
      m_app->Conf().Members().Add(user);
      m_app->Conf().EnteredMembers().Add(user);
    }
    SetSkin(TSkinObject::DefaultSkinName());
  }

  // The tool bar closes while the app it works with still exists, then the share state is put back
  // by hand. The base comes last, since the lines before it need m_app.
  void TearDown() override {
    CloseToolBar();
    m_app->AppShare().SetSharing(false);
    m_app->AppShare().SetDeviceID(QString());
    m_app->AppShare().ProcessID = 0;
    m_app->AppShare().AppName.clear();
    m_app->Conf().Clear();
    ResetStringTables();
    SetSkin(TSkinObject::DefaultSkinName());
    AppCoreTest::TearDown();
  }

  TUser* NewMember(int64_t id, const QString& name) {
    TUser* user = appcoretest::NewRegisteredUser(*m_app, id, name);
    user->BaseInfo().AccountType = 1;
    user->IMUserInfo().SetStatus(usOnline);
    return user;
  }

  // The bar gone without asking, its deletion run.
  static void CloseToolBar() {
    TAppShareToolBarForm::CloseToolBar();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Gives or takes my presenter role as the conference module reports it.
  void SetPresenter(bool presenter) {
    // The record is written before the message is sent, so a listener that reads the record sees
    // the new role. The value 3 stands for presenter and 1 for not, and the report repeats it as
    // its status; its type 1 sets it apart from remote control, type 4.
    me->ConfUserInfo().ControlState = presenter ? 3 : 1;
    TConfPermissionGrantedMsg msg;
    msg.UserID = kMyId;
    msg.PermissionType = 1;
    msg.PermissionStatus = me->ConfUserInfo().ControlState;
    m_app->Bus().Send(msg);
  }

  // The defaults describe a share in this conference; tests change the group type or id to report
  // a share that is none of its business.
  void SendCreated(int64_t hostUserId, const QString& device = kDevice, int groupType = gtConf,
                   int64_t groupId = kConfId) {
    TAppShareGroupCreatedMsg msg;
    msg.GroupType = groupType;
    msg.GroupID = groupId;
    msg.HostUserID = hostUserId;
    msg.DeviceID = device;
    m_app->Bus().Send(msg);
    QCoreApplication::processEvents();
  }

  void SendDestroyed(const QString& device = kDevice) {
    TAppShareGroupDestroyedMsg msg;
    msg.DeviceID = device;
    m_app->Bus().Send(msg);
    QCoreApplication::processEvents();
  }

  void SendApply(int64_t userId, int type = 4) {
    TConfApplyPermissionMsg msg;
    msg.UserID = userId;
    msg.PermissionType = type;
    m_app->Bus().Send(msg);
  }

  // Unlike SetPresenter, this leaves the user record alone, so a changed remote-control state
  // there is the work of the code under test.
  void SendGranted(int64_t userId, int status, int type = 4) {
    TConfPermissionGrantedMsg msg;
    msg.UserID = userId;
    msg.PermissionType = type;
    msg.PermissionStatus = status;
    m_app->Bus().Send(msg);
  }

  void SendMemberExit(int64_t userId) {
    // The member leaves the list before the report, so listeners already find the user gone from
    // those present.
    m_app->Conf().EnteredMembers().Remove(m_app->AllUsers().FindUser(userId));
    TConfMemberExitMsg msg;
    msg.ConfID = kConfId;
    msg.UserID = userId;
    m_app->Bus().Send(msg);
  }

  void SetSkin(const QString& name) {
    SkinObject().InstallSkinHooks();
    SkinObject().SetSkinName(name);
    // Must follow the name, as the directory is asked of the skin just chosen.
    m_app->SetSkinPath(SkinObject().GetSkinDirectory());
    QCoreApplication::processEvents();
  }

  // The requests an action made, named after the exports the area calls.
  QStringList Requests(const std::function<void()>& action) {
    // Only the exports named here are reported. An empty result says nothing about others, and a
    // new export has to be added before RequestsOf can find it.
    return appcoretest::RequestTexts(Recorder(), action,
                                     {"ConfApplyPermission", "ConfReleasePermission", "ConfGrantPermission",
                                      "AppShareDestroy", "AppShareSetLevel", "AppShareSetProcessID",
                                      "AppShareStartView", "WBoardDestroy", "VideoSetRenderType"});
  }
  QStringList RequestsOf(const QString& name, const std::function<void()>& action) {
    QStringList made;
    for (const QString& line : Requests(action))
      if (line.startsWith(name + QLatin1Char('('))) made << line;
    return made;
  }

  // Saves "<name>-<skin>-<language>" for both shipped skins and languages:
  // make() builds the window afresh in the language in force; close() ends it.
  void SaveScreenshots(const QString& name, const std::function<QWidget*()>& make,
                       const std::function<void(QWidget*)>& close) {
    for (const QString& language : {QStringLiteral("en_us"), QStringLiteral("zh_cn")}) {
      palvotest::TShippedLanguageScope scope(language);
      // Drops the tables of the language before, so that the window built next reads its texts
      // anew. Two languages times two skins give four pictures for each name.
      ResetStringTables();
      for (const QString& skin : {TSkinObject::DefaultSkinName(), QStringLiteral("Dark")}) {
        SetSkin(skin);
        QWidget* window = make();
        QCoreApplication::processEvents();
        EXPECT_TRUE(
            palvotest::SaveWindowScreenshot(window, QStringLiteral("%1-%2-%3").arg(name, skin, language)))
            << name.toStdString();
        close(window);
      }
    }
    // Runs after the last language scope has closed, so later texts come from the normal language
    // again.
    ResetStringTables();
    SetSkin(TSkinObject::DefaultSkinName());
  }

  TManualGuiClock m_clock;
  std::shared_ptr<TFormOpeners> m_openers = std::make_shared<TFormOpeners>();
  // The button the next message box gets; a test sets it before the action that asks.
  QMessageBox::StandardButton confirmAnswer = QMessageBox::Yes;
  QStringList boxes;
  std::vector<QMenu*> menus;
  std::function<void(QMenu*)> onMenu;
  TFakeAnnotationCanvas* canvas = nullptr;
  QSize canvasSize;
  // The users are filled in by SetUp after the login and are not owned by the fixture.
  TUser* me = nullptr;
  TUser* bob = nullptr;
  TUser* carol = nullptr;
  TUser* dave = nullptr;
};

}  // namespace quarv::appsharetest
