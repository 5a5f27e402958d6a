// The find window offscreen against the real application object and facade
// of the GUI-core test folder: the requests its pages send (recorded by
// Babbro's recorder copy), the answers they take (sent on the GUI bus), the
// grid's cells, pictures and actions, one window at a time, keyboard,
// translation, skin and screenshots.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "../src/LinkLabel.h"
#include "AppCoreTest.h"
#include "GuiWindowCheck.h"
#include "hubrix/MessageIds.h"
#include "quarv/AllDataList.h"
#include "quarv/BaseSearchGrid.h"
#include "quarv/Crowd.h"
#include "quarv/FormOpeners.h"
#include "quarv/GroupMsgs.h"
#include "quarv/IMSearchFrm.h"
#include "quarv/IMWindows.h"
#include "quarv/ImMsgs.h"
#include "quarv/PalvoConsts.h"
#include "quarv/SearchCrowdFram.h"
#include "quarv/SearchDrawOptions.h"
#include "quarv/SearchUserFram.h"
#include "quarv/SkinObject.h"
#include "quarv/User.h"

namespace quarv::appcoretest {
namespace findwindowtest {

constexpr int64_t kMyId = 5001;
constexpr int64_t kFirstUserId = 6001;
constexpr int64_t kFirstCrowdId = 9001;

class FindWindowTest : public AppCoreTest {
 protected:
  static testrec::RecorderLog& Recorder() { return guicore::RecorderOnce("Babbro", guicore::RequestIds()); }
  static void SetUpTestSuite() { Recorder(); }

  void SetUp() override {
    AppCoreTest::SetUp();
    m_services->RunDialog = [this](QDialog& dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(&dialog)) boxes << box->text();
      return static_cast<int>(QMessageBox::Ok);
    };
    m_services->Provide<TFormOpeners>(m_openers);
    RegisterServerSearchWindows(*m_services);
    m_openers->ShowAddFriend = [this](TUser* user) {
      opened << QStringLiteral("add %1").arg(user->GetUserID());
    };
    m_openers->ShowUserInfo = [this](TUser* user) {
      opened << QStringLiteral("user %1").arg(user->GetUserID());
    };
    m_openers->ShowApplyJoin = [this](TCrowd* crowd) {
      opened << QStringLiteral("join %1").arg(crowd->GetCrowdID());
    };
    m_openers->ShowCrowdInfo = [this](TCrowd* crowd, TCrowdInfoPage) {
      opened << QStringLiteral("crowd %1").arg(crowd->GetCrowdID());
    };
    LogIn(kMyId, 1700000000, usOnline, QStringLiteral("db1"));
    Me()->BaseInfo().Nickname = QStringLiteral("Alice");
  }

  void TearDown() override {
    delete TIMSearchForm::FindSearchForm();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AppCoreTest::TearDown();
  }

  TUser* Me() { return m_app->Me(); }

  // "<request>:<item>|<item>..." of each search request made during the action.
  static std::vector<std::string> Searches(const std::function<void()>& action) {
    std::vector<std::string> out;
    for (const testrec::Line& line : RequestsDuring(Recorder(), action)) {
      std::string text;
      for (const char* name : {"ImSearchUsers", "GroupSearch"}) {
        if (hubrix::catalogue::IdOf(name) == line.id) text = name;
      }
      if (text.empty()) continue;
      for (std::size_t i = 0; i < line.items.size(); ++i) text += (i == 0 ? ":" : "|") + line.Str(i);
      out.push_back(text);
    }
    return out;
  }

  // The window at a page with its first random search sent.
  TIMSearchForm* Open(int page) {
    TIMSearchForm* form = nullptr;
    const auto sent = Searches([&] { form = TIMSearchForm::ShowSearch(nullptr, page); });
    EXPECT_FALSE(sent.empty());
    QCoreApplication::processEvents();
    return form;
  }

