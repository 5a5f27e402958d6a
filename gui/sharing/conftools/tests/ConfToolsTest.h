#pragma once

// What the conference tools' tests share: the fixture on the library's
// GUI-core test folder (Ballox's recorder copy records every request,
// events are injected through the recorder), logged in as Alice in a
// conference with Bob and Carol, message boxes answered and recorded, menus
// recorded, the library's frames registered; and helpers to name the
// requests an action made, switch skins and save screenshots in every
// shipped skin and language.
//
// GUI thread only.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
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
#include "quarv/ConfToolWindows.h"
#include "quarv/PalvoConsts.h"
#include "quarv/SkinObject.h"
#include "quarv/User.h"

namespace quarv::conftoolstest {

using appcoretest::AppCoreTest;

inline constexpr int64_t kMyId = 8201;
inline constexpr int64_t kBobId = 8202;
inline constexpr int64_t kCarolId = 8203;
inline constexpr int64_t kConfId = 880101;
inline constexpr int64_t kNow = 1700000000;
// A vote's questions as the presenter types them: a single-choice and a
// multiple-choice question.
inline const QString kMemoText = QStringLiteral("Q1\nyes\nno\n\nQ2 [&]\nred\ngreen\nblue");

// A golden file of the votes' tests.
inline QString VoteGolden(const QString& name) {
  QFile file(qEnvironmentVariable("PALVO_VOTE_GOLDEN") + QLatin1Char('/') + name);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
  return QString::fromUtf8(file.readAll());
}

class ConfToolsTest : public AppCoreTest {
 protected:
  static testrec::RecorderLog& Recorder() { return guicore::RecorderOnce("Ballox", guicore::RequestIds()); }
  static void SetUpTestSuite() { Recorder(); }

  void SetUp() override {
    AppCoreTest::SetUp();
    RegisterConfToolWindows(*m_services);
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
    m_services->RunPopupMenu = [this](QMenu* menu, const QPoint&) { menus.push_back(menu); };
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    BeforeLogIn();
    LogIn(kMyId, kNow, 1, QStringLiteral("db1"));
    me = m_app->Me();
    me->BaseInfo().Nickname = QStringLiteral("Alice");
    me->BaseInfo().AccountType = 1;
    bob = appcoretest::NewRegisteredUser(*m_app, kBobId, QStringLiteral("Bob"));
    bob->BaseInfo().AccountType = 1;
    carol = appcoretest::NewRegisteredUser(*m_app, kCarolId, QStringLiteral("Carol"));
    carol->BaseInfo().AccountType = 1;
    TConf* conf = m_app->AllConfs().GetOrCreateFromXml(
        QStringLiteral("<conf id='%1' subject='Review' chairuserid='%2'/>").arg(kConfId).arg(kMyId));
    m_app->Conf().SetConf(conf);
    for (TUser* user : {me, bob, carol}) m_app->Conf().Members().Add(user);
    m_app->Conf().EnteredMembers().Add(me);
    SetSkin(TSkinObject::DefaultSkinName());
  }

  void TearDown() override {
    m_app->Conf().Clear();
    ResetStringTables();
    SetSkin(TSkinObject::DefaultSkinName());
    AppCoreTest::TearDown();
  }

  // What a feature's fixture sets up before the login (the settings' factory).
  virtual void BeforeLogIn() {}

  TConfObject& ConfState() { return m_app->Conf(); }

  // Gives or takes my presenter role as the conference module reports it.
  void SetPresenter(bool presenter) {
    me->ConfUserInfo().ControlState = presenter ? 3 : 1;
    TConfPermissionGrantedMsg msg;
    msg.UserID = kMyId;
    msg.PermissionType = 1;
    msg.PermissionStatus = me->ConfUserInfo().ControlState;
    m_app->Bus().Send(msg);
  }

  void SetSkin(const QString& name) {
    SkinObject().SetSkinName(name);
    m_app->SetSkinPath(SkinObject().GetSkinDirectory());
    QCoreApplication::processEvents();
  }

  // The requests an action made, the vote family named.
  QStringList Requests(const std::function<void()>& action) {
    return appcoretest::RequestTexts(Recorder(), action,
                                     {"VoteCreate", "VoteDestroy", "VoteChangeContent", "VoteChangeStatus",
                                      "VoteChangeTotalUserCount", "VoteSendAnswer"});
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

  QMessageBox::StandardButton confirmAnswer = QMessageBox::Yes;
  QStringList boxes;
  std::vector<QMenu*> menus;
  TUser* me = nullptr;
  TUser* bob = nullptr;
  TUser* carol = nullptr;
};

}  // namespace quarv::conftoolstest
