// The phone contact dialogs offscreen: the add/edit dialog's checks, its
// card code (decoded by zbarimg from a saved picture), new and destroyed
// friend groups, editing a contact with and without a group change; the
// number chooser's buttons on the manual clock; the contact chooser; the
// language entries, both skins and the screenshots.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "PhoneTest.h"
#include "quarv/AddPhoneFriendFrm.h"
#include "quarv/FadexMisc.h"
#include "quarv/GroupMsgs.h"
#include "quarv/GuiTimer.h"
#include "quarv/InputQueryFrm.h"
#include "quarv/NormalUserListBox.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PhoneAddFriendToFrm.h"
#include "quarv/PhoneSelectUserFrm.h"
#include "quarv/SearchSelUsersTree.h"
#include "quarv/SelUsersFram.h"

namespace quarv::servicestest {
namespace {

// Two kinds of test share this fixture. Dialogs opened with show() are checked step by step. Those
// run through Execute block, so their steps are handed to InModalLoop beforehand and run inside
// the dialog's own loop. Requests, message boxes and the contacts are then compared.
class PhoneDialogsTest : public PhoneTest {
 protected:
  void SetUp() override {
    PhoneTest::SetUp();
    m_services->ManualClock = &m_clock;
    // The dialogs get a plain widget as owner, so no main window is needed and a test can announce
    // the owner's end.
    m_owner = std::make_unique<QWidget>();
    m_owner->setObjectName(QStringLiteral("owner"));
  }
  void TearDown() override {
    // The contact dialogs go before the widget that owns them, and both before the base class
    // takes the rest down. The other dialogs are deleted by the tests that open them.
    for (auto* form : palvotest::OpenForms<TAddPhoneFriendForm>()) delete form;
    m_owner.reset();
    PhoneTest::TearDown();
  }

  // Shows the dialog without a modal loop, so the test can go on working with its fields. Deleting
  // it is left to TearDown.
  TAddPhoneFriendForm* OpenContact(const TFadexPhone& phone) {
    auto* form = CreateForm<TAddPhoneFriendForm>(m_owner.get());
    form->LoadPhone(phone);
    form->show();
    QCoreApplication::processEvents();
    return form;
  }