  // Users 6001, 6002 ... (and me where asked) as the answer of the user search.
  void AnswerUsers(int count, bool withMe = false) {
    QByteArray xml = "<userlist>";
    if (withMe)
      xml += "<user id=\"" + QByteArray::number(kMyId) + "\" nickname=\"Alice\" account=\"alice\"/>";
    for (int i = 0; i < count - (withMe ? 1 : 0); ++i) {
      const QByteArray n = QByteArray::number(i + 1);
      xml += "<user id=\"" + QByteArray::number(kFirstUserId + i) + "\" nickname=\"User " + n +
             "\" account=\"user" + n + "\"/>";
    }
    xml += "</userlist>";
    TImSearchUsersResultMsg answer;
    answer.SetData(xml.constData(), xml.size());
    m_app->Bus().Send(answer);
  }

  // Crowds 9001, 9002 ... as the answer of the crowd search.
  void AnswerCrowds(int count, int groupType = 3) {
    QByteArray xml = "<crowdlist>";
    for (int i = 0; i < count; ++i) {
      const QByteArray n = QByteArray::number(i + 1);
      xml += "<crowd id=\"" + QByteArray::number(kFirstCrowdId + i) + "\" name=\"Crowd " + n +
             "\" creatoruserid=\"" + QByteArray::number(kFirstUserId) + "\" summary=\"About " + n + "\"/>";
    }
    xml += "</crowdlist>";
    TGroupSearchGroupReportMsg answer;
    answer.GroupType = groupType;
    answer.SetData(xml.constData(), xml.size());
    m_app->Bus().Send(answer);
  }

  static TBaseSearchGrid* Grid(TBaseSearchFrame* frame) { return frame->Grid(); }

  // Enabled state of search, previous and next.
  static std::vector<bool> Buttons(TBaseSearchFrame* frame) {
    return {frame->btnSearch->isEnabled(), frame->btnPrev->isEnabled(), frame->btnNext->isEnabled()};
  }

