// The recording settings dialog: the module's report on the sliders, the
// screens and the folder, the folder check, what OK sends, the folder
// browser, the conference window's end, words, skins and pictures.

#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>

#include "ConfToolsTest.h"
#include "OffscreenScreens.h"
#include "quarv/FormOpeners.h"
#include "quarv/QuarvPathDialog.h"
#include "quarv/QuarvSystem.h"
#include "quarv/QuarvTranslator.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/RecordMsgs.h"
#include "quarv/UIQMsgs.h"
#include "quarv/VideoRecordSettingsFrm.h"
#include "quarv/WindowContext.h"

namespace quarv::conftoolstest {
namespace {

// The rtmpurl attribute has no control in the dialog, so finding it in the reply shows that hidden
// settings survive. The path is escaped because it stands inside an attribute.
QString ReportXml(int fps, int bps, const QString& path, int display) {
  return QStringLiteral(
             "<xml recpath=\"%1\" rtmpurl=\"rtmp://127.0.0.1/live/key\" rectype=\"5\" recfps=\"%2\" "
             "recbps=\"%3\" recdisplay=\"%4\"/>")
      .arg(path.toHtmlEscaped())
      .arg(fps)
      .arg(bps)
      .arg(display);
}

// Fixture that answers folder browsers through folderAnswer and passes other dialogs to the
// handler the base fixture installed. Tests drive the form directly or through Execute, and
// compare the recording requests that were sent.
class VideoRecordSettings : public ConfToolsTest {
 protected:
  void SetUp() override {
    ConfToolsTest::SetUp();
    // The previous handler is copied before it is replaced, so the new one can still call it.
    const auto boxes = m_services->RunDialog;
    m_services->RunDialog = [this, boxes](QDialog& dialog) {
      if (auto* folders = qobject_cast<QFileDialog*>(&dialog)) {
        ++browsers;
        // With no answer set, the browser counts as cancelled.
        return folderAnswer ? folderAnswer(*folders) : static_cast<int>(QDialog::Rejected);
      }
      return boxes(dialog);
    };
    owner = std::make_unique<QWidget>();
  }
  void TearDown() override {
    // The form goes first: its destructor still uses the window context, which must outlive it. If
    // the form is already gone, the pointer is null and nothing happens.
    delete form.data();
    owner.reset();
    ConfToolsTest::TearDown();
  }

  // Runs the action and returns the texts of these two requests, so an empty list means that
  // neither was sent.
  QStringList Sent(const std::function<void()>& action) {
    return appcoretest::RequestTexts(Recorder(), action,
                                     {"RecordGetRecordSettings", "RecordSetRecordSettings"});
  }

  // The dialog open, shown without its modal loop; it asked for the settings.
  void Open() {
    EXPECT_EQ(Sent([&] {
                form = CreateForm<TVideoRecordSettingsForm>(owner.get());
                form->show();
              }),
              QStringList{QStringLiteral("RecordGetRecordSettings()")});
  }

  // The form handles the message within Send, so tests can check the controls right after. The
  // bytes live until Send has returned.
  static void Report(const QString& xml) {
    const QByteArray data = xml.toUtf8();
    TRecordSettingsReportMsg msg;
    msg.SetData(data.constData(), data.size());
    WindowCtx().Bus().Send(msg);
  }

  // Clicks OK without a modal loop; the outcome is then read from ModalResult.
  QStringList Ok() {
    return Sent([&] { form->btnOk->click(); });
  }

