#pragma once

// What the data area's tests share: the fixture on the library's GUI-core
// test folder (Skribo's recorder copy records every request, events are
// injected through the recorder), logged in as Alice in a conference that
// Bob chairs, with the real settings object, message boxes and dialogs
// answered and recorded, menus recorded, the library registered; and
// helpers to give and take my rights as the conference module reports
// them, name the requests an action made, and save screenshots in every
// shipped skin and language.
//
// GUI thread only.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <functional>
#include <memory>
#include <vector>

#include "AppCoreTest.h"
#include "GuiWindowCheck.h"
#include "QStringPrinter.h"
#include "quarv/AllDataList.h"
#include "quarv/Conf.h"
#include "quarv/ConfMsgs.h"
#include "quarv/ConfObject.h"
#include "quarv/DataAreaWindows.h"
#include "quarv/FormOpeners.h"
#include "quarv/GuiTimer.h"
#include "quarv/MyConfig.h"
#include "quarv/PalvoConsts.h"
#include "quarv/SkinObject.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"
#include "quarv/UserInfo.h"

namespace quarv::dataareatest {

using appcoretest::AppCoreTest;

inline constexpr int64_t kMyId = 8301;
inline constexpr int64_t kBobId = 8302;
inline constexpr int64_t kConfId = 880201;
inline constexpr int64_t kNow = 1700000000;

class DataAreaTest : public AppCoreTest {
 protected:
  static testrec::RecorderLog& Recorder() { return guicore::RecorderOnce("Skribo", guicore::RequestIds()); }
  static void SetUpTestSuite() { Recorder(); }

  void SetUp() override {
    AppCoreTest::SetUp();
    InstallMyConfigFactory(*m_services);
    m_services->Provide<TFormOpeners>(m_openers);
    RegisterDataAreaWindows(*m_services);
    m_services->RunDialog = [this](QDialog& dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
        boxes << box->text();
        return static_cast<int>(QMessageBox::Ok);
      }
      dialogs << QString::fromLatin1(dialog.metaObject()->className());
      return answer ? answer(dialog) : static_cast<int>(QDialog::Rejected);
    };
    m_services->RunPopupMenu = [this](QMenu* menu, const QPoint&) { menus.push_back(menu); };
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    LogIn(kMyId, kNow, 1, QStringLiteral("db1"));
    me = m_app->Me();
    me->BaseInfo().Nickname = QStringLiteral("Alice");
    me->BaseInfo().AccountType = 1;
    bob = appcoretest::NewRegisteredUser(*m_app, kBobId, QStringLiteral("Bob"));
    bob->BaseInfo().AccountType = 1;
    conf = m_app->AllConfs().GetOrCreateFromXml(
        QStringLiteral("<conf id='%1' subject='Review' chairuserid='%2'/>").arg(kConfId).arg(kBobId));
    m_app->Conf().SetConf(conf);
    for (TUser* user : {me, bob}) m_app->Conf().Members().Add(user);
    m_app->Conf().EnteredMembers().Add(me);
    m_app->Conf().UIProps().SetFollowHost(true);
    SetSkin(TSkinObject::DefaultSkinName());
  }

  void TearDown() override {
    m_app->Conf().Closing = true;
    m_app->Conf().Clear();
    ResetStringTables();
    SetSkin(TSkinObject::DefaultSkinName());
    AppCoreTest::TearDown();
  }

  TConfObject& ConfState() { return m_app->Conf(); }

  // My presenter (1) or annotate (2) permission as the conference module
  // reports it: state 1 none, 2 applying, 3 granted.
  void SetPermission(int type, int state) {
    if (type == 1) me->ConfUserInfo().ControlState = state;
    if (type == 2) me->ConfUserInfo().OperateState = state;
    TConfPermissionGrantedMsg msg;
    msg.UserID = kMyId;
    msg.PermissionType = type;
    msg.PermissionStatus = state;
    m_app->Bus().Send(msg);
  }
  void SetPresenter(bool presenter) { SetPermission(1, presenter ? 3 : 1); }

  void SetCanOperate(bool value) {
    conf->CanOperate = value;
    TUIConfBaseInfoCanOperateReportMsg msg;
    msg.ConfID = kConfId;
    msg.CanOperate = value;
    m_app->Bus().Send(msg);
  }

  void SetSkin(const QString& name) {
    SkinObject().SetSkinName(name);
    m_app->SetSkinPath(SkinObject().GetSkinDirectory());
    QCoreApplication::processEvents();
  }

  // The requests an action made, the whiteboard and permission ones named.
  QStringList Requests(const std::function<void()>& action) {
    return appcoretest::RequestTexts(
        Recorder(), action,
        {"WBoardCreateBlank", "WBoardCreateDocShare", "WBoardCreateFromServerDoc", "WBoardDestroy",
         "WBoardEnumServerDocs", "WBoardDeleteServerDoc", "WBoardActivePage", "WBoardAddData",
         "WBoardAppendData", "WBoardChangeData", "WBoardDeleteData", "WBoardCancelPrint",
         "WBoardDownloadPageBackground", "WBoardChangePlace", "ConfApplyPermission",
         "ConfReleasePermission"});
  }

  // Saves "<name>-<skin>-<language>" for both shipped skins and languages:
  // make() builds the window afresh in the language in force; close() ends it.
  void SaveScreenshots(const QString& name, const std::function<QWidget*()>& make,
                       const std::function<void(QWidget*)>& close) {
    for (const QString& language : {QStringLiteral("en_us"), QStringLiteral("zh_cn")}) {
      palvotest::TShippedLanguageScope scope(language);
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
    SetSkin(TSkinObject::DefaultSkinName());
  }

  std::shared_ptr<TFormOpeners> m_openers = std::make_shared<TFormOpeners>();
  std::function<int(QDialog&)> answer;
  // The class names of the dialogs run, in order.
  QStringList dialogs;
  QStringList boxes;
  std::vector<QMenu*> menus;
  TUser* me = nullptr;
  TUser* bob = nullptr;
  TConf* conf = nullptr;
};

}  // namespace quarv::dataareatest