  std::shared_ptr<TFormOpeners> m_openers = std::make_shared<TFormOpeners>();
  QStringList boxes;
  QStringList opened;
};

// ---- requests, pages and buttons ----

TEST_F(FindWindowTest, KeywordGoesOutAsTypedNineAPageAndPagesTurn) {
  TIMSearchForm* form = nullptr;
  EXPECT_EQ(Searches([&] { form = TIMSearchForm::ShowSearch(nullptr, 1); }),
            std::vector<std::string>{"ImSearchUsers:|0|9"});
  TSearchUserFrame* page = form->UserFrame();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(form->CrowdFrame(), nullptr);
  EXPECT_EQ(Buttons(page), (std::vector<bool>{false, false, false}));
  // A random search shows no page label nor page buttons.
  AnswerUsers(9);
  EXPECT_FALSE(page->Busy());
  EXPECT_EQ(Grid(page)->Objects().size(), 9);
  EXPECT_FALSE(page->lblPageNo->isVisible());
  EXPECT_FALSE(page->btnNext->isVisible());
  EXPECT_EQ(page->lblPageNo->text(), QString());

  // Enter in the keyword box: the spaces go out as they are, page 1 asked.
  page->edtKeyword->setFocus();
  page->edtKeyword->setText(QStringLiteral("  "));
  EXPECT_EQ(Searches([&] { QTest::keyClick(page->edtKeyword, Qt::Key_Return); }),
            std::vector<std::string>{"ImSearchUsers:  |0|9"});
  EXPECT_EQ(page->lblPageNo->text(), QStringLiteral("当前第 1 页"));
  EXPECT_EQ(Buttons(page), (std::vector<bool>{false, false, false}));
  // Busy: neither Enter nor a random search sends anything.
  EXPECT_EQ(Searches([&] {
              QTest::keyClick(page->edtKeyword, Qt::Key_Return);
              page->RandomSearch();
            }),
            std::vector<std::string>{});

  AnswerUsers(9);
  EXPECT_TRUE(page->lblPageNo->isVisible());
  EXPECT_TRUE(page->btnNext->isVisible());
  EXPECT_EQ(Buttons(page), (std::vector<bool>{true, false, true}));
  // Page Down turns to the second page, whose answer is empty.
  EXPECT_EQ(Searches([&] { QTest::keyClick(page->edtKeyword, Qt::Key_PageDown); }),
            std::vector<std::string>{"ImSearchUsers:  |9|9"});
  EXPECT_EQ(page->lblPageNo->text(), QStringLiteral("当前第 2 页"));
  AnswerUsers(0);
  EXPECT_TRUE(Grid(page)->Objects().isEmpty());
  EXPECT_TRUE(Grid(page)->DrawOptions().ShowNoResult);
  // The no-result line is painted across the grid's middle.
  const QImage painted = Grid(page)->grab().toImage();
  int inked = 0;
  for (int x = 0; x < painted.width(); ++x)
    inked += painted.pixelColor(x, painted.height() / 2).lightness() < 128;
  EXPECT_GT(inked, 0);
  EXPECT_EQ(Buttons(page), (std::vector<bool>{true, true, false}));
  // Page Down does nothing now; Page Up goes back.
  EXPECT_EQ(Searches([&] { QTest::keyClick(page->edtKeyword, Qt::Key_PageDown); }),
            std::vector<std::string>{});
  EXPECT_EQ(Searches([&] { QTest::keyClick(page->edtKeyword, Qt::Key_PageUp); }),
            std::vector<std::string>{"ImSearchUsers:  |0|9"});
  EXPECT_EQ(page->lblPageNo->text(), QStringLiteral("当前第 1 页"));

  // "Just look around" after the answer: no keyword, from 0, no page label.
  AnswerUsers(2);
  EXPECT_EQ(Searches([&] { page->lblRandFind->Clicked(); }), std::vector<std::string>{"ImSearchUsers:|0|9"});
  EXPECT_FALSE(page->KeywordMode());
  EXPECT_FALSE(page->lblPageNo->isVisible());
  EXPECT_TRUE(Grid(page)->Objects().isEmpty());
  EXPECT_FALSE(Grid(page)->DrawOptions().ShowNoResult);
}

TEST_F(FindWindowTest, EmptyKeywordAndOfflineSendNothing) {
  TIMSearchForm* form = Open(1);
  TSearchUserFrame* page = form->UserFrame();
  AnswerUsers(1);
  // An empty keyword asks for one and gives the box the focus.
  page->btnSearch->setFocus();
  page->edtKeyword->clear();
  EXPECT_EQ(Searches([&] { page->btnSearch->click(); }), std::vector<std::string>{});
  EXPECT_EQ(boxes, QStringList{QStringLiteral("请输入对方帐号或昵称。")});
  EXPECT_EQ(form->focusWidget(), page->edtKeyword);
  EXPECT_FALSE(page->Busy());

  form->SelectPage(2);
  AnswerCrowds(1);
  TSearchCrowdFrame* crowds = form->CrowdFrame();
  boxes.clear();
  EXPECT_EQ(Searches([&] { crowds->btnSearch->click(); }), std::vector<std::string>{});
  EXPECT_EQ(boxes, QStringList{QStringLiteral("请输入群名称。")});

  // Offline: the keyword search says so, the random search is silent.
  TImServerDisconnectedMsg disconnected;
  m_app->Bus().Send(disconnected);
  boxes.clear();
  crowds->edtKeyword->setText(QStringLiteral("tea"));
  EXPECT_EQ(Searches([&] {
              crowds->btnSearch->click();
              crowds->RandomSearch();
            }),
            std::vector<std::string>{});
  EXPECT_EQ(boxes, QStringList{AppStr().CannotSendCmdWhenOffline});
  EXPECT_FALSE(crowds->Busy());
}

TEST_F(FindWindowTest, GridColumnsFollowTheResultCount) {
  const struct {
    int results;
    int columns;
  } cases[] = {{0, 1}, {3, 1}, {4, 2}, {6, 2}, {7, 3}, {9, 3}, {12, 3}};
  TSearchUserFrame* page = Open(1)->UserFrame();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.results);
    AnswerUsers(c.results);
    EXPECT_EQ(Grid(page)->RowCount(), 3);
    EXPECT_EQ(Grid(page)->ColCount(), c.columns);
    EXPECT_EQ(Grid(page)->Objects().size(), std::min(c.results, 9));
    page->RandomSearch();
  }
}

