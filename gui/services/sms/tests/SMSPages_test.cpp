// The three pages of the SMS window offscreen: the new-message page's
// checks, recipients, drafts and number box; the conversations page's
// list, bubbles, replies and deletions; the drafts page.

#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTreeView>

#include "ServicesTest.h"
#include "quarv/IconsForm.h"
#include "quarv/ImMsgs.h"
#include "quarv/LimitLengthDemo.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PhoneButton.h"
#include "quarv/PlaceholderEdit.h"
#include "quarv/SMSCheckListModel.h"
#include "quarv/SMSComposeBox.h"
#include "quarv/SMSDraftFram.h"
#include "quarv/SMSHistoryFram.h"
#include "quarv/SMSHistoryListBox.h"
#include "quarv/SMSMainFrm.h"
#include "quarv/SMSNewFram.h"
#include "quarv/SMSStore.h"
#include "quarv/UIQMsgs.h"

namespace quarv::servicestest {
namespace {

// Drives the SMS window offscreen the way a user would and checks what ends up in the widgets, the
// user database and the recorded message boxes, menus and calls. A test first stores the SMS it
// needs, then opens the window at a page with Open, which returns the form. It then types, clicks
// or calls a click handler, and reads the result back through Rows, BubbleTexts, Captions or an
// SQL count. The lists boxes and menus keep growing during a test, so a test clears them before a
// check that must see just the latest entry.
class SMSPagesTest : public ServicesTest {
 protected:
  TSMSMainForm* Open(int page, const QString& number = QString()) {
    TSMSMainForm* form = TSMSMainForm::ShowSMS(nullptr, page, nullptr, true, number);
    QCoreApplication::processEvents();
    return form;
  }
  TSMSNewFrame* NewPage() { return Open(TSMSMainForm::kNewPage)->NewPage(); }
  TSMSHistoryFrame* HistoryPage() { return Open(TSMSMainForm::kHistoryPage)->HistoryPage(); }
  QString Count(const char* table) {
    return Sql(QStringLiteral("select count(*) from %1").arg(QLatin1String(table)));
  }
  // Stores a sent SMS and moves its date back by (1000 - ID) seconds; MsgDate counts days, hence
  // the division by 86400. The SMS with ID 1 lands 999 seconds back and ID 2 998, so a higher ID
  // is newer, as long as the IDs stay below 1000. The update changes just the database row, so the
  // tests store before they open the page.
  int64_t StoreSent(const QStringList& numbers, const QString& text) {
    TSMSHistoryRecord history;
    TSMSRecentRecord recent;
    EXPECT_TRUE(StoreSentSMS(numbers, text, history, recent));
    // Earlier rows a second older each, all before the replies sent now.
    Sql(QStringLiteral("update SMSHistories set MsgDate = MsgDate - (1000 - ID) / 86400.0 where ID = %1")
            .arg(history.ID));
    return history.ID;
  }
  static QStringList Captions(const QList<TPhoneButton*>& buttons) {
    QStringList captions;
    for (const TPhoneButton* button : buttons) captions << button->text();
    return captions;
  }
  // The conversation list as shown: "<name>|<content>" per row.
  static QStringList Rows(TSMSHistoryFrame* page) {
    QStringList rows;
    // Reads through the view's own model, so the rows come in their shown order and with the
    // filter applied.
    QAbstractItemModel* model = page->lvRecents->model();
    for (int row = 0; row < model->rowCount(); ++row)
      rows << model->index(row, 0).data().toString() + QLatin1Char('|') +
                  model->index(row, 1).data().toString();
    return rows;
  }
  // Takes the texts from the records behind the bubbles, in list order, so line breaking in the
  // painted bubble plays no part.
  static QStringList BubbleTexts(TSMSHistoryFrame* page) {
    QStringList texts;
    TSMSHistoryItemList& items = page->Bubbles()->Items();
    for (int i = 0; i < items.GetCount(); ++i) texts << items.GetItem(i)->HistoryRecord().MsgContent;
    return texts;
  }
  // Enters a number and commits it with Return. The page must empty the box on Return, or the next
  // number typed would be appended to this one.
  void TypeNumber(TSMSNewFrame* page, const QString& digits) {
    page->edtPhoneNumber->setFocus();
    QTest::keyClicks(page->edtPhoneNumber, digits);
    QTest::keyClick(page->edtPhoneNumber, Qt::Key_Return);
  }
};

TEST_F(SMSPagesTest, SendingChecksRecipientsThenRightsAndStoresNothingOnAFailedCheck) {
  TSMSNewFrame* page = NewPage();
  // The cases run in order on one page and build on each other. The first lacks both recipients
  // and text, and the box about recipients shows which check comes first. A refused send must keep
  // the page's content, since the offline case sends what the case before it filled in.
  const struct {
    const char* what;
    std::function<void()> arrange;
    QString box;
  } cases[] = {
      {"no recipients, empty memo", [] {}, page->ResDstUsersCannotBeEmpty.Text()},
      {"no text", [&] { page->OpenForNumber(kCarolMobile, QString()); }, SMSStr().ContentCannotBeEmpty},
      {"no right",
       [&] {
         // Recipient and text are both filled in here, so the missing SMS account is the one thing
         // left that can stop the send.
         page->OpenForNumber(kCarolMobile, QStringLiteral("hi"));
         m_app->Me()->BaseInfo().SMSID = 0;
       },
       SMSStr().NeedRightsForSendText},
      {"offline",
       [&] {
         // Gives the account back before the connection is dropped; otherwise the rights box would
         // appear again and the offline check would not be reached.
         m_app->Me()->BaseInfo().SMSID = 1;
         InjectAndWait<TImServerDisconnectedMsg>(hubrix::msg::kOnImDisconnected, ParamXml().ToString());
       },
       AppStr().CannotSendCmdWhenOffline},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange();
    boxes.clear();
    EXPECT_EQ(SentTexts([&] { page->btnSendClick(); }), QStringList());
    // Comparing the whole list proves that one box appears per attempt: the first failed check
    // ends the send.
    EXPECT_EQ(boxes, QStringList{c.box});
    EXPECT_EQ(Count("SMSHistories"), QStringLiteral("0"));
  }
}

TEST_F(SMSPagesTest, ARecipientTypedTwiceIsSentTwiceAndTheSentTextIsStoredFirst) {
  TSMSNewFrame* page = NewPage();
  TypeNumber(page, kCarolMobile);
  TypeNumber(page, kStranger);
  EXPECT_EQ(page->PhoneButtons().last()->toolTip(), kStranger);
  // The repeated number must give a third button. Recipients are a plain ordered list here, not a
  // set, and the count label says 3.
  TypeNumber(page, kCarolMobile);
  EXPECT_EQ(Captions(page->PhoneButtons()),
            (QStringList{QStringLiteral("Carol"), kStranger, QStringLiteral("Carol")}));
  EXPECT_EQ(page->lblNumberCount->text(), WideFormat(page->ResPhonesCountFmt.Text(), 3));
  EXPECT_TRUE(page->edtPhoneNumber->text().isEmpty());
  page->Memo()->setPlainText(QStringLiteral("Lunch?"));
  const QStringList sent = SentTexts([&] { page->btnSendClick(); });
  // Three recipients make one send command, not three; the numbers travel together in its
  // recipient list.
  ASSERT_EQ(sent.size(), 1);
  // The query has no condition and relies on this send having stored the only row.
  const QString id = Sql(QStringLiteral("select ID from SMSHistories"));
  // The command starts with the ID of the stored row. That ID has to exist before the command goes
  // out, because later results find their SMS by it.
  EXPECT_TRUE(sent.first().startsWith(id + QLatin1Char('|')));
  // The stored ID is followed by the recipient list and then the text, which has gained the
  // signature and the note that a reply is possible.
  EXPECT_TRUE(sent.first().endsWith(QStringLiteral("|Lunch? Alice [可直接回复]")))
      << sent.first().toStdString();
  EXPECT_EQ(sent.first().count(QStringLiteral("mobileno=\"13800000003\"")), 2);
  // The numbers are stored in one column, separated by CR LF. The query turns each pair into a
  // comma so the order and the duplicate can be compared in one string.
  EXPECT_EQ(Sql(QStringLiteral("select replace(PhoneNumbers, char(13,10), ',') from SMSRecents")),
            kCarolMobile + QLatin1Char(',') + kStranger + QLatin1Char(',') + kCarolMobile);
  EXPECT_EQ(boxes, QStringList{SMSStr().TextSendComplte});
  EXPECT_TRUE(page->Memo()->toPlainText().isEmpty());
  EXPECT_EQ(page->PhoneButtons().size(), 3) << "the recipients stay";
}

TEST_F(SMSPagesTest, TheNumberBoxTakesElevenDigitsAndTheButtonsWrapInsideTheirBounds) {
  TSMSNewFrame* page = NewPage();
  EXPECT_FALSE(page->btnAddPhone->isEnabled());
  page->edtPhoneNumber->setFocus();
  // The letters are dropped and the twelfth digit is refused: of 1, 2, 3, 4 to 9, 0, 1, 2 the box
  // keeps 12345678901.
  QTest::keyClicks(page->edtPhoneNumber, QStringLiteral("12a3b456789012"));
  EXPECT_EQ(page->edtPhoneNumber->text(), QStringLiteral("12345678901"));
  EXPECT_TRUE(page->btnAddPhone->isEnabled());
  // Digits left in the box would run into the first number typed by the loop below.
  page->edtPhoneNumber->clear();

  // Taken while there are no recipients. The panel's maximum height follows its content, so at
  // this moment it is the smallest the panel gets.
  const int minHeight = page->pnlUserList->maximumHeight();
  // Gives 13900001000 to 13900001019, each eleven digits long so that the box takes it whole, and
  // enough of them to need several rows.
  for (int i = 0; i < 20; ++i) TypeNumber(page, QStringLiteral("1390000%1").arg(1000 + i));
  const QList<TPhoneButton*> buttons = page->PhoneButtons();
  ASSERT_EQ(buttons.size(), 20);
  // The width of a vertical scroll bar is kept free, so a button does not end up beneath the bar
  // once the rows overflow the box.
  const int limit =
      page->sbxUsers->width() - page->sbxUsers->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  int rows = 1;
  for (int i = 0; i < buttons.size(); ++i) {
    EXPECT_LE(buttons[i]->geometry().right(), limit) << i;
    // A button lower than the one before it has wrapped. It must then start at the left gap, not
    // keep the x it would have had in the former row.
    if (i > 0 && buttons[i]->y() > buttons[i - 1]->y()) {
      ++rows;
      EXPECT_EQ(buttons[i]->x(), TSMSNewFrame::kButtonGap) << "a wrapped button starts its row";
    }
  }
  EXPECT_GT(rows, 2);
  // The panel is higher than its button area by its frame, top and bottom, and by the count label.
  // Both height limits are the constants plus this amount.
  const int chrome = 2 * page->pnlUserList->frameWidth() + page->lblNumberCount->sizeHint().height();
  EXPECT_EQ(minHeight, TSMSNewFrame::kMinBoxHeight + chrome);
  EXPECT_EQ(page->pnlUserList->maximumHeight(), TSMSNewFrame::kMaxBoxHeight + chrome);
  EXPECT_EQ(page->pnlUserList->height(), page->pnlUserList->maximumHeight()) << "the page gives it its room";

  // Delete on a focused button removes it; its menu's "remove" too.
  buttons[0]->setFocus();
  QTest::keyClick(buttons[0], Qt::Key_Delete);
  EXPECT_EQ(page->PhoneButtons().size(), 19);
  // The list was copied before the deletion, so index 1 still means the second button made, which
  // is now the first one shown. The menu's action must remove the button that was clicked. Its
  // pointer is merely compared afterwards, not followed.
  QTest::mouseClick(buttons[1], Qt::RightButton);
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus.back(), page->ppUsers);
  page->pmUserRemove->trigger();
  EXPECT_EQ(page->PhoneButtons().size(), 18);
  EXPECT_FALSE(page->PhoneButtons().contains(buttons[1]));
}

TEST_F(SMSPagesTest, SendingADraftDeletesItAndADraftSavedFirstSurvives) {
  TSMSMainForm* form = Open(TSMSMainForm::kDraftPage);
  TSMSNewFrame* page = form->NewPage();
  TSMSDraftFrame* drafts = form->DraftPage();
  // A draft needs a text; recipients it may lack.
  page->lblSaveDraftClick();
  EXPECT_EQ(boxes, QStringList{SMSStr().ContentCannotBeEmpty});
  page->Memo()->setPlainText(QStringLiteral("no one yet"));
  page->lblSaveDraftClick();
  // Replaces the page's recipients and text, so the second draft does not inherit anything from
  // the first.
  page->OpenForNumber(kCarolMobile, QStringLiteral("first draft"));
  page->lblSaveDraftClick();
  ASSERT_EQ(drafts->Drafts().GetCount(), 2);
  EXPECT_EQ(drafts->Drafts().GetItem(1)->DraftRecord().MsgContent, QStringLiteral("first draft"))
      << "appended";
  // A draft without recipients has an empty caption in the first column; it still takes a row.
  EXPECT_EQ(drafts->lvDrafts->model()->index(0, 0).data().toString(), QString());
  EXPECT_EQ(drafts->lvDrafts->model()->index(1, 0).data().toString(), QStringLiteral("Carol"));

  // Opened from the drafts page (Enter on its row), saved again, then sent.
  form->SelectPage(TSMSMainForm::kDraftPage);
  drafts->lvDrafts->setFocus();
  drafts->lvDrafts->setCurrentIndex(drafts->lvDrafts->model()->index(1, 0));
  QTest::keyClick(drafts->lvDrafts, Qt::Key_Return);
  EXPECT_EQ(form->CurrentPage(), TSMSMainForm::kNewPage);
  // Keeps the ID by value, because the item is gone from the list once the draft has been sent.
  const int64_t opened = drafts->Drafts().GetItem(1)->DraftRecord().ID;
  EXPECT_EQ(page->DraftID(), opened);
  EXPECT_EQ(page->Memo()->toPlainText(), QStringLiteral("first draft"));
  page->lblSaveDraftClick();
  // Saving an opened draft adds a row and does not overwrite the old one, which makes three. The
  // page still counts as showing the opened draft, so the send deletes that one and leaves the
  // copy just saved: 3 becomes 2.
  EXPECT_EQ(Count("SMSDrafts"), QStringLiteral("3"));
  EXPECT_EQ(SentTexts([&] { page->btnSendClick(); }).size(), 1);
  EXPECT_EQ(page->DraftID(), 0);
  EXPECT_EQ(Count("SMSDrafts"), QStringLiteral("2"));
  // The drafts page drops its item together with the row, without being opened again.
  EXPECT_EQ(drafts->Drafts().FindByDraftID(opened), nullptr);
  EXPECT_EQ(drafts->Drafts().GetCount(), 2);

  // The one without recipients opens and is deleted through its check box (Space).
  form->SelectPage(TSMSMainForm::kDraftPage);
  // Column 1 holds the check box, so the current cell has to be there for Space to toggle it.
  drafts->lvDrafts->setCurrentIndex(drafts->lvDrafts->model()->index(0, 1));
  QTest::keyClick(drafts->lvDrafts, Qt::Key_Space);
  EXPECT_TRUE(drafts->Drafts().GetItem(0)->Checked);
  EXPECT_TRUE(drafts->btnDeleteSelected->isEnabled());
  // Removes the boxes of the failed save and of the completed send, so the confirmation stands
  // alone below.
  boxes.clear();
  drafts->btnDeleteSelectedClick();
  EXPECT_EQ(boxes, QStringList{drafts->ResConfirmDeleteSelDrafts.Text()});
  EXPECT_EQ(Count("SMSDrafts"), QStringLiteral("1"));
  EXPECT_EQ(drafts->Drafts().GetCount(), 1);
  EXPECT_FALSE(drafts->btnDeleteSelected->isEnabled());
}

TEST_F(SMSPagesTest, EveryPartOfAFilteredRowConcernsTheSameConversation) {
  StoreSent({kCarolMobile}, QStringLiteral("To Carol"));
  StoreSent({kDaveMobile}, QStringLiteral("To Dave"));
  const int64_t strangerSms = StoreSent({kStranger}, QStringLiteral("To someone"));
  // One accepted result is enough for an SMS with a single recipient to count as sent to all,
  // which gives this conversation its own icon.
  StoreSMSResult(strangerSms, kStranger, 1);
  TSMSHistoryFrame* page = HistoryPage();
  // Newest first, the reverse of the order stored. Carol's number is shown by her name, the other
  // two as plain numbers.
  EXPECT_EQ(Rows(page),
            (QStringList{kStranger + QStringLiteral("|To someone"), kDaveMobile + QStringLiteral("|To Dave"),
                         QStringLiteral("Carol|To Carol")}));
  page->edtFilter->setText(QStringLiteral("someone"));
  EXPECT_TRUE(page->btnClearFilter->isEnabled());
  ASSERT_EQ(Rows(page), QStringList{kStranger + QStringLiteral("|To someone")});
  QAbstractItemModel* model = page->lvRecents->model();
  const QIcon expected = IconsForm().pilMenus18X18.GetIcon(TSMSHistoryFrame::kIconAllSent);
  // QIcon has no comparison of its own, so both icons are rendered at 18 pixels and compared as
  // images.
  EXPECT_EQ(model->index(0, 0).data(Qt::DecorationRole).value<QIcon>().pixmap(18).toImage(),
            expected.pixmap(18).toImage());
  // A row number in the filtered list must be translated to the conversation shown there. Used as
  // an index into the rows as stored, 0 would mean Carol, which is why her conversation is checked
  // to be untouched.
  model->setData(model->index(0, 0), Qt::Checked, Qt::CheckStateRole);
  EXPECT_TRUE(page->Conversations().FindByPhoneNumbers({kStranger})->Checked);
  EXPECT_FALSE(page->Conversations().FindByPhoneNumbers({kCarolMobile})->Checked);
  // Down picks the first row, Enter opens it.
  page->lvRecents->setFocus();
  QTest::keyClick(page->lvRecents, Qt::Key_Down);
  ASSERT_EQ(page->lvRecents->currentIndex().row(), 0);
  QTest::keyClick(page->lvRecents, Qt::Key_Return);
  EXPECT_TRUE(page->DetailViewShown());
  EXPECT_EQ(page->OpenKey(), QStringList{kStranger});
  EXPECT_EQ(BubbleTexts(page), QStringList{QStringLiteral("To someone")});
  // A number nobody has is named by itself and may be called.
  EXPECT_EQ(page->lblDstUser->toolTip(), kStranger);
  EXPECT_TRUE(page->btnSipCall->isVisibleTo(page));
  page->btnSipCall->click();
  EXPECT_EQ(phoneCalls, QStringList{QStringLiteral("0 ") + kStranger});
  // Deleting the open conversation through the list empties the bubbles.
  page->ShowMainView();
  // Works on the conversation checked earlier; opening it and going back has not cleared its check
  // box.
  page->btnDeleteSelectedClick();
  EXPECT_EQ(boxes, QStringList{page->ResConfirmDeleteSelHistories.Text()});
  EXPECT_EQ(page->Bubbles()->Items().GetCount(), 0);
  EXPECT_EQ(Rows(page), QStringList());
  page->edtFilter->clear();
  // The two conversations the filter had hidden are still there, so the deletion was limited to
  // the checked one.
  EXPECT_EQ(Rows(page).size(), 2);
  EXPECT_EQ(Sql(QStringLiteral("select count(*) from SMSHistories where PhoneNumbers = '%1'").arg(kStranger)),
            QStringLiteral("0"));
}

TEST_F(SMSPagesTest, ARepliedConversationKeepsItsKeyMovesUpAndDeletionsKeepItsRowRight) {
  const QStringList pair{kCarolMobile, kDaveMobile};
  StoreSent(pair, QStringLiteral("first"));
  StoreSent(pair, QStringLiteral("second"));
  StoreSent({kStranger}, QStringLiteral("other"));
  TSMSMainForm* form = Open(TSMSMainForm::kHistoryPage);
  TSMSHistoryFrame* page = form->HistoryPage();
  // The stranger's SMS was stored last and is the newest, so the pair starts out in the second row
  // and the reply has something to move.
  ASSERT_EQ(Rows(page).first(), kStranger + QStringLiteral("|other"));
  page->ShowDetailView();
  page->OpenConversation(pair);
  EXPECT_FALSE(page->btnSipCall->isVisibleTo(page)) << "two numbers are not called";
  page->composeBox->memContent->setPlainText(QStringLiteral("third"));
  const QStringList sent = SentTexts([&] { page->btnSendClick(); });
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(boxes, QStringList()) << "no completion box for a reply";
  EXPECT_EQ(BubbleTexts(page), (QStringList{QStringLiteral("first"), QStringLiteral("second"),
                                            QStringLiteral("third Alice [可直接回复]")}));
  // The reply is dated now, while the stored SMS lie about a thousand seconds back, so the pair
  // passes the stranger. The numbers keep the order they were stored in.
  EXPECT_EQ(Rows(page).first(),
            QStringLiteral("Carol, ") + kDaveMobile + QStringLiteral("|third Alice [可直接回复]"));
  // The reply reuses the conversation's row because its list of numbers is the same in the same
  // order. A changed order would have made a third conversation.
  EXPECT_EQ(Count("SMSRecents"), QStringLiteral("2"));

  // Deleting the newest shows the previous one as the newest; a reply then updates that row.
  TSMSHistoryListBox* bubbles = page->Bubbles();
  bubbles->SetItemIndex(2);
  page->DeleteSelectedBubble();
  EXPECT_EQ(BubbleTexts(page), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
  // With the reply gone the conversation falls back to the date of "second", ID 2 and 998 seconds
  // back. "other" with ID 3 is 997 seconds back and therefore newer, so the pair drops to the last
  // row.
  EXPECT_EQ(Rows(page).last(), QStringLiteral("Carol, ") + kDaveMobile + QStringLiteral("|second"));
  page->composeBox->memContent->setPlainText(QStringLiteral("fourth"));
  SentTexts([&] { page->btnSendClick(); });
  EXPECT_EQ(Count("SMSRecents"), QStringLiteral("2"));
  EXPECT_EQ(Rows(page).first(),
            QStringLiteral("Carol, ") + kDaveMobile + QStringLiteral("|fourth Alice [可直接回复]"));

  // The only SMS of a conversation: deleting it deletes the conversation.
  page->OpenConversation({kStranger});
  // The same list box now shows the stranger's conversation, so index 0 is its one bubble, not
  // "first" of the pair.
  bubbles->SetItemIndex(0);
  page->DeleteSelectedBubble();
  EXPECT_EQ(Count("SMSRecents"), QStringLiteral("1"));
  EXPECT_EQ(Rows(page).size(), 1);
  // The page does not jump back to the list when the open conversation disappears.
  EXPECT_TRUE(page->DetailViewShown());
}

TEST_F(SMSPagesTest, AResultTurnsTheBubbleSentOnceEveryNumberReported) {
  const QStringList pair{kCarolMobile, kStranger};
  const int64_t id = StoreSent(pair, QStringLiteral("hello"));
  TSMSMainForm* form = Open(TSMSMainForm::kHistoryPage);
  TSMSHistoryFrame* page = form->HistoryPage();
  page->ShowDetailView();
  page->OpenConversation(pair);
  // The pointer is held across all the results, so they have to update this item in place;
  // rebuilding the bubbles would leave it dangling.
  TSMSHistoryItem* bubble = page->Bubbles()->Items().GetItem(0);
  ASSERT_NE(bubble, nullptr);
  const struct {
    QString number;
    bool accepted;
    // One result for two numbers is not enough, and a refusal does not count as sent. The
    // stranger's second result replaces the refusal, so both numbers then stand as accepted.
    bool allSent;
  } steps[] = {{kCarolMobile, true, false}, {kStranger, false, false}, {kStranger, true, true}};
  for (const auto& step : steps) {
    InjectResult(id, step.number, step.accepted);
    EXPECT_EQ(bubble->HistoryRecord().IsAllSent(), step.allSent);
    // The conversation list has a record of its own for the same SMS, and it has to change along
    // with the bubble.
    EXPECT_EQ(page->Conversations().GetItem(0)->HistoryRecord().IsAllSent(), step.allSent);
  }
}

TEST_F(SMSPagesTest, TheBubbleMenuAnswersItsBodyAndTheKeyboardNotItsTail) {
  StoreSent({kCarolMobile}, QStringLiteral("sent one"));
  TSMSHistoryRecord history;
  TSMSRecentRecord recent;
  StoreReceivedSMS(kCarolMobile, QStringLiteral("received one"), kNow, history, recent);
  TSMSMainForm* form = Open(TSMSMainForm::kHistoryPage, kCarolMobile);
  TSMSHistoryFrame* page = form->HistoryPage();
  TSMSHistoryListBox* bubbles = page->Bubbles();
  bubbles->viewport()->repaint();
  QCoreApplication::processEvents();
  ASSERT_EQ(bubbles->Items().GetCount(), 2);
  for (int row = 0; row < 2; ++row) {
    SCOPED_TRACE(row);
    const QRect bubble = bubbles->BubbleRect(row);
    ASSERT_FALSE(bubble.isEmpty());
    const bool received = bubbles->Items().GetItem(row)->HistoryRecord().Direction == 1;
    // The tail is on the left of a received bubble and on the right of a sent one; the point lies
    // 8 pixels in from that side. The side follows the record's direction, so the test does not
    // depend on which bubble comes first.
    const QPoint tail(received ? bubble.left() + 8 : bubble.right() - 8, bubble.center().y());
    const QPoint body = bubbles->BubbleBody(row).center();
    menus.clear();
    QTest::mouseMove(bubbles->viewport(), body);
    QTest::mousePress(bubbles->viewport(), Qt::RightButton, Qt::NoModifier, body);
    // The press alone selects the bubble; the menu waits for the release, which has to land on the
    // body too.
    EXPECT_EQ(bubbles->ItemIndex(), row);
    QTest::mouseRelease(bubbles->viewport(), Qt::RightButton, Qt::NoModifier, tail);
    EXPECT_TRUE(menus.empty()) << "released over the tail";
    QTest::mouseClick(bubbles->viewport(), Qt::RightButton, Qt::NoModifier, body);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus.back(), page->ppHistory);
    EXPECT_TRUE(page->acHistoryCopy->isEnabled());
  }
  // Empty space clears the selection; the actions then wait for one.
  QTest::mouseClick(bubbles->viewport(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(bubbles->ClientWidth() / 2, 2));
  EXPECT_EQ(bubbles->SelectedItem(), nullptr);
  // Keyboard: Up selects, the menu key opens the menu, copy copies the stored text.
  bubbles->setFocus();
  QTest::keyClick(bubbles, Qt::Key_End);
  QTest::keyClick(bubbles, Qt::Key_Up);
  ASSERT_NE(bubbles->SelectedItem(), nullptr);
  menus.clear();
  // Built by hand as a keyboard request, so it carries no useful position and the list must go by
  // its selection. sendEvent does not take ownership, so the event can live on the stack.
  QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(), QPoint());
  QCoreApplication::sendEvent(bubbles, &key);
  ASSERT_EQ(menus.size(), 1u);
  page->acHistoryCopy->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), bubbles->SelectedItem()->HistoryRecord().MsgContent);
  // Resend opens the new-message page with the numbers and the text.
  page->acHistorySendAgain->trigger();
  EXPECT_EQ(form->CurrentPage(), TSMSMainForm::kNewPage);
  EXPECT_EQ(form->NewPage()->PhoneNumbers(), QStringList{kCarolMobile});
  // This text also shows that End and Up had picked the sent SMS, not the received one.
  EXPECT_EQ(form->NewPage()->Memo()->toPlainText(), QStringLiteral("sent one"));
}

TEST_F(SMSPagesTest, TheCallButtonGoesWhenTheSipRightGoes) {
  TSMSHistoryFrame* page = Open(TSMSMainForm::kHistoryPage, kCarolMobile)->HistoryPage();
  EXPECT_TRUE(page->btnSipCall->isVisibleTo(page));
  TUIIMUserBaseInfoChangedMsg other;
  other.UserID = kMyId;
  other.InfoTypes = TUserBaseInfoTypeSet{ubiNickname};
  // The right goes before either message is sent. A page that reread its rights on just any change
  // would hide the button at the nickname message and fail the next check.
  m_app->Me()->PermissionInfo().CanSip = false;
  m_app->Bus().Send(other);
  EXPECT_TRUE(page->btnSipCall->isVisibleTo(page)) << "another change does nothing";
  TUIIMUserBaseInfoChangedMsg permission;
  permission.UserID = kMyId;
  permission.InfoTypes = TUserBaseInfoTypeSet{ubiPermission};
  m_app->Bus().Send(permission);
  EXPECT_FALSE(page->btnSipCall->isVisibleTo(page));
}

}  // namespace
}  // namespace quarv::servicestest
