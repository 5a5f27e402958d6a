// The document chooser: the guest's file dialog at once, the filtered list
// and its count, a double click, two checked documents, the refusals (an
// empty file, a running print, offline, a lost presenter role), the
// conference window's end, texts and screenshots.

#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "DataAreaTest.h"
#include "quarv/ImMsgs.h"
#include "quarv/PersonalSpaceFileListBox.h"
#include "quarv/PlaceholderEdit.h"
#include "quarv/QuarvOpenDialog.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/SelectDocShareFileFrm.h"
#include "quarv/WBoardMsgs.h"
#include "util/ParamXml.h"

namespace quarv::dataareatest {
namespace {

const QByteArray kDocs =
    "<filelist><file id='d1' name='REPORT.DOC' page='12' size='2048' time='1767225600' url='/docs/d1'/>"
    "<file id='d2' name='plan.ppt' page='3' size='10' time='0' url='/docs/d2'/>"
    "<file id='d3' name='budget report.xls' page='2' size='99' time='0' url='/docs/d3'/></filelist>";

class SelectDocShareFileFormTest : public DataAreaTest {
 protected:
  // The plain widget takes the place of the conference window as owner. Each test starts as
  // presenter, and the listener counts layout notifications so that tests can tell one change from
  // several.
  void SetUp() override {
    DataAreaTest::SetUp();
    owner = std::make_unique<QWidget>();
    SetPresenter(true);
    m_app->Bus().AddListener<TUIConfLayoutChangedMsg>(owner.get(),
                                                      [this](TUIConfLayoutChangedMsg&) { ++layoutChanges; });
  }
  void TearDown() override {
    owner.reset();
    DataAreaTest::TearDown();
  }

  // Runs Execute; while the form is open, during() sees it (and may end it).
  bool Run(const std::function<void(TSelectDocShareFileForm*)>& during) {
    bool seen = false;
    QTimer::singleShot(0, [&] {
      auto* form = TQuarvVclfn::FindForm<TSelectDocShareFileForm>();
      if (form == nullptr) return;
      seen = true;
      during(form);
    });
    const bool ok = TSelectDocShareFileForm::Execute(owner.get());
    EXPECT_TRUE(seen);
    return ok;
  }

  // Delivers the list the way the whiteboard module would, over the bus. Send calls the listeners
  // directly, so the rows can be checked on the next line.
  void SendDocs() {
    TWBoardServerDocListReportMsg msg;
    msg.UserID = kMyId;
    msg.SetData(kDocs.constData(), kDocs.size());
    m_app->Bus().Send(msg);
  }

  // The file dialog chooses the path.
  void ChooseFile(const QString& path) {
    // Any dialog other than a file dialog is rejected, so an unexpected one cannot pass for a
    // chosen file.
    answer = [path](QDialog& dialog) {
      auto* files = qobject_cast<QFileDialog*>(&dialog);
      if (files == nullptr) return static_cast<int>(QDialog::Rejected);
      files->selectFile(path);
      return static_cast<int>(QDialog::Accepted);
    };
  }

  // The QFile closes when the function returns, so the content is on disk before the form reads
  // the size. Empty content gives a file of 0 bytes.
  QString WriteFile(const QString& name, const QByteArray& content) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
  }

