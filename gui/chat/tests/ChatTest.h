#pragma once

// What the chat area's tests share: the fixture on the application core's
// test folder (Babbro's recorder copy records every request; Sonvex's the
// audio ones), logged in as me with a real user database in a fresh
// folder, timers and the application's tick on a manual clock, message
// boxes, menus, opened addresses and followed links recorded; and helpers
// to describe messages, switch skins and languages and save screenshots.
//
// GUI thread only.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QTest>
#include <QUrl>
#include <functional>
#include <memory>
#include <vector>

#include "AppCoreTest.h"
#include "GuiWindowCheck.h"
#include "QStringPrinter.h"
#include "quarv/ChatData.h"
#include "quarv/ChatFontList.h"
#include "quarv/ChatItemList.h"
#include "quarv/ChatItems.h"
#include "quarv/ChatLinkRunner.h"
#include "quarv/ChatSendEditor.h"
#include "quarv/Graphic.h"
#include "quarv/GuiTimer.h"
#include "quarv/MyConfig.h"
#include "quarv/PalvoConsts.h"
#include "quarv/SkinObject.h"
#include "quarv/User.h"

namespace quarv::chattest {

using appcoretest::AppCoreTest;

inline constexpr int64_t kMyId = 7001;
inline constexpr int64_t kBobId = 7002;
inline constexpr int64_t kCarolId = 7003;
// The server's time at login (UTC Unix seconds).
inline constexpr int64_t kNow = 1700000000;

// Every link a view followed: "<type> <text> <Local|Remote>".
class TRecordingLinkRunner : public IChatLinkRunner {
 public:
  void ExecuteLink(TLinkTypeEnum linkType, const QString& text, QWidget*, TChatOrigin origin) override {
    calls << QStringLiteral("%1 %2 %3")
                 .arg(QuarvEnumInfo(linkType).Name(linkType), text,
                      origin == TChatOrigin::Local ? QStringLiteral("Local") : QStringLiteral("Remote"));
  }
  QStringList calls;
};

// A message's items, one line each: the class, "/" when it starts a line,
// then its values; a text's font as "f<index>".
inline QStringList ItemLines(const TChatData& chatData) {
  QStringList lines;
  for (int i = 0; i < chatData.ItemList()->GetCount(); ++i) {
    const TBaseChatItem* item = chatData.ItemList()->GetItem(i);
    QString line = item->ClassName() + (item->NewLine ? QStringLiteral(" /") : QString());
    if (const auto* link = dynamic_cast<const TLinkTextChatItem*>(item)) {
      line += QStringLiteral(" '%1' f%2 %3 %4")
                  .arg(link->Text)
                  .arg(link->FontIndex)
                  .arg(QuarvEnumInfo(link->LinkType).Name(link->LinkType), link->URL);
    } else if (const auto* text = dynamic_cast<const TTextChatItem*>(item)) {
      line += QStringLiteral(" '%1' f%2").arg(text->Text).arg(text->FontIndex);
    } else if (const auto* picture = dynamic_cast<const TPictureChatItem*>(item)) {
      line += QStringLiteral(" %1 %2x%3").arg(picture->FileExt).arg(picture->Width).arg(picture->Height);
    } else if (const auto* face = dynamic_cast<const TSysFaceChatItem*>(item)) {
      line += QStringLiteral(" %1 %2").arg(face->FileName, face->ShortCut);
    } else if (const auto* audio = dynamic_cast<const TAudioChatItem*>(item)) {
      line += QStringLiteral(" %1%2 %3s").arg(audio->FileID, audio->FileExt).arg(audio->Seconds);
    }
    lines << line;
  }
  return lines;
}

// A picture of one colour.
inline std::unique_ptr<TGraphic> SolidGraphic(const QSize& size, const QColor& color,
                                              TGraphicKind kind = TGraphicKind::Png) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(color);
  auto graphic = std::make_unique<TGraphic>(kind);
  graphic->SetImage(image);
  return graphic;
}

// A picture with a diagonal band, so that screenshots show it is one.
inline QImage BandImage(const QSize& size, const QColor& back, const QColor& band) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(back);
  QPainter g(&image);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(QPen(band, size.height() / 4.0));
  g.drawLine(0, size.height(), size.width(), 0);
  return image;
}

class ChatTest : public AppCoreTest {
 protected:
  static testrec::RecorderLog& Recorder() { return guicore::RecorderOnce("Babbro", guicore::RequestIds()); }
  static void SetUpTestSuite() { Recorder(); }