TEST_F(FindWindowTest, OnlyTheAwaitedAnswerIsTakenAndAnUnansweredPageStaysBusy) {
  TIMSearchForm* form = Open(1);
  TSearchUserFrame* users = form->UserFrame();
  AnswerUsers(2);
  // A late answer after the awaited one changes nothing.
  AnswerUsers(5);
  EXPECT_EQ(Grid(users)->RowTexts(), (QStringList{QStringLiteral("User 1"), QStringLiteral("User 2")}));

  // The crowd page takes only a crowd answer; its request stays unanswered.
  form->SelectPage(2);
  TSearchCrowdFrame* crowds = form->CrowdFrame();
  AnswerCrowds(4, 5);
  QCoreApplication::processEvents();
  EXPECT_TRUE(crowds->Busy());
  EXPECT_EQ(Buttons(crowds), (std::vector<bool>{false, false, false}));
  crowds->edtKeyword->setText(QStringLiteral("tea"));
  EXPECT_EQ(Searches([&] {
              QTest::keyClick(crowds->edtKeyword, Qt::Key_Return);
              crowds->lblRandFind->Clicked();
            }),
            std::vector<std::string>{});
  // The user page keeps its own state.
  EXPECT_FALSE(users->Busy());

  // Closed and opened again: the new window asks afresh.
  QPointer<QWidget> alive(form);
  form->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(alive.isNull());
  EXPECT_EQ(Searches([&] { TIMSearchForm::ShowSearch(nullptr, 2); }),
            (std::vector<std::string>{"ImSearchUsers:|0|9", "GroupSearch:3||0|9"}));
  AnswerCrowds(3);
  EXPECT_EQ(Grid(TIMSearchForm::FindSearchForm()->CrowdFrame())->RowTexts(),
            (QStringList{QStringLiteral("Crowd 1(9001)"), QStringLiteral("Crowd 2(9002)"),
                         QStringLiteral("Crowd 3(9003)")}));
}

// ---- the grid's pictures and actions ----

TEST_F(FindWindowTest, ActPictureOnlyForOthersAndCrowdsIAmNotIn) {
  // My crowd 9002 is among the answers.
  auto mine = std::make_unique<TCrowd>();
  mine->SetCrowdID(kFirstCrowdId + 1);
  mine->CrowdName = QStringLiteral("Mine");
  std::unique_ptr<TQuarvBase> base = std::move(mine);
  TCrowd* myCrowd = m_app->AllCrowds().GetItem(m_app->AllCrowds().Insert(base));
  m_app->MyCrowds().Add(myCrowd);

  TIMSearchForm* form = Open(1);
  form->SelectPage(2);
  AnswerUsers(2, true);
  AnswerCrowds(2);
  // The answer's values reach the registered crowd.
  EXPECT_EQ(myCrowd->CrowdName, QStringLiteral("Crowd 2"));

  struct Case {
    TBaseSearchFrame* page;
    int cell;
    QString actHint;  // empty: no act picture
    QString viewHint;
    QString acted;
    QString viewed;
  };
  const Case cases[] = {
      {form->UserFrame(), 0, QString(), QStringLiteral("查看个人资料"), QString(),
       QStringLiteral("user 5001")},
      {form->UserFrame(), 1, QStringLiteral("加为好友"), QStringLiteral("查看个人资料"),
       QStringLiteral("add 6001"), QStringLiteral("user 6001")},
      {form->CrowdFrame(), 0, QStringLiteral("申请加入该群"), QStringLiteral("查看群资料"),
       QStringLiteral("join 9001"), QStringLiteral("crowd 9001")},
      {form->CrowdFrame(), 1, QString(), QStringLiteral("查看群资料"), QString(),
       QStringLiteral("crowd 9002")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.viewed.toStdString());
    form->SelectPage(c.page == form->UserFrame() ? 1 : 2);
    QCoreApplication::processEvents();
    TBaseSearchGrid* grid = Grid(c.page);
    ASSERT_TRUE(grid->isVisible());
    const QPoint act = grid->ActPictureRect(c.cell).center();
    const QPoint view = grid->ViewPictureRect(c.cell).center();
    QTest::mouseMove(grid, act);
    EXPECT_EQ(grid->toolTip(), c.actHint);
    QTest::mouseMove(grid, view);
    EXPECT_EQ(grid->toolTip(), c.viewHint);
    EXPECT_EQ(grid->cursor().shape(), Qt::PointingHandCursor);
    // The act picture shows only where it applies: elsewhere its place has
    // the colour of the (hot) bar.
    const QImage painted = grid->grab().toImage();
    const QRect actRect = grid->ActPictureRect(c.cell);
    EXPECT_EQ(painted.pixelColor(grid->BarRect(c.cell).left() + 2, actRect.center().y()),
              TBaseSearchGrid::kHotBarColor);
    bool actDrawn = false;
    for (int x = actRect.left(); x <= actRect.right(); ++x) {
      for (int y = actRect.top(); y <= actRect.bottom(); ++y)
        actDrawn = actDrawn || painted.pixelColor(x, y) != TBaseSearchGrid::kHotBarColor;
    }
    EXPECT_EQ(actDrawn, !c.actHint.isEmpty());

    opened.clear();
    QTest::mouseClick(grid, Qt::LeftButton, {}, act);
    QTest::mouseClick(grid, Qt::LeftButton, {}, view);
    QStringList expected;
    if (!c.acted.isEmpty()) expected << c.acted;
    expected << c.viewed;
    EXPECT_EQ(opened, expected);
    // Elsewhere in the cell: no hint, nothing opens.
    const QPoint body = grid->CellContentRect(c.cell).center();
    QTest::mouseMove(grid, body);
    EXPECT_EQ(grid->toolTip(), QString());
    opened.clear();
    QTest::mouseClick(grid, Qt::LeftButton, {}, body);
    EXPECT_TRUE(opened.isEmpty());
  }
}

