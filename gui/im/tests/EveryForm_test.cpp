// Every registered form of the program's libraries (FormClassRegistry.h)
// as a user meets it, in each skin the chooser offers and in both shipped
// languages: its caption is its own, never empty nor a class name, its
// screenshot shows a finished window (GuiWindowCheck.h; not for the
// notices, cards and pop-ups, which show only what they are given), and
// Escape closes it, also while the focus is in a read-only text box, where
// Enter presses the dialog's OK button. The screenshots go to
// <build>/screenshots/im/forms/<skin>-<language>/<class>.png.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include "AppCoreTest.h"
#include "GuiWindowCheck.h"
#include "quarv/BaseDialogFrm.h"
#include "quarv/BaseFram.h"
#include "quarv/FormClassRegistry.h"
#include "quarv/GuiTimer.h"
#include "quarv/IMWindows.h"
#include "quarv/ImportHistoryFrm.h"
#include "quarv/IniImage.h"
#include "quarv/MediaWindows.h"
#include "quarv/MyConfig.h"
#include "quarv/OptionsWindows.h"
#include "quarv/PalvoConsts.h"
#include "quarv/QuarvOpenDialog.h"
#include "quarv/QuarvTranslator.h"
#include "quarv/SkinObject.h"
#include "quarv/User.h"

namespace quarv::appcoretest {
namespace everyformtest {

constexpr int64_t kMyId = 9101;

QString ClassName(const TFormClassEntry& entry) {
  QString name = QString::fromLatin1(entry.Class->className());
  return name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
}

// A registered class made for a look, and freed with its host.
struct TMadeForm {
  std::unique_ptr<QWidget> host;
  QWidget* form = nullptr;
};

TMadeForm MakeForm(const TFormClassEntry& entry) {
  TMadeForm made;
  made.host = std::make_unique<QWidget>();
  made.host->resize(640, 480);
  made.form = entry.Create(made.host.get());
  return made;
}

// The Chinese language's own name, as the language chooser lists it.
QString ChineseName() {
  return palvotest::ShippedLanguage(QStringLiteral("zh_cn"))
      .ReadString(QStringLiteral("Language"), QStringLiteral("Name"), QString());
}

// The bases of the forms: a user meets only their subclasses, each with a
// caption of its own.
bool IsBase(const TFormClassEntry& entry) { return ClassName(entry).startsWith(QLatin1String("TBase")); }

// A read-only text box of the form that can take the focus.
QWidget* ReadOnlyTextBox(QWidget* form) {
  for (QWidget* child : form->findChildren<QWidget*>()) {
    if (!child->isVisibleTo(form) || child->focusPolicy() == Qt::NoFocus) continue;
    if (auto* plain = qobject_cast<QPlainTextEdit*>(child); plain != nullptr && plain->isReadOnly())
      return child;
    if (auto* rich = qobject_cast<QTextEdit*>(child); rich != nullptr && rich->isReadOnly()) return child;
    if (auto* line = qobject_cast<QLineEdit*>(child); line != nullptr && line->isReadOnly()) return child;
  }
  return nullptr;
}

class EveryForm : public AppCoreTest {
 protected:
  void SetUp() override {
    AppCoreTest::SetUp();
    InstallMyConfigFactory(*m_services);
    // The windows of the program's libraries, as the program registers them.
    RegisterIMWindows(*m_services);
    RegisterOptionsWindows(*m_services);
    RegisterMediaWindows(*m_services);
    m_services->ManualClock = &m_clock;
    // Nothing the forms ask or open blocks the walk.
    m_services->RunDialog = [](QDialog&) { return static_cast<int>(QDialog::Rejected); };
    m_services->RunPopupMenu = [](QMenu*, const QPoint&) {};
    m_services->OpenUrl = [](const QUrl&) { return true; };
    m_services->StartProcess = [](const QString&, const QStringList&, const QString&) { return true; };
    LogIn(kMyId, 1700000000, usOnline, QStringLiteral("db1"));
    m_app->Me()->BaseInfo().Nickname = QStringLiteral("Alice");
  }
  void TearDown() override {
    SkinObject().SetSkinName(TSkinObject::DefaultSkinName());
    ResetStringTables();
    AppCoreTest::TearDown();
  }

