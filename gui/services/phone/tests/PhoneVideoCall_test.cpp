// The SIP video call window offscreen: its view from the media view
// factory, one window that keeps its first URI, a new one after closing,
// the main window's hidden test aid, the language entries, both skins and
// the screenshots.

#include "PhoneTest.h"
#include "quarv/IMMainFrm.h"
#include "quarv/IMWindows.h"
#include "quarv/InputQueryFrm.h"
#include "quarv/MediaViewFactory.h"
#include "quarv/MyConfig.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PhoneVideoCallFrm.h"
#include "quarv/VideoViewIntf.h"

namespace quarv::servicestest {
namespace {

class PhoneVideoCallTest : public PhoneTest {
 protected:
  // Windows a test leaves open are deleted before the base fixture takes its services down; the
  // tests rely on this and don't close their last window.
  void TearDown() override {
    while (auto* form = TQuarvVclfn::FindForm<TPhoneVideoCallForm>()) delete form;
    PhoneTest::TearDown();
  }
};

TEST_F(PhoneVideoCallTest, OneWindowKeepsItsFirstURIAndANewOneTakesTheNext) {
  // The view comes from the factory: my own camera's kind, in no group.
  auto factory = std::make_shared<TMediaViewFactory>();
  QStringList made;
  // The hook notes the arguments of the first view only, then clears itself and has the factory
  // make the view. A first window asking for type 1, group 0 and group type 0 gives "1 0 0", and
  // the second window adds nothing to the list.
  factory->CreateVideoView = [&](QWidget* parent, int videoType, int64_t groupId,
                                 TGroupType groupType) -> TVideoViewIntf* {
    made << QStringLiteral("%1 %2 %3").arg(videoType).arg(groupId).arg(static_cast<int>(groupType));
    factory->CreateVideoView = nullptr;
    TVideoViewIntf* view = TMediaViewFactory::NewVideoView(parent, videoType, groupId, groupType);
    return view;
  };
  m_services->Provide<TMediaViewFactory>(factory);
  // Calling an empty std::function would throw, so the opener is checked before its first use.
  ASSERT_TRUE(static_cast<bool>(m_openers->ShowVideoCall));
  // The whole life of both windows runs inside the recorded action: opening, reuse, closing and
  // reopening. The empty list at the end covers the request names that Requests filters for.
  const QStringList before = Requests([&] {
    // A QPointer turns null when its widget is deleted, which is how the test sees that closing
    // really frees the window.
    QPointer<QWidget> first = m_openers->ShowVideoCall(QStringLiteral("sip:100@example.org"));
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(made, QStringList{QStringLiteral("1 0 0")});
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowTitle(), QStringLiteral("视频电话：sip:100@example.org"));
    auto* form = qobject_cast<TPhoneVideoCallForm*>(first.data());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->VideoView->parentWidget(), form);
    EXPECT_EQ(form->VideoView->geometry(), form->rect()) << "the view fills the window";
    // While a window is open, another URI brings back the same window, and its caption still names
    // the first URI.
    EXPECT_EQ(m_openers->ShowVideoCall(QStringLiteral("sip:200@example.org")), first.data());
    EXPECT_EQ(first->windowTitle(), QStringLiteral("视频电话：sip:100@example.org"));
    // Closing frees it; the next opening is a new window with the new URI.
    QTest::keyClick(first, Qt::Key_Escape);
    // The window is not gone until the posted work has run; only then is the pointer checked.
    palvotest::SettlePosted();
    EXPECT_TRUE(first.isNull());
    QWidget* second = m_openers->ShowVideoCall(QStringLiteral("sip:200@example.org"));
    EXPECT_EQ(second->windowTitle(), QStringLiteral("视频电话：sip:200@example.org"));
  });
  EXPECT_EQ(before, QStringList()) << "the window sends nothing";
}

TEST_F(PhoneVideoCallTest, TheMainWindowsHiddenTestAidAsksForTheURI) {
  InstallMyConfigFactory(*m_services);
  RegisterIMWindows(*m_services);
  RegisterServiceWindows(*m_services);
  QPointer<TIMMainForm> main = TIMMainForm::ShowIMMainForm(usOnline, false);
  QCoreApplication::processEvents();
  ASSERT_FALSE(main.isNull());
  EXPECT_FALSE(main->mmPhoneSipCreateVideoCall->isVisible());
  // The order matters: the blank entry must leave no window, and the window opened by the second
  // case stays until TearDown. Swapped, the blank case would find that window and fail.
  const struct Case {
    QString typed;
    QStringList boxes;
    QString caption;  // empty: no window
  } cases[] = {
      {QStringLiteral("   "), {QStringLiteral("URI 不能为空。")}, QString()},
      {QStringLiteral("sip:300@example.org"), {}, QStringLiteral("视频电话：sip:300@example.org")},
  };
  for (const Case& c : cases) {
    boxes.clear();
    // The step is queued before the trigger because the trigger does not return while the input
    // box is open; the box's own event loop runs it. Capturing the case by reference works since
    // the step ends before the loop moves on.
    InModalLoop([&] {
      auto* box = TQuarvVclfn::FindForm<TInputQueryForm>();
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->windowTitle(), QStringLiteral("SIP Test Create Video Call"));
      EXPECT_EQ(box->lblPrompt->text(), QStringLiteral("Input URI: "));
      EXPECT_EQ(box->edtValue->maxLength(), 255);
      box->edtValue->setText(c.typed);
      box->btnOk->click();
      // The three spaces are refused with a message and OK leaves the box open with mrNone.
      // Without the Cancel click the trigger would never return.
      if (box->ModalResult() == mrNone) box->btnCancel->click();
    });
    main->mmPhoneSipCreateVideoCall->trigger();
    EXPECT_EQ(boxes, c.boxes);
    auto* form = TQuarvVclfn::FindForm<TPhoneVideoCallForm>();
    // No window and an empty expected caption compare equal, so one check serves both cases.
    EXPECT_EQ(form != nullptr ? form->windowTitle() : QString(), c.caption);
  }
  delete main.data();
}

TEST_F(PhoneVideoCallTest, TheWindowIsTranslatedAndSkinned) {
  // One window goes through every look, so the test covers changing language and skin on an open
  // window, not just creating it in each.
  auto* form = TPhoneVideoCallForm::ShowVideoCall(QStringLiteral("sip:100@example.org"));
  for (const TLook& look : AllLooks()) {
    SCOPED_TRACE(look.Suffix().toStdString());
    palvotest::TShippedLanguageScope language(look.language);
    // The string tables are reset after the language changes and before Translate, so that the
    // texts are taken from the new language.
    ResetStringTables();
    SetSkin(look.skin);
    form->Translate();
    QCoreApplication::processEvents();
    EXPECT_TRUE(palvotest::SaveWindowScreenshot(form, QStringLiteral("video-call-") + look.Suffix()));
    // Only the English look is checked for wording: the caption must keep its URI after the prefix
    // is translated, and no Chinese text may remain in the window.
    if (look.language == QStringLiteral("en_us")) {
      EXPECT_EQ(form->windowTitle(), QStringLiteral("Video call: sip:100@example.org"));
      EXPECT_EQ(palvotest::HanTexts(form), QStringList());
    }
  }
  // The last language scope has ended with the loop; the tables, skin and captions are put back to
  // match before the keys are checked, and so that later tests don't start with the last look.
  ResetStringTables();
  SetSkin(TSkinObject::DefaultSkinName());
  form->Translate();
  EXPECT_EQ(palvotest::MissingLanguageKeys(form), QStringList());
}

}  // namespace
}  // namespace quarv::servicestest