TEST_F(FindWindowTest, DissolvedCrowdLeavesTheResults) {
  TIMSearchForm* form = Open(2);
  AnswerCrowds(3);
  TBaseSearchGrid* grid = Grid(form->CrowdFrame());
  // Another group type or crowd removes nothing.
  for (const auto& [type, id] : {std::pair{5, kFirstCrowdId + 1}, std::pair{3, kFirstCrowdId + 7}}) {
    TGroupDestroyedMsg destroyed;
    destroyed.GroupType = type;
    destroyed.GroupID = id;
    m_app->Bus().Send(destroyed);
  }
  EXPECT_EQ(grid->Objects().size(), 3);
  TGroupDestroyedMsg destroyed;
  destroyed.GroupType = gtCrowd;
  destroyed.GroupID = kFirstCrowdId + 1;
  m_app->Bus().Send(destroyed);
  EXPECT_EQ(grid->RowTexts(),
            (QStringList{QStringLiteral("Crowd 1(9001)"), QStringLiteral("Crowd 3(9003)")}));
}

// ---- one window, its pages, keyboard ----

TEST_F(FindWindowTest, OneWindowWhosePagesAreMadeOnceAndUsedByKeyboard) {
  m_openers->ShowSearch(nullptr, 1);
  TIMSearchForm* form = TIMSearchForm::FindSearchForm();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->size(), QSize(TIMSearchForm::kWidth, TIMSearchForm::kHeight));
  EXPECT_EQ(form->windowTitle(), QStringLiteral("查找"));
  AnswerUsers(4, true);
  // The crowd page through the opener: the same window, its crowd search.
  EXPECT_EQ(Searches([&] { m_openers->ShowSearch(nullptr, 2); }),
            std::vector<std::string>{"GroupSearch:3||0|9"});
  EXPECT_EQ(TIMSearchForm::FindSearchForm(), form);
  EXPECT_EQ(form->Page(), 2);
  EXPECT_TRUE(form->btnSearchCrowd->isChecked());
  EXPECT_FALSE(form->btnSearchUser->isChecked());
  EXPECT_FALSE(form->UserFrame()->isVisible());
  EXPECT_EQ(form->focusWidget(), form->CrowdFrame()->edtKeyword);
  // Back to the users: no new frame, no new search.
  TSearchCrowdFrame* crowds = form->CrowdFrame();
  EXPECT_EQ(Searches([&] { form->btnSearchUser->click(); }), std::vector<std::string>{});
  EXPECT_EQ(form->CrowdFrame(), crowds);
  EXPECT_EQ(form->focusWidget(), form->UserFrame()->edtKeyword);
  EXPECT_EQ(form->UserFrame()->edtKeyword->maxLength(), 50);

  // Tab reaches the grid; arrows move through the results (two columns of
  // four), Enter views and Ctrl+Enter adds, never for me.
  TBaseSearchGrid* grid = Grid(form->UserFrame());
  QTest::keyClick(form->UserFrame()->edtKeyword, Qt::Key_Tab);
  QTest::keyClick(form->UserFrame()->btnSearch, Qt::Key_Tab);
  ASSERT_EQ(form->focusWidget(), grid);
  opened.clear();
  QTest::keyClick(grid, Qt::Key_Return, Qt::ControlModifier);
  QTest::keyClick(grid, Qt::Key_Return);
  QTest::keyClick(grid, Qt::Key_Right);
  QTest::keyClick(grid, Qt::Key_Down);
  QTest::keyClick(grid, Qt::Key_Down);  // no fifth result: stays
  QTest::keyClick(grid, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(opened, (QStringList{QStringLiteral("user 5001"), QStringLiteral("add 6003")}));

  // Escape closes and frees the window.
  QPointer<QWidget> alive(form);
  QTest::keyClick(form, Qt::Key_Escape);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(alive.isNull());
}