  void UseSkin(const QString& skin) {
    SkinObject().SetSkinName(skin);
    m_app->SetSkinPath(SkinObject().GetSkinDirectory());
  }

  // Runs the form modal; while it runs, act (the form shown) and then, when
  // the form is still in its loop, end it. False when the form was no
  // TBaseForm.
  static bool RunModal(QWidget* made, const std::function<void(TBaseForm& form)>& act) {
    auto* form = qobject_cast<TBaseForm*>(made);
    if (form == nullptr) return false;
    const QPointer<TBaseForm> guard(form);
    QTimer::singleShot(0, form, [guard, act] {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      act(*guard);
      if (guard && guard->InModalLoop() && guard->ModalResult() == mrNone) guard->SetModalResult(mrAbort);
    });
    form->ShowModal();
    if (guard) delete guard.data();
    return true;
  }

  // Whether the key pressed at the widget ended the form's modal loop.
  static bool KeyEnds(TBaseForm& form, QWidget* at, Qt::Key key) {
    const QPointer<TBaseForm> guard(&form);
    QTest::keyClick(at, key);
    return !guard || guard->ModalResult() != mrNone || !guard->isVisible();
  }

  TManualGuiClock m_clock;
};

TEST_F(EveryForm, HasItsCaptionAFinishedLookAndClosesWithEscape) {
  const QStringList skins = TSkinObject::GetChoosableSkinNames();
  ASSERT_GE(skins.size(), 2) << "the default skin and a second one to choose";
  int forms = 0;
  for (const QString& skin : skins) {
    UseSkin(skin);
    for (const QString& code : {QStringLiteral("en_us"), QStringLiteral("zh_cn")}) {
      // The language in force, its folder's texts (the rights, the agreement) too.
      LoadLanguage(code, QStringLiteral("Palvo"), QStringLiteral("zh_cn"));
      palvotest::TShippedLanguageScope language(code);
      ResetStringTables();
      for (const TFormClassEntry& entry : FormClasses()) {
        const QString name = ClassName(entry);
        SCOPED_TRACE((name + QLatin1Char(' ') + skin + QLatin1Char(' ') + code).toStdString());
        TMadeForm made = MakeForm(entry);
        if (qobject_cast<TBaseFrame*>(made.form) != nullptr || qobject_cast<TBaseForm*>(made.form) == nullptr)
          continue;
        ++forms;
        bool escaped = false;
        RunModal(made.form, [&](TBaseForm& form) {
          if (!IsBase(entry)) {
            EXPECT_EQ(palvotest::MissingLanguageKeys(&form).join(QLatin1Char('\n')).toStdString(), "");
            if (code == QLatin1String("en_us")) {
              // A language is listed by its own name.
              const QStringList han = palvotest::HanTexts(&form).filter(QRegularExpression(
                  QStringLiteral(" = (?!%1$)").arg(QRegularExpression::escape(ChineseName()))));
              EXPECT_EQ(han.join(QLatin1Char('\n')).toStdString(), "");
            }
            const QString caption = form.windowTitle();
            EXPECT_FALSE(caption.trimmed().isEmpty()) << "a caption";
            EXPECT_FALSE(palvotest::IsClassNameCaption(&form, caption)) << caption.toStdString();
            // Notices, cards and pop-ups show what they are given; their
            // own tests show them with it.
            if (!form.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus)) {
              EXPECT_TRUE(palvotest::SaveWindowScreenshot(
                  &form, QStringLiteral("forms/%1-%2/%3").arg(skin, code, name)));
            }
          }
          QWidget* focus = QApplication::focusWidget();
          if (focus == nullptr || focus->window() != &form) focus = &form;
          escaped = KeyEnds(form, focus, Qt::Key_Escape);
        });
        EXPECT_TRUE(escaped) << "Escape closes it";

        // The focus in a read-only text box: Escape closes, Enter presses OK.
        made = MakeForm(entry);
        QWidget* box = ReadOnlyTextBox(made.form);
        if (box == nullptr) continue;
        RunModal(made.form, [&](TBaseForm& form) {
          box->setFocus();
          EXPECT_TRUE(KeyEnds(form, box, Qt::Key_Escape))
              << "Escape from " << box->objectName().toStdString();
        });
        made = MakeForm(entry);
        auto* dialog = qobject_cast<TBaseDialogForm*>(made.form);
        if (dialog == nullptr) continue;
        box = ReadOnlyTextBox(made.form);
        int oks = 0;
        QObject::connect(dialog->btnOk, &QAbstractButton::clicked, [&oks] { ++oks; });
        RunModal(made.form, [&](TBaseForm& form) {
          if (!dialog->btnOk->isVisibleTo(&form)) return;
          box->setFocus();
          QTest::keyClick(box, Qt::Key_Return);
          EXPECT_EQ(oks, 1) << "Enter in " << box->objectName().toStdString() << " presses OK";
        });
      }
    }
  }
  EXPECT_GT(forms, 0);
}

// The boxes and the file dialog every window opens, in each skin and
// language: the application's title, the set's icons, the history filter
// (its patterns once).
TEST_F(EveryForm, MessageBoxesAndTheFileDialogInEachSkinAndLanguage) {
  m_services->ApplicationTitle = [] { return AppStr().AppTitle; };
  QTemporaryDir folder;
  for (const QString& skin : TSkinObject::GetChoosableSkinNames()) {
    UseSkin(skin);
    for (const QString& code : {QStringLiteral("en_us"), QStringLiteral("zh_cn")}) {
      // The language in force, its folder's texts (the rights, the agreement) too.
      LoadLanguage(code, QStringLiteral("Palvo"), QStringLiteral("zh_cn"));
      palvotest::TShippedLanguageScope language(code);
      ResetStringTables();
      const QString shots = QStringLiteral("forms/%1-%2/").arg(skin, code);
      QString shown;
      m_services->RunDialog = [&](QDialog& dialog) {
        dialog.show();
        QCoreApplication::processEvents();
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
          EXPECT_EQ(box->windowTitle(), AppStr().AppTitle);
          EXPECT_FALSE(box->iconPixmap().isNull());
        }
        EXPECT_TRUE(palvotest::SaveWindowScreenshot(&dialog, shots + shown));
        dialog.hide();
        return static_cast<int>(QDialog::Rejected);
      };
      QWidget owner;
      shown = QStringLiteral("MessageBox-Info");
      SkinObject().ShowInfo(&owner, AppStr().CannotSendCmdWhenOffline);
      shown = QStringLiteral("MessageBox-Confirm");
      SkinObject().Confirm(&owner, ImStr().ChatTextTooLarge);
      shown = QStringLiteral("MessageBox-Error");
      SkinObject().ShowError(&owner, AppStr().OpenCameraFailurePleaseRetry);
      shown = QStringLiteral("FileDialog-History");
      TImportHistoryForm* import = CreateForm<TImportHistoryForm>(&owner);
      TQuarvOpenDialog open;
      open.InitialDir = folder.path();
      open.Filter = import->ResHistoryFileFilter.Text();
      EXPECT_FALSE(
          TQuarvFileDialog::ConvertFilter(open.Filter).join(QLatin1Char(' ')).contains(QStringLiteral(") (")))
          << open.Filter.toStdString();
      open.Execute(&owner);
      delete import;
    }
  }
}

// Choosing another skin repaints every open window in it.
TEST_F(EveryForm, SwitchingTheSkinRepaintsEveryOpenWindow) {
  const QStringList skins = TSkinObject::GetChoosableSkinNames();
  ASSERT_GE(skins.size(), 2);
  UseSkin(skins[0]);
  std::vector<TMadeForm> open;
  std::vector<QImage> before;
  for (const TFormClassEntry& entry : FormClasses()) {
    if (IsBase(entry)) continue;
    TMadeForm made = MakeForm(entry);
    if (qobject_cast<TBaseForm*>(made.form) == nullptr) continue;
    made.form->show();
    open.push_back(std::move(made));
  }
  QCoreApplication::processEvents();
  for (const TMadeForm& made : open) before.push_back(made.form->grab().toImage());
  UseSkin(skins[1]);
  QCoreApplication::processEvents();
  for (std::size_t i = 0; i < open.size(); ++i) {
    QWidget* form = open[i].form;
    // A pop-up without rows has no size until it is popped up with some.
    if (before[i].isNull()) continue;
    EXPECT_NE(form->grab().toImage(), before[i]) << form->metaObject()->className() << " kept the old skin";
  }
}

}  // namespace everyformtest
}  // namespace quarv::appcoretest