  void SetUp() override {
    AppCoreTest::SetUp();
    // The application's tick on the test clock: the players' progress is drawn from it.
    m_app.reset();
    m_app = std::make_unique<TPalvoApp>(TPalvoApp::TClock{[this] { return m_clock.NowMs(); }, {}});
    m_app->SetExitFunction([this](int code) { m_exitCodes.push_back(code); });
    m_services->ManualClock = &m_clock;
    m_services->RunDialog = [this](QDialog& dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(&dialog)) boxes << box->text();
      return static_cast<int>(QMessageBox::Ok);
    };
    // Stands in for the menu loop: the menu prepares itself as on showing.
    m_services->RunPopupMenu = [this](QMenu* menu, const QPoint&) {
      Q_EMIT menu->aboutToShow();
      menus.push_back(menu);
    };
    m_services->OpenUrl = [this](const QUrl& url) {
      opened << url.toString();
      return true;
    };
    m_services->Provide<IChatLinkRunner>(m_links);
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    if (WithMyConfig()) InstallMyConfigFactory(*m_services);
    LogIn(kMyId, kNow, 1, QStringLiteral("db1"));
    m_app->Me()->BaseInfo().Nickname = QStringLiteral("Alice");
    SetSkin(TSkinObject::DefaultSkinName());
  }

  void TearDown() override {
    m_windows.clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetSkin(TSkinObject::DefaultSkinName());
    AppCoreTest::TearDown();
  }

  // The logged-in user's settings (CurrentMyConfig) for the tests that read them.
  virtual bool WithMyConfig() const { return false; }

  // A window the fixture frees before the application goes.
  template <class T>
  T* Keep(T* window) {
    m_windows.emplace_back(window);
    return window;
  }

  // An editor shown at the size, its text in DejaVu Sans 10, black.
  TChatSendEditor* NewEditor(int width = 420, int height = 200) {
    auto* editor = Keep(new TChatSendEditor());
    editor->resize(width, height);
    TVclFont font;
    font.Font = QFont(QStringLiteral("DejaVu Sans"), 10);
    font.Color = clBlack;
    editor->SetCurrTextFont(font);
    editor->show();
    QCoreApplication::processEvents();
    return editor;
  }

  TUser* NewUser(int64_t id, const QString& nickname) {
    TUser* user = appcoretest::NewRegisteredUser(*m_app, id, nickname);
    return user;
  }

  void SetSkin(const QString& name) {
    // The skin object outlives the services object of the test that made it.
    SkinObject().InstallSkinHooks();
    SkinObject().SetSkinName(name);
    m_app->SetSkinPath(SkinObject().GetSkinDirectory());
    QCoreApplication::processEvents();
  }

  // The requests an action made, named after the exports the chat area calls.
  QStringList Requests(const std::function<void()>& action) {
    return appcoretest::RequestTexts(Recorder(), action,
                                     {"AudioStartPlay", "AudioStopPlay", "ChatSendTextMessage",
                                      "ChatSendBinaryMessage", "ChatMonitorRecvBinary"});
  }

  // The widget as painted now.
  static QImage Picture(QWidget* widget) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    return widget->grab().toImage();
  }

  // Saves "<name>-<skin>-<language>" for every shipped skin and language:
  // make() builds the window afresh in the language in force.
  void SaveScreenshots(const QString& name, const std::function<QWidget*()>& make) {
    for (const QString& language : {QStringLiteral("en_us"), QStringLiteral("zh_cn")}) {
      palvotest::TShippedLanguageScope scope(language);
      // The shared texts of the lists follow the language in force.
      ResetStringTables();
      for (const QString& skin :
           {TSkinObject::DefaultSkinName(), TSkinObject::LoginSkinName(), QStringLiteral("Dark")}) {
        SetSkin(skin);
        std::unique_ptr<QWidget> window(make());
        window->show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(palvotest::SaveWindowScreenshot(window.get(),
                                                    QStringLiteral("%1-%2-%3").arg(name, skin, language)))
            << name.toStdString();
      }
    }
    ResetStringTables();
    SetSkin(TSkinObject::DefaultSkinName());
  }

  TManualGuiClock m_clock;
  std::shared_ptr<TRecordingLinkRunner> m_links = std::make_shared<TRecordingLinkRunner>();
  QStringList boxes;
  std::vector<QMenu*> menus;
  QStringList opened;
  std::vector<std::unique_ptr<QWidget>> m_windows;
};

}  // namespace quarv::chattest