// ---- translation, skin and screenshots ----

TEST_F(FindWindowTest, HasItsLanguageEntriesSkinAndScreenshots) {
  SkinObject().SetSkinName(TSkinObject::DefaultSkinName());
  {
    palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
    ResetStringTables();
    TIMSearchForm* form = Open(1);
    AnswerUsers(7, true);
    TSearchUserFrame* users = form->UserFrame();
    users->edtKeyword->setText(QStringLiteral("user"));
    users->btnSearch->click();
    AnswerUsers(9, true);
    form->SelectPage(2);
    AnswerCrowds(2);
    TSearchCrowdFrame* crowds = form->CrowdFrame();
    crowds->edtKeyword->setText(QStringLiteral("crowd"));
    crowds->btnSearch->click();
    AnswerCrowds(0);
    EXPECT_EQ(crowds->lblPageNo->text(), QStringLiteral("Page 1"));
    EXPECT_EQ(palvotest::MissingLanguageKeys(form).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(palvotest::HanTexts(form).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_TRUE(palvotest::SaveWindowScreenshot(form, QStringLiteral("FindWindow-Crowds-NoResult")));
    crowds->btnNext->hide();
    crowds->lblRandFind->Clicked();
    AnswerCrowds(5);
    EXPECT_TRUE(palvotest::SaveWindowScreenshot(form, QStringLiteral("FindWindow-Crowds")));
    form->SelectPage(1);
    EXPECT_EQ(palvotest::MissingLanguageKeys(form).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(palvotest::HanTexts(form).join(QLatin1Char('\n')).toStdString(), "");
    // The second user's cell with the mouse on its bar.
    TBaseSearchGrid* grid = Grid(users);
    QTest::mouseMove(grid, grid->ActPictureRect(1).center());
    EXPECT_TRUE(palvotest::SaveWindowScreenshot(form, QStringLiteral("FindWindow-Users")));
    delete form;
  }
  ResetStringTables();

  // A change of skin repaints the open window's page bar.
  TIMSearchForm* form = Open(1);
  const auto barColour = [&] {
    return form->pnlButtons->grab().toImage().pixelColor(form->pnlButtons->width() - 4, 4);
  };
  const QColor light = barColour();
  SkinObject().SetSkinName(TSkinObject::LoginSkinName());
  QCoreApplication::processEvents();
  const QColor dark = barColour();
  EXPECT_GT(light.lightness(), 160) << light.name().toStdString();
  EXPECT_LT(dark.lightness(), 100) << dark.name().toStdString();
  SkinObject().SetSkinName(TSkinObject::DefaultSkinName());
}

}  // namespace findwindowtest
}  // namespace quarv::appcoretest