  TManualGuiClock m_clock;
  std::unique_ptr<QWidget> m_owner;
};

// The checks run in the order name, number, group. Each refusal shows one box, puts the focus on
// the field in question and keeps the dialog open. Blanks count as empty, as the cases with only
// blanks in the name or the mobile number show.
TEST_F(PhoneDialogsTest, OkChecksTheNameTheNumbersAndTheGroupInOrder) {
  const struct Case {
    const char* what;
    QString name, mobile, telephone;
    bool withGroups;
    QString box;          // empty: accepted
    const char* focused;  // where the focus goes on a refusal
  } cases[] = {
      {"a fixed line is enough", QStringLiteral("Pat"), QString(), QStringLiteral("010-1"), true, QString(),
       ""},
      {"a mobile is enough", QStringLiteral("Pat"), QStringLiteral("139"), QString(), true, QString(), ""},
      {"no name", QStringLiteral("  "), QStringLiteral("139"), QString(), true,
       QStringLiteral("姓名不能为空。"), "edtUsername"},
      {"no number", QStringLiteral("Pat"), QStringLiteral(" "), QString(), true,
       QStringLiteral("请输入手机或者座机号码。"), "edtMobilePhone"},
      {"no friend group", QStringLiteral("Pat"), QStringLiteral("139"), QString(), false,
       QStringLiteral("请先新建一个好友分组。"), "cbxGroup"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The groups are not put back afterwards, so the case without groups has to stay the last one.
    if (!c.withGroups) {
      m_app->MyFriendGroups().Remove(friends);
      m_app->MyFriendGroups().Remove(work);
    }
    boxes.clear();
    // Copied as text inside the loop, because the dialog is gone once Execute has returned.
    std::string focused;
    InModalLoop([&] {
      auto* form = TQuarvVclfn::FindForm<TAddPhoneFriendForm>();
      ASSERT_NE(form, nullptr);
      form->edtUsername->setText(c.name);
      form->edtMobilePhone->setText(c.mobile);
      form->edtTelePhone->setText(c.telephone);
      form->btnOk->click();
      if (form->focusWidget() != nullptr) focused = form->focusWidget()->objectName().toStdString();
      // A refusal keeps the dialog open: it is cancelled then.
      if (form->ModalResult() == mrNone) form->btnCancel->click();
    });
    TFadexPhone phone;
    // The group the dialog starts with. It is not touched in the steps, so an accepted dialog has
    // to give it back unchanged.
    phone.groupid = kWorkGroupId;
    const bool ok = TAddPhoneFriendForm::Execute(m_owner.get(), ImStr().AddPhoneFriend, phone);
    EXPECT_EQ(ok, c.box.isEmpty());
    EXPECT_EQ(boxes, c.box.isEmpty() ? QStringList() : QStringList{c.box});
    // A refused and then cancelled dialog has no result to compare.
    if (!c.box.isEmpty()) {
      EXPECT_EQ(focused, c.focused);
      continue;
    }
    EXPECT_EQ(phone.username, c.name);
    EXPECT_EQ(phone.mobilephone, c.mobile);
    EXPECT_EQ(phone.telephone, c.telephone);
    EXPECT_EQ(phone.groupid, kWorkGroupId);
  }
}

TEST_F(PhoneDialogsTest, TheCardCodeHoldsTheFixedLineBeforeTheMobileAndDecodes) {
  // The fixed line comes before the mobile number, and an empty field is left out together with
  // its label, so a mere mobile number gives "MECARD:TEL:2;;". The name " Li; Lei: " loses its
  // outer blanks, and its semicolon and colon each get a backslash, since they separate fields in
  // the card.
  const struct Case {
    QString name, telephone, mobile, card;
  } cases[] = {
      {QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("2"),
       QStringLiteral("MECARD:N:A;TEL:1;TEL:2;;")},
      {QStringLiteral(" Li; Lei: "), QString(), QStringLiteral("139"),
       QStringLiteral("MECARD:N:Li\\; Lei\\:;TEL:139;;")},
      {QString(), QString(), QStringLiteral("2"), QStringLiteral("MECARD:TEL:2;;")},
      {QStringLiteral("A"), QString(), QString(), QStringLiteral("MECARD:N:A;;")},
  };
  TFadexPhone phone;
  // One dialog serves all cases, so the card text also has to follow every edit and keep nothing
  // of the case before.
  TAddPhoneFriendForm* form = OpenContact(phone);
  for (const Case& c : cases) {
    form->edtUsername->setText(c.name);
    form->edtTelePhone->setText(c.telephone);
    form->edtMobilePhone->setText(c.mobile);
    EXPECT_EQ(form->CardText(), c.card);
  }
  // The drawn code of the first case, read back as a scanner would.
  const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
  ASSERT_FALSE(zbarimg.isEmpty()) << "zbar-tools is installed by scripts/install-deps.sh";
  form->edtUsername->setText(QStringLiteral("A"));
  form->edtTelePhone->setText(QStringLiteral("1"));
  form->edtMobilePhone->setText(QStringLiteral("2"));
  const QPixmap code = form->imgBarCode->pixmap();
  ASSERT_FALSE(code.isNull());
  // Three times the size in both directions, so each dot of the code becomes a clean 3 by 3 square
  // for the scanner, on white ground.
  QImage picture(code.size() * 3, QImage::Format_RGB32);
  picture.fill(Qt::white);
  {
    // The inner block ends the painter before the picture is saved.
    QPainter g(&picture);
    g.drawPixmap(picture.rect(), code);
  }
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("card.png"));
  ASSERT_TRUE(picture.save(file));
  QProcess scan;
  // With --raw the program prints the content alone, without the kind of code in front; trimmed()
  // below takes off the line end.
  scan.start(zbarimg, {QStringLiteral("--raw"), QStringLiteral("-q"), file});
  ASSERT_TRUE(scan.waitForFinished(30000));
  EXPECT_EQ(QString::fromUtf8(scan.readAllStandardOutput()).trimmed(),
            QStringLiteral("MECARD:N:A;TEL:1;TEL:2;;"));
}

// The dialog only asks for a new group and waits. Its group box changes when the message about an
// added or destroyed group arrives, and it reads the groups at that moment, so the test changes
// them before each Send.
TEST_F(PhoneDialogsTest, ANewGroupIsChosenWhenTheServerReportsItAndADestroyedOneGoes) {
  TFadexPhone phone;
  phone.groupid = kWorkGroupId;
  TAddPhoneFriendForm* form = OpenContact(phone);
  InModalLoop([] {
    auto* box = TQuarvVclfn::FindForm<TInputQueryForm>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Alice - 添加分组"));
    box->edtValue->setText(QStringLiteral("Family"));
    box->btnOk->click();
  });
  const QStringList made = Requests([&] { form->lblNewGroup->click(); });
  ASSERT_EQ(made.size(), 1);
  EXPECT_TRUE(made[0].startsWith(QStringLiteral("GroupCreate(2|"))) << made[0].toStdString();
  EXPECT_EQ(form->cbxGroup->count(), 2) << "nothing before the server's answer";
  NewGroup(303, QStringLiteral("Family"));
  TGroupAddedMsg added;
  added.GroupType = gtFriendGroup;
  added.GroupID = 303;
  m_app->Bus().Send(added);
  EXPECT_EQ(form->cbxGroup->count(), 3);
  // The dialog stood on the work group, so the new group was chosen by the message and not by
  // position.
  EXPECT_EQ(form->ChosenGroupId(), 303);
  m_app->MyFriendGroups().Remove(m_app->MyFriendGroups().FindByID(303));
  TGroupDestroyedMsg destroyed;
  destroyed.GroupType = gtFriendGroup;
  destroyed.GroupID = 303;
  m_app->Bus().Send(destroyed);
  EXPECT_EQ(form->cbxGroup->count(), 2);
  // The choice falls to the friends group and does not return to the work group chosen at the
  // start.
  EXPECT_EQ(form->ChosenGroupId(), kFriendsGroupId);
  // The owner going away closes the dialog.
  QPointer<TAddPhoneFriendForm> open = form;
  // Only the announcement is sent; the owner itself still exists, so the dialog has to close by
  // its own doing.
  WindowCtx().SendOwnerComponentDestroying(m_owner.get());
  palvotest::SettlePosted();
  EXPECT_TRUE(open.isNull() || !open->isVisible());
}

// The update request goes out in both cases and comes first. A move follows only if the group box
// stands on a group other than the contact's own, from index 0, friends, to index 1, work.
TEST_F(PhoneDialogsTest, EditingAContactUpdatesItAndMovesItOnlyWhenItsGroupChanged) {
  const struct Case {
    const char* what;
    int groupIndex;
    QStringList moves;
  } cases[] = {
      {"same group", 0, {}},
      {"other group",
       1,
       {QStringLiteral("GroupMoveUserTo(2|%1|%2|%3)").arg(kFriendsGroupId).arg(kWorkGroupId).arg(kPatId)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InModalLoop([&] {
      auto* form = TQuarvVclfn::FindForm<TAddPhoneFriendForm>();
      ASSERT_NE(form, nullptr);
      EXPECT_EQ(form->windowTitle(), QStringLiteral("Pat 的资料"));
      EXPECT_EQ(form->edtMobilePhone->text(), kPatMobile);
      form->edtUsername->setText(QStringLiteral("Patricia"));
      form->edtTelePhone->setText(QStringLiteral("021-5"));
      form->cbxGroup->setCurrentIndex(c.groupIndex);
      form->btnOk->click();
    });
    bool ok = false;
    const QStringList made = Requests([&] { ok = TAddPhoneFriendForm::EditPhoneFriend(m_owner.get(), pat); });
    EXPECT_TRUE(ok);
    ASSERT_FALSE(made.isEmpty());
    EXPECT_TRUE(made[0].startsWith(QStringLiteral("ImUpdatePhoneFriend(%1|").arg(kPatId)))
        << made[0].toStdString();
    EXPECT_TRUE(made[0].contains(QStringLiteral("username=\"Patricia\""))) << made[0].toStdString();
    EXPECT_EQ(made.mid(1), c.moves);
    EXPECT_EQ(pat->BaseInfo().Nickname, QStringLiteral("Patricia"));
    EXPECT_EQ(pat->BaseInfo().Telephone, QStringLiteral("021-5"));
    // The second case expects "Pat" in the window title again.
    pat->BaseInfo().Nickname = QStringLiteral("Pat");
  }
  // A contact in no friend group of mine is not edited.
  friends->RefUserList().Remove(pat);
  // No step is prepared for a modal loop here: the call has to return before it opens a dialog.
  EXPECT_FALSE(TAddPhoneFriendForm::EditPhoneFriend(m_owner.get(), pat));
}

// The chooser looks at the tree's selection at a fixed interval, so each change of selected takes
// effect only after the clock has moved by kCheckIntervalMs.
TEST_F(PhoneDialogsTest, TheNumberChooserOffersTheChosenContactsNumbersWithin200Ms) {
  auto* form = CreateForm<TPhoneSelectUserForm>(m_owner.get());
  form->show();
  ASSERT_NE(tree, nullptr);
  EXPECT_FALSE(form->btnOk->isEnabled());
  tree->selected = {bob};
  m_clock.Advance(TPhoneSelectUserForm::kCheckIntervalMs);
  EXPECT_TRUE(form->rbNumber1->isVisible());
  EXPECT_TRUE(form->rbNumber2->isVisible());
  EXPECT_EQ(form->rbNumber1->text(), kBobMobile);
  EXPECT_EQ(form->rbNumber2->text(), kBobTelephone);
  EXPECT_TRUE(form->btnOk->isEnabled());
  form->rbNumber2->setChecked(true);
  // Another check with Bob still selected must not put the choice back to the first number.
  m_clock.Advance(TPhoneSelectUserForm::kCheckIntervalMs);
  EXPECT_EQ(form->ChosenNumber(), kBobTelephone) << "a checked button stays checked";
  tree->selected = {pat};
  m_clock.Advance(TPhoneSelectUserForm::kCheckIntervalMs);
  EXPECT_TRUE(form->rbNumber1->isVisible());
  EXPECT_FALSE(form->rbNumber2->isVisible());
  // Pat has one number, so the button checked before is hidden and the choice has to move to the
  // one that is left.
  EXPECT_EQ(form->ChosenNumber(), kPatMobile);
  tree->selected = {};
  m_clock.Advance(TPhoneSelectUserForm::kCheckIntervalMs);
  EXPECT_FALSE(form->rbNumber1->isVisible());
  EXPECT_FALSE(form->btnOk->isEnabled());
  // Deleted before Execute, so that FindForm below can only find the dialog opened there.
  delete form;
  // Through Execute, the answer is the checked number.
  InModalLoop([this] {
    // Set inside the loop, when the new dialog and its tree exist.
    tree->selected = {bob};
    m_clock.Advance(TPhoneSelectUserForm::kCheckIntervalMs);
    TQuarvVclfn::FindForm<TPhoneSelectUserForm>()->btnOk->click();
  });
  QString number;
  EXPECT_TRUE(TPhoneSelectUserForm::Execute(m_owner.get(), number));
  EXPECT_EQ(number, kBobMobile);
}

TEST_F(PhoneDialogsTest, TheContactChooserListsEachPhoneContactOnceAndWantsAChoice) {
  // Pat is now in two groups, which would list him twice if the groups were simply put one after
  // the other.
  work->RefUserList().Add(pat);
  TUser* sam = NewMobileUser(9202, QStringLiteral("Sam"), QStringLiteral("0755-1"));
  sam->BaseInfo().AccountType = 3;
  work->RefUserList().Add(sam);
  auto* form = CreateForm<TPhoneAddFriendToForm>(m_owner.get());
  form->show();
  QList<TListUser*> shown;
  form->lbUsers->GetShownUsers(shown);
  EXPECT_EQ(shown, (QList<TListUser*>{pat, sam})) << "Bob is no phone contact; Pat is listed once";
  form->btnOk->click();
  EXPECT_EQ(boxes, QStringList{QStringLiteral("请选择需要添加到的联系人。")});
  EXPECT_TRUE(form->isVisible());
  delete form;
  InModalLoop([] {
    auto* chooser = TQuarvVclfn::FindForm<TPhoneAddFriendToForm>();
    chooser->lbUsers->setFocus();
    // The first step down takes Pat, the second Sam; Enter on the list then accepts like the OK
    // button.
    QTest::keyClick(chooser->lbUsers, Qt::Key_Down);
    QTest::keyClick(chooser->lbUsers, Qt::Key_Down);
    QTest::keyClick(chooser->lbUsers, Qt::Key_Return);
  });
  TUser* chosen = nullptr;
  EXPECT_TRUE(TPhoneAddFriendToForm::Execute(m_owner.get(), chosen));
  EXPECT_EQ(chosen, sam);
}

TEST_F(PhoneDialogsTest, EveryDialogIsTranslatedSkinnedAndReachableByTab) {
  TFadexPhone phone;
  phone.username = QStringLiteral("Pat Lee");
  phone.mobilephone = kPatMobile;
  phone.telephone = QStringLiteral("010-62000009");
  TAddPhoneFriendForm* contact = OpenContact(phone);
  const QList<QWidget*> order = {contact->edtUsername, contact->edtMobilePhone, contact->edtTelePhone,
                                 contact->cbxGroup,    contact->lblNewGroup,    contact->btnOk};
  for (int i = 0; i + 1 < order.size(); ++i) {
    QWidget* next = order[i]->nextInFocusChain();
    // The focus chain runs through labels and hidden widgets too, so those that Tab would pass
    // over are skipped before the comparison.
    while (!(next->focusPolicy() & Qt::TabFocus) || !next->isVisibleTo(contact))
      next = next->nextInFocusChain();
    EXPECT_EQ(next, order[i + 1]) << i;
  }
  // The chooser on the main window's contact tree, Bob chosen by keyboard.
  m_services->CreateSelUsersTree = &TSearchSelUsersTree::Create;
  auto* chooser = CreateForm<TPhoneSelectUserForm>(m_owner.get());
  chooser->show();
  chooser->frmSelUsers->Tree()->ExpandAll();
  QWidget* contacts = chooser->frmSelUsers->Tree()->Widget();
  contacts->setFocus();
  // The limit of 8 steps ends the search if Bob is never reached; the check of the number below
  // then fails. The clock moves with each step so that the chooser sees each selection.
  for (int i = 0; i < 8 && !chooser->frmSelUsers->Tree()->SelectedObjects().contains(bob); ++i) {
    QTest::keyClick(contacts, Qt::Key_Down);
    m_clock.Advance(TPhoneSelectUserForm::kCheckIntervalMs);
  }
  EXPECT_EQ(chooser->ChosenNumber(), kBobMobile);
  EXPECT_TRUE(chooser->rbNumber2->isVisible());
  auto* addTo = CreateForm<TPhoneAddFriendToForm>(m_owner.get());
  addTo->show();
  for (const TLook& look : AllLooks()) {
    SCOPED_TRACE((look.language + QLatin1Char(' ') + look.skin).toStdString());
    // Language, string tables and skin change in this order before the three open dialogs are
    // translated from them.
    palvotest::TShippedLanguageScope language(look.language);
    ResetStringTables();
    SetSkin(look.skin);
    const QString suffix = look.Suffix();
    const struct {
      TBaseForm* form;
      QString name;
    } shots[] = {{contact, QStringLiteral("contact-")},
                 {chooser, QStringLiteral("number-chooser-")},
                 {addTo, QStringLiteral("contact-chooser-")}};
    for (const auto& shot : shots) {
      shot.form->Translate();
      QCoreApplication::processEvents();
      EXPECT_TRUE(palvotest::SaveWindowScreenshot(shot.form, shot.name + suffix));
      if (look.language == QStringLiteral("en_us"))
        EXPECT_EQ(palvotest::HanTexts(shot.form), QStringList()) << shot.name.toStdString();
    }
  }
  ResetStringTables();
  SetSkin(TSkinObject::DefaultSkinName());
  // The dialogs' own texts, recorded on new dialogs that show no user data.
  delete chooser;
  delete addTo;
  chooser = CreateForm<TPhoneSelectUserForm>(m_owner.get());
  addTo = CreateForm<TPhoneAddFriendToForm>(m_owner.get());
  for (TBaseForm* form :
       std::initializer_list<TBaseForm*>{CreateForm<TAddPhoneFriendForm>(m_owner.get()), chooser, addTo})
    EXPECT_EQ(palvotest::MissingLanguageKeys(form), QStringList()) << form->objectName().toStdString();
  delete chooser;
  delete addTo;
}

}  // namespace
}  // namespace quarv::servicestest