  QTemporaryDir dir;
  std::unique_ptr<QWidget> owner;
  // Becomes null when the form is destroyed, which the tests use to see that it is gone.
  QPointer<TVideoRecordSettingsForm> form;
  std::function<int(QFileDialog&)> folderAnswer;
  int browsers = 0;
};

TEST_F(VideoRecordSettings, TheReportFillsTheDialogAndOkSendsTheSettingsBack) {
  Open();
  EXPECT_FALSE(form->SettingsLoaded());
  EXPECT_EQ(form->trbFPS->value(), 1);
  EXPECT_EQ(form->trbBPS->value(), 1);
  // One monitor: the screens cannot be chosen; the reported one goes back.
  EXPECT_FALSE(form->rbDisplay->isEnabled());
  // 20 is entry 3 of the smoothness table and 9 is entry 3 of the clarity table, hence position 3
  // on both sliders. Display 1 is the extended screen, but the main button stays checked because
  // the group is disabled.
  Report(ReportXml(20, 9, dir.path(), 1));
  EXPECT_TRUE(form->SettingsLoaded());
  EXPECT_EQ(form->trbFPS->value(), 3);
  EXPECT_EQ(form->trbBPS->value(), 3);
  EXPECT_EQ(form->edtSavePath->text(), dir.path());
  EXPECT_TRUE(form->rbMainDisplay->isChecked());

  // Values off the tables leave the sliders; a report that does not parse
  // changes nothing.
  Report(ReportXml(15, 7, dir.path(), 1));
  // 15 and 7 lie between table entries and are not rounded to a neighbour.
  EXPECT_EQ(form->trbFPS->value(), 3);
  EXPECT_EQ(form->trbBPS->value(), 3);
  // The element is never closed, so parsing fails before the new path can reach the folder box.
  Report(QStringLiteral("<xml recpath=\"/elsewhere\""));
  EXPECT_EQ(form->edtSavePath->text(), dir.path());

  // Position 4 stands for 25 and position 0 for 1, as the request below shows.
  form->trbFPS->setValue(4);
  form->trbBPS->setValue(0);
  // Tested trimmed, sent as typed.
  form->edtSavePath->setText(dir.path() + QStringLiteral(" "));
  // The reply carries recdisplay 1 although the main button is checked, because a disabled group
  // does not overwrite the reported value.
  EXPECT_EQ(Ok(), QStringList{QStringLiteral("RecordSetRecordSettings(<TFadexVideoRecordParam recbps=\"1\" "
                                             "recfps=\"25\" recpath=\"%1 \" "
                                             "rtmpurl=\"rtmp://127.0.0.1/live/key\" recdisplay=\"1\"/>\r\n)")
                                  .arg(dir.path())});
  EXPECT_EQ(boxes, QStringList{});
  EXPECT_EQ(form->ModalResult(), mrOk);
}

TEST_F(VideoRecordSettings, FolderChecksAndOkWithoutAReport) {
  // A plain file where the path needs a folder makes "plain/sub" impossible to create, whatever
  // rights the test runs with.
  QFile plain(dir.filePath(QStringLiteral("plain")));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  Open();
  const QString bad = dir.filePath(QStringLiteral("plain/sub"));
  for (const QString& typed : {bad, QStringLiteral("  ")}) {
    SCOPED_TRACE(typed.toStdString());
    boxes.clear();
    form->edtSavePath->setText(typed);
    // The focus is moved away first, so the last check shows that the refusal itself brought it
    // back to the folder box.
    form->btnCancel->setFocus();
    EXPECT_EQ(Ok(), QStringList{});
    // No modal result means that the dialog stays open.
    EXPECT_EQ(form->ModalResult(), mrNone);
    EXPECT_EQ(boxes, QStringList{WideFormat(AppStr().PathInvalidOrReadOnlyFmt, typed.trimmed())});
    EXPECT_EQ(form->focusWidget(), form->edtSavePath);
  }
  // A missing folder is made; with no report nothing is sent.
  boxes.clear();
  form->edtSavePath->setText(dir.filePath(QStringLiteral("new")));
  EXPECT_EQ(Ok(), QStringList{});
  EXPECT_EQ(boxes, QStringList{});
  EXPECT_EQ(form->ModalResult(), mrOk);
  EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("new"))).isDir());
}

TEST_F(VideoRecordSettings, TheBrowserReplacesTheFolderAndGoesWithTheConferenceWindow) {
  Open();
  Report(ReportXml(5, 3, dir.path(), 0));
  const QString chosen = dir.filePath(QStringLiteral("chosen"));
  ASSERT_TRUE(QDir().mkpath(chosen));
  // Checks, while the browser is up, that it has the caption, starts in the folder shown in the
  // form and can be reached through PathDialog.
  folderAnswer = [&](QFileDialog& dialog) {
    EXPECT_EQ(dialog.windowTitle(), AppStr().BrowseForFolder);
    EXPECT_EQ(QDir(dialog.directory()).absolutePath(), QDir(dir.path()).absolutePath());
    EXPECT_EQ(form->PathDialog()->Window(), &dialog);
    dialog.selectFile(chosen);
    return static_cast<int>(QDialog::Accepted);
  };
  form->btnSavePath->click();
  EXPECT_EQ(browsers, 0);  // deferred to the event loop
  QCoreApplication::processEvents();
  EXPECT_EQ(browsers, 1);
  // The chosen folder comes back with a slash at its end.
  EXPECT_EQ(form->edtSavePath->text(), chosen + QLatin1Char('/'));
  EXPECT_EQ(form->PathDialog(), nullptr);

  // The conference window ends while the browser is open: both close.
  bool rejected = false;
  folderAnswer = [&](QFileDialog& dialog) {
    QObject::connect(&dialog, &QDialog::rejected, [&] { rejected = true; });
    // Sent from inside the browser's run, so the form's handler finds m_pathDialog set and rejects
    // this very dialog.
    WindowCtx().SendNewMsg(TUIConfMainFormDestroyedMsg::StaticClassInfo());
    return dialog.result();
  };
  // The earlier form is deleted so that FindForm can only find the one Execute creates.
  delete form.data();
  // Starts as true, so the check below proves that Execute returned false.
  bool ok = true;
  // Execute blocks, so the step is queued beforehand and runs inside its modal loop.
  QTimer::singleShot(0, qApp, [&] {
    form = TQuarvVclfn::FindForm<TVideoRecordSettingsForm>();
    ASSERT_FALSE(form.isNull());
    form->BrowseFolder();
  });
  EXPECT_EQ(Sent([&] { ok = TVideoRecordSettingsForm::Execute(owner.get()); }),
            QStringList{QStringLiteral("RecordGetRecordSettings()")});
  EXPECT_FALSE(ok);
  EXPECT_TRUE(rejected);
  // Execute deleted the form before it returned.
  EXPECT_TRUE(form.isNull());
}