  std::unique_ptr<QWidget> owner;
  QTemporaryDir dir;
  int layoutChanges = 0;
};

TEST_F(SelectDocShareFileFormTest, GuestSharesAtOnceWithoutTheCloud) {
  me->BaseInfo().AccountType = 2;
  const QString path = WriteFile(QStringLiteral("notes.txt"), "hello");
  ChooseFile(path);
  bool ok = false;
  // Through the opener the conference tool bar calls.
  ASSERT_TRUE(m_openers->SelectDocShareFile);
  const QStringList made = Requests([&] { ok = m_openers->SelectDocShareFile(owner.get()); });
  EXPECT_TRUE(ok);
  // The last field is the save flag: 0, because Execute clears the check for guests. A member's
  // share in LocalSharesAndTheirRefusals carries 1 there.
  EXPECT_EQ(made.filter(QStringLiteral("WBoard")),
            QStringList{QStringLiteral("WBoardCreateDocShare(4|880201|%1|0)").arg(path)});
  EXPECT_EQ(dialogs, QStringList{QStringLiteral("QFileDialog")});
  EXPECT_EQ(conf->Layout().DataOpLayout, cdleDocShare);
  EXPECT_EQ(layoutChanges, 1);
}

TEST_F(SelectDocShareFileFormTest, SearchFiltersAndCounts) {
  bool checked = false;
  const QStringList made = Requests([&] {
    Run([&](TSelectDocShareFileForm* form) {
      SendDocs();
      EXPECT_EQ(form->pnlFileCount->text(), QStringLiteral("共 3 个文件"));
      // The mixed case is deliberate: it has to match both REPORT.DOC and "budget report.xls" but
      // not plan.ppt, which leaves 2 of 3.
      form->edtSearch->setText(QStringLiteral("rePORT"));
      EXPECT_EQ(form->lbFiles->GetCount(), 2);
      EXPECT_EQ(form->pnlFileCount->text(), QStringLiteral("共 2 个文件"));
      EXPECT_FALSE(form->btnOk->isEnabled());
      form->btnClear->click();
      EXPECT_EQ(form->lbFiles->GetCount(), 3);
      // Set at the end of the callback and tested outside, so a callback that did not get this far
      // fails the test.
      checked = true;
      form->btnCancel->click();
    });
  });
  EXPECT_TRUE(checked);
  // The list request is the only one, so searching and clearing work on the list already loaded.
  EXPECT_EQ(made, QStringList{QStringLiteral("WBoardEnumServerDocs()")});
}

TEST_F(SelectDocShareFileFormTest, DoubleClickSharesExactlyThatDocument) {
  bool ok = false;
  const QStringList made = Requests([&] {
    ok = Run([&](TSelectDocShareFileForm* form) {
      SendDocs();
      // Documents 0 and 2 are checked beforehand and document 1 is double-clicked. Only d2 may be
      // sent, which shows that ShareOnly drops the earlier check marks.
      form->lbFiles->Files().GetItem(0)->Checked = true;
      form->lbFiles->Files().GetItem(2)->Checked = true;
      form->lbFiles->resize(600, 300);
      // One row height plus 10 pixels lies inside the second row, index 1. The resize above makes
      // sure the list is tall enough to contain that point.
      const QPoint row2(40, TPersonalSpaceFileListBox::kRowHeight + 10);
      QTest::mouseDClick(form->lbFiles->viewport(), Qt::LeftButton, Qt::NoModifier, row2);
    });
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(made.filter(QStringLiteral("WBoard")),
            (QStringList{QStringLiteral("WBoardEnumServerDocs()"),
                         QStringLiteral("WBoardCreateFromServerDoc(4|880201|d2|plan.ppt|10|3|/docs/d2)")}));
  EXPECT_EQ(layoutChanges, 1);
}

TEST_F(SelectDocShareFileFormTest, TwoCheckedDocumentsTwoRequestsOneLayoutChange) {
  const QStringList made = Requests([&] {
                             EXPECT_TRUE(Run([&](TSelectDocShareFileForm* form) {
                               SendDocs();
                               form->lbFiles->Files().GetItem(0)->Checked = true;
                               form->lbFiles->Files().GetItem(1)->Checked = true;
                               // Setting Checked directly tells the form nothing, and the timer
                               // has not ticked yet. The refresh enables OK at once, without which
                               // the click below would be ignored.
                               form->RefreshList();
                               ASSERT_TRUE(form->btnOk->isEnabled());
                               form->btnOk->click();
                             }));
                           }).filter(QStringLiteral("WBoard"));
  // One request for the list from the first show, then one share for each checked document, in
  // list order.
  ASSERT_EQ(made.size(), 3);
  EXPECT_TRUE(made.at(1).startsWith(QStringLiteral("WBoardCreateFromServerDoc(4|880201|d1|")));
  EXPECT_TRUE(made.at(2).startsWith(QStringLiteral("WBoardCreateFromServerDoc(4|880201|d2|")));
  EXPECT_EQ(layoutChanges, 1);
  EXPECT_EQ(conf->Layout().DataOpLayout, cdleDocShare);
}

TEST_F(SelectDocShareFileFormTest, LocalSharesAndTheirRefusals) {
  const QString empty = WriteFile(QStringLiteral("empty.doc"), QByteArray());
  const QString full = WriteFile(QStringLiteral("plan.pptx"), "pptx");
  struct Case {
    const char* name;
    QString path;
    bool printing;
    bool presenter;
    QString request;
    const char* box;
  };
  // An empty request means that the share must be refused, and a null box that no message may
  // appear. Losing the presenter role is such a silent refusal.
  const Case cases[] = {
      {"empty file", empty, false, true, QString(), "empty.doc"},
      {"printing", full, true, true, QString(), "系统正在进行文档打印作业"},
      {"no longer presenter", full, false, false, QString(), nullptr},
      {"shared", full, false, true, QStringLiteral("WBoardCreateDocShare(4|880201|%1|1)").arg(full), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.clear();
    ConfState().PrintingWBoardID = c.printing ? QStringLiteral("WB-9") : QString();
    ChooseFile(c.path);
    bool result = true;
    const QStringList made = Requests([&] {
      result = Run([&](TSelectDocShareFileForm* form) {
        // The role goes only after the form is open, so the refusal comes from the check that
        // ShareLocal makes after its file dialog.
        if (!c.presenter) me->ConfUserInfo().ControlState = 1;
        const bool shared = form->ShareLocal();
        EXPECT_EQ(shared, !c.request.isEmpty());
        // After the empty file and the running print the form is still open, and without the
        // cancel Run would not return. A lost role has already set mrCancel.
        if (!shared && form->InModalLoop() && form->isVisible()) form->btnCancel->click();
      });
    });
    // Restores the presenter for the next case, since the user object is shared by all of them.
    me->ConfUserInfo().ControlState = 3;
    EXPECT_EQ(result, !c.request.isEmpty());
    QStringList shares = made.filter(QStringLiteral("WBoardCreateDocShare"));
    EXPECT_EQ(shares, c.request.isEmpty() ? QStringList() : QStringList{c.request});
    if (c.box != nullptr) {
      ASSERT_EQ(boxes.size(), 1);
      EXPECT_TRUE(boxes.first().contains(QString::fromUtf8(c.box))) << boxes.first().toStdString();
    } else {
      EXPECT_TRUE(boxes.isEmpty());
    }
  }
  ConfState().PrintingWBoardID.clear();
}

// Only ShareLocal looks at the running print, so a personal space document still goes out while
// PrintingWBoardID is set.
TEST_F(SelectDocShareFileFormTest, PersonalSpaceSharesWhilePrinting) {
  ConfState().PrintingWBoardID = QStringLiteral("WB-9");
  const QStringList made = Requests([&] {
    Run([&](TSelectDocShareFileForm* form) {
      SendDocs();
      form->ShareOnly(0);
    });
  });
  EXPECT_EQ(made.filter(QStringLiteral("WBoardCreateFromServerDoc")).size(), 1);
  ConfState().PrintingWBoardID.clear();
}

TEST_F(SelectDocShareFileFormTest, ConferenceWindowsEndClosesFormAndFileDialog) {
  bool dialogOpen = false;
  answer = [&](QDialog& dialog) {
    // Runs while the file dialog is open. The message makes the form reject that dialog and close
    // itself, and dialog.result() then hands back the outcome the form caused, not one chosen by
    // the test.
    dialogOpen = qobject_cast<QFileDialog*>(&dialog) != nullptr;
    TUIConfMainFormDestroyedMsg destroyed;
    m_app->Bus().Send(destroyed);
    return dialog.result();
  };
  const QStringList made = Requests(
      [&] { EXPECT_FALSE(Run([&](TSelectDocShareFileForm* form) { form->btnShareLocal->click(); })); });
  EXPECT_TRUE(dialogOpen);
  EXPECT_TRUE(made.filter(QStringLiteral("WBoardCreateDocShare")).isEmpty());
  EXPECT_EQ(TQuarvVclfn::FindForm<TSelectDocShareFileForm>(), nullptr);
}

TEST_F(SelectDocShareFileFormTest, OfflineNothingIsSent) {
  const QString full = WriteFile(QStringLiteral("plan.pdf"), "pdf");
  ChooseFile(full);
  const QStringList made = Requests([&] {
    Run([&](TSelectDocShareFileForm* form) {
      SendDocs();
      // The connection drops after the list has arrived, so there is a document to check and the
      // OK button can be enabled. The refusal therefore comes from CanApply, not from a disabled
      // button.
      InjectAndWait<TImServerDisconnectedMsg>(hubrix::msg::kOnImDisconnected, ::ParamXml().ToString());
      form->lbFiles->Files().GetItem(0)->Checked = true;
      form->RefreshList();
      form->btnOk->click();
      EXPECT_FALSE(form->ShareLocal());
      // CanApply refuses before it hides the form, so the user keeps the selection.
      EXPECT_TRUE(form->isVisible());
      form->btnCancel->click();
    });
  });
  EXPECT_EQ(made, QStringList{QStringLiteral("WBoardEnumServerDocs()")});
  // Two refused attempts, OK and the local share, with at least one message for each.
  EXPECT_GE(boxes.size(), 2);
}

TEST_F(SelectDocShareFileFormTest, TranslatedAndDrawn) {
  {
    palvotest::TShippedLanguageScope scope(QStringLiteral("en_us"));
    Run([&](TSelectDocShareFileForm* form) {
      // With the English texts loaded no key may be missing, and no Chinese text may be left from
      // the defaults that Translate assigns.
      EXPECT_EQ(palvotest::MissingLanguageKeys(form), QStringList());
      EXPECT_EQ(palvotest::HanTexts(form), QStringList());
      form->btnCancel->click();
    });
  }
  SaveScreenshots(
      QStringLiteral("chooser"),
      [this]() -> QWidget* {
        // Created directly, not through Execute, so no modal loop blocks the screenshot; the last
        // lambda deletes the form instead.
        auto* form = CreateForm<TSelectDocShareFileForm>(owner.get());
        form->show();
        SendDocs();
        // The filter leaves two of the three documents and the first of them is checked, so the
        // picture shows a checked and an unchecked row with OK enabled.
        form->edtSearch->setText(QStringLiteral("report"));
        form->lbFiles->Files().GetItem(0)->Checked = true;
        form->RefreshList();
        return form;
      },
      [](QWidget* form) { delete form; });
}

}  // namespace
}  // namespace quarv::dataareatest
