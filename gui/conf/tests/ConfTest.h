#pragma once

// What the conference area's tests share: the fixture on the area's GUI-core
// test folder (Babbro's recorder copy records every request, events are
// injected through the recorder), logged in as Alice with her settings,
// timers on a manual clock, message boxes answered and recorded, menus
// recorded, the area's window openers registered; and helpers to open the
// conference window, switch skins and languages and save screenshots.
//
// GUI thread only.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <functional>
#include <memory>
#include <vector>

#include "AppCoreTest.h"
#include "GuiWindowCheck.h"
#include "QStringPrinter.h"
#include "quarv/AllDataList.h"
#include "quarv/Conf.h"
#include "quarv/ConfMainFrm.h"
#include "quarv/ConfObject.h"
#include "quarv/ConfWindows.h"
#include "quarv/FormOpeners.h"
#include "quarv/GuiTimer.h"
#include "quarv/MyConfig.h"
#include "quarv/PalvoConsts.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/SkinObject.h"
#include "quarv/User.h"

namespace quarv::conftest {

using appcoretest::AppCoreTest;

inline constexpr int64_t kMyId = 8101;
inline constexpr int64_t kBobId = 8102;
inline constexpr int64_t kCarolId = 8103;
inline constexpr int64_t kConfId = 880001;
inline constexpr int64_t kNow = 1700000000;
inline const QString kSubject = QStringLiteral("Quarterly review");

// The layout record as the server packs it.
inline int LayoutValue(TConfMainLayoutEnum main, TConfDataOpLayoutEnum data = cdleWBoard,
                       bool doubleScreen = false, bool userList = true, bool chat = true,
                       bool videoList = true) {
  TConfLayout layout;
  layout.MainLayout = main;
  layout.DataOpLayout = data;
  layout.DoubleScreenMode = doubleScreen;
  layout.ShowUserList = userList;
  layout.ShowChat = chat;
  layout.ShowVideoList = videoList;
  return layout.GetLayoutValue();
}

// The program's stop, recorded.
class TRecordingProgramStop : public IConfProgramStop {
 public:
  void Stop() override { ++stops; }
  int stops = 0;
};

class ConfTest : public AppCoreTest {
 protected:
  static testrec::RecorderLog& Recorder() { return guicore::RecorderOnce("Babbro", guicore::RequestIds()); }
  static void SetUpTestSuite() { Recorder(); }

  void SetUp() override {
    AppCoreTest::SetUp();
    // The application's tick on the test clock.
    m_app.reset();
    m_app = std::make_unique<TPalvoApp>(TPalvoApp::TClock{[this] { return m_clock.NowMs(); }, {}});
    m_app->SetExitFunction([this](int code) { m_exitCodes.push_back(code); });
    m_services->ManualClock = &m_clock;
    m_services->Provide<TFormOpeners>(m_openers);
    m_services->Provide<IConfProgramStop>(m_stop);
    RegisterConfWindows(*m_services);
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
    InstallMyConfigFactory(*m_services);
    LogIn(kMyId, kNow, 1, QStringLiteral("db1"));
    TUser* me = m_app->Me();
    me->BaseInfo().Nickname = QStringLiteral("Alice");
    me->BaseInfo().AccountType = 1;
    me->PermissionInfo().CanConf = true;
    bob = appcoretest::NewRegisteredUser(*m_app, kBobId, QStringLiteral("Bob"));
    bob->BaseInfo().AccountType = 1;
    carol = appcoretest::NewRegisteredUser(*m_app, kCarolId, QStringLiteral("Carol"));
    carol->BaseInfo().AccountType = 1;
    SetSkin(TSkinObject::DefaultSkinName());
  }

  void TearDown() override {
    CloseAll();
    ResetStringTables();
    SetSkin(TSkinObject::DefaultSkinName());
    AppCoreTest::TearDown();
  }

  // Every window of the area gone, as at the end of a test.
  void CloseAll() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      const QString name = QString::fromLatin1(widget->metaObject()->className());
      if (name.startsWith(QStringLiteral("quarv::TConf")) ||
          name.startsWith(QStringLiteral("quarv::TVolume")) ||
          name == QStringLiteral("quarv::TSimpleTextReminderForm"))
        widget->deleteLater();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // The conference document of the enter result.
  static QString ConfXml(int layout, int64_t chair = kBobId, int syncMode = 0) {
    return QStringLiteral(
               "<conf id='%1' subject='%2' chairuserid='%3' createuserid='%3' layout='%4' "
               "syncdesktop='%5'/>")
        .arg(kConfId)
        .arg(kSubject)
        .arg(chair)
        .arg(layout)
        .arg(syncMode);
  }

  // The window as the IM main window opens it on a successful enter result.
  TConfMainForm* OpenWindow(int layout = LayoutValue(cmleStandard), int64_t chair = kBobId,
                            int syncMode = 0) {
    QWidget* form = m_openers->CreateConfMainForm(QGuiApplication::primaryScreen(), kConfId,
                                                  ConfXml(layout, chair, syncMode), kNow);
    form->show();
    QCoreApplication::processEvents();
    return qobject_cast<TConfMainForm*>(form);
  }

  // The window's own deferred work (the no-disturb question) answered: the
  // question closes unticked.
  void CloseQuestions() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->inherits("quarv::TConfConfirmNoDisturbForm")) widget->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  TConf* Conf() const { return m_app->Conf().CurrentConf(); }

  void SetLayout(int value) {
    Conf()->Layout().SetLayoutValue(value);
    m_app->Conf().LayoutChanged(false);
    QCoreApplication::processEvents();
  }

  void SetSkin(const QString& name) {
    SkinObject().SetSkinName(name);
    m_app->SetSkinPath(SkinObject().GetSkinDirectory());
    QCoreApplication::processEvents();
  }

  // The requests an action made, named after the exports the area calls.
  QStringList Requests(const std::function<void()>& action) {
    return appcoretest::RequestTexts(
        Recorder(), action,
        {"ConfEnter", "ConfExit", "ConfModifyProperty", "WBoardCancelPrint", "AudioMuteMic",
         "AudioMuteSpeaker", "AudioSetMicMaxVolume", "AudioSetSpeakerMaxVolume"});
  }
  // Only the requests of one export.
  QStringList RequestsOf(const QString& name, const std::function<void()>& action) {
    QStringList made;
    for (const QString& line : Requests(action))
      if (line.startsWith(name + QLatin1Char('('))) made << line;
    return made;
  }

  // Saves "<name>-<skin>-<language>" for every shipped skin and language:
  // make() builds the window afresh in the language in force; close() ends it.
  void SaveScreenshots(const QString& name, const std::function<QWidget*()>& make,
                       const std::function<void(QWidget*)>& close) {
    for (const QString& language : {QStringLiteral("en_us"), QStringLiteral("zh_cn")}) {
      palvotest::TShippedLanguageScope scope(language);
      for (const QString& skin :
           {TSkinObject::DefaultSkinName(), TSkinObject::LoginSkinName(), QStringLiteral("Dark")}) {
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

  TManualGuiClock m_clock;
  std::shared_ptr<TRecordingProgramStop> m_stop = std::make_shared<TRecordingProgramStop>();
  std::shared_ptr<TFormOpeners> m_openers = std::make_shared<TFormOpeners>();
  QMessageBox::StandardButton confirmAnswer = QMessageBox::Yes;
  QStringList boxes;
  std::vector<QMenu*> menus;
  TUser* bob = nullptr;
  TUser* carol = nullptr;
};

}  // namespace quarv::conftest