TEST_F(VideoRecordSettings, TheTitleBarsEntryRunsTheDialog) {
  TFormOpeners& openers = FormOpenersIn(*m_services);
  ASSERT_TRUE(static_cast<bool>(openers.ShowRecordSettings));
  // Queued first because ShowRecordSettings does not return until the dialog is closed.
  QTimer::singleShot(0, qApp, [] {
    auto* open = TQuarvVclfn::FindForm<TVideoRecordSettingsForm>();
    ASSERT_NE(open, nullptr);
    open->btnCancel->click();
  });
  EXPECT_EQ(Sent([&] { openers.ShowRecordSettings(owner.get()); }),
            QStringList{QStringLiteral("RecordGetRecordSettings()")});
  EXPECT_EQ(TQuarvVclfn::FindForm<TVideoRecordSettingsForm>(), nullptr);
}

// Two monitors (a child on Qt's offscreen screens): the screen is chosen.
TEST_F(VideoRecordSettings, OnTwoMonitorsTheChosenScreenIsSent) {
  // The test runs in two processes. Without the variable it starts a child with two screens; the
  // child finds the variable set and does the real checks here.
  if (qEnvironmentVariableIsSet("PALVO_RECORD_SCREENS")) {
    Open();
    ASSERT_TRUE(form->rbDisplay->isEnabled());
    Report(ReportXml(5, 3, dir.path(), 1));
    EXPECT_TRUE(form->rbExtendedDisplay->isChecked());
    // The report chose the extended screen, so a 0 in the request can only come from this change.
    form->rbMainDisplay->setChecked(true);
    const QStringList sent = Ok();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent.front().contains(QStringLiteral("recdisplay=\"0\""))) << sent.front().toStdString();
    // Leaves before the call below, or the child would start a child of its own.
    return;
  }
  EXPECT_EQ(palvotest::RunOnOffscreenScreens(
                R"([{"name": "left", "x": 0, "y": 0, "width": 1280, "height": 800},
                    {"name": "right", "x": 1280, "y": 0, "width": 1024, "height": 768}])",
                QStringLiteral("PALVO_RECORD_SCREENS"),
                QStringLiteral("VideoRecordSettings.OnTwoMonitorsTheChosenScreenIsSent")),
            "");
}

TEST_F(VideoRecordSettings, IsTranslatedSkinnedAndLooksFinished) {
  SaveScreenshots(
      QStringLiteral("recording/VideoRecordSettingsForm"),
      [&]() -> QWidget* {
        Open();
        // 10 and 6 are the middle table entries, so both sliders stand at position 2 in the
        // pictures.
        Report(ReportXml(10, 6, QStringLiteral("/home/alice/Recordings/"), 0));
        EXPECT_EQ(palvotest::MissingLanguageKeys(form), QStringList());
        // The English words are checked only when the English language file is loaded; the check
        // for missing keys runs for each window made here.
        if (Translator().FileName().contains(QStringLiteral("en_us"))) {
          EXPECT_EQ(palvotest::HanTexts(form), QStringList());
          EXPECT_EQ(form->windowTitle(), QStringLiteral("Recording Settings"));
          EXPECT_EQ(form->rbExtendedDisplay->text(), QStringLiteral("Extended screen"));
        }
        return form;
      },
      [](QWidget* window) { delete window; });
}

}  // namespace
}  // namespace quarv::conftoolstest
