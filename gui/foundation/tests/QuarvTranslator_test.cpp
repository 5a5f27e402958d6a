/*
 * Checks how interface texts are read from .lng files, picked by language code and locale, put
 * onto a form, a combo box and an object, and recorded back to disk. Most tests read the Languages
 * tree of the fixtures directory; those that need their own set of folders build one in a
 * temporary directory. The chosen language, the shipped data directory and the object behind
 * Translator() are global, so the test class sets them up and puts them back around its tests.
 * Tests that need only file contents use a local TQuarvTranslator and leave the global one alone.
 */
#include "quarv/QuarvTranslator.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include "TestSupport.h"
#include "quarv/GuiServices.h"
#include "quarv/QuarvPaths.h"

namespace quarv {

// The value names serve as keys in the [Common] section, and a name with no entry there is shown
// as it stands. Renaming a value therefore breaks the match with the fixture files.
QUARV_ENUM(TTestStatusEnum, usOffline, usOnline, usAway)

// A form as the GUI builds them: named components inside unnamed containers,
// a button showing an action, a list view with columns, a nested form.
class TTestForm : public QDialog {
  Q_OBJECT

 public:
  // Object names and captions here are test data: the harvesting test expects each recorded text
  // under [TTestForm] as name.Caption, for example btnOk.Caption=确定. A change here needs the same
  // change in that expected text and in the fixtures.
  TTestForm() {
    auto* panel = new QWidget(this);  // unnamed container
    btnOk = new QPushButton(QStringLiteral("确定"), panel);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    lblName = new QLabel(QStringLiteral("名称"), panel);
    lblName->setObjectName(QStringLiteral("lblName"));
    actSave = new QAction(QStringLiteral("保存"), this);
    actSave->setObjectName(QStringLiteral("actSave"));
    btnAction = new QToolButton(panel);
    btnAction->setObjectName(QStringLiteral("btnAction"));
    // The button takes its text from the action, so harvesting records actSave.Caption and no
    // entry for btnAction.
    btnAction->setDefaultAction(actSave);
    lvUsers = new QTreeWidget(this);
    lvUsers->setObjectName(QStringLiteral("lvUsers"));
    lvUsers->setHeaderLabels({QStringLiteral("用户"), QStringLiteral("状态")});
    // Content rather than a caption: it has to survive translation and stay out of the harvested
    // file.
    edtName = new QLineEdit(QStringLiteral("typed by the user"), this);
    edtName->setObjectName(QStringLiteral("edtName"));
    grpBox = new QGroupBox(QStringLiteral("分组"), this);
    grpBox->setObjectName(QStringLiteral("grpBox"));
    tabs = new QTabWidget(this);  // pages sit in Qt's own page stack
    // Created without a parent; addTab below gives it one, so the form still owns and deletes it.
    // The tab's caption is stored under the page's name, as tsPage.Caption, because the tab itself
    // has no object name.
    tsPage = new QWidget;
    tsPage->setObjectName(QStringLiteral("tsPage"));
    lblOnPage = new QLabel(QStringLiteral("页上"), tsPage);
    lblOnPage->setObjectName(QStringLiteral("lblOnPage"));
    tabs->addTab(tsPage, QStringLiteral("页"));
    // Its label keeps its Chinese text when the outer form is translated, and lblInner is missing
    // from the harvested keys.
    inner = new QDialog(this);  // a nested form translates itself
    lblInner = new QLabel(QStringLiteral("内部"), inner);
    lblInner->setObjectName(QStringLiteral("lblInner"));
    setWindowTitle(QStringLiteral("测试"));
  }
  QPushButton* btnOk;
  QLabel* lblName;
  QAction* actSave;
  QToolButton* btnAction;
  QTreeWidget* lvUsers;
  QLineEdit* edtName;
  QGroupBox* grpBox;
  QTabWidget* tabs;
  QWidget* tsPage;
  QLabel* lblOnPage;
  QDialog* inner;
  QLabel* lblInner;
};

namespace {

// An object outside the widget tree whose text reaches the translator through its described
// fields. Title is the string the tests follow; Count adds a field that is not text.
class TTranslatedThing : public TQuarvLangPersistent {
  QUARV_RTTI_CLASS()
 public:
  QString m_title = QStringLiteral("标题");
  int m_count = 0;
};

// The description is built once, on the first call, and names the parent's function, so the
// parent's description can be obtained without depending on the order of static initialisation.
const TClassInfo& TTranslatedThing::StaticClassInfo() {
  static const TClassInfo info = TClassInfoBuilder<TTranslatedThing>(QStringLiteral("TTranslatedThing"),
                                                                     &TQuarvLangPersistent::StaticClassInfo())
                                     .Field(QStringLiteral("Title"), &TTranslatedThing::m_title)
                                     .Field(QStringLiteral("Count"), &TTranslatedThing::m_count)
                                     .Build();
  return info;
}

// The file name is a parameter because the German fixture is called palvo.LNG, which a
// case-sensitive file system keeps apart from Palvo.lng.
QString Fixture(const QString& code, const QString& file = QStringLiteral("Palvo.lng")) {
  return test::FixturesDir() + QStringLiteral("/Languages/") + code + QLatin1Char('/') + file;
}

// Gives each test the fixture languages with harvesting switched off. A test that wants other
// folders calls Tree or sets the data directory itself after SetUp has run.
class TranslatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::EnsureApp();
    paths::SetShippedDataDir(test::FixturesDir());
    // With this answer LoadLanguage leaves the translator read-only, so the fixture files are not
    // written to.
    services->HarvestTexts = [] { return false; };
  }
  void TearDown() override {
    // The global translator outlives the test, and the harvesting test leaves it writable with a
    // file attached. Both are put back so that the next test starts from the same state.
    Translator().SetReadOnly(true);
    Translator().SetFileName(QString());
    paths::SetShippedDataDir(QString());
  }
  // Built with the test object, before SetUp runs, and released after TearDown, so the hooks set
  // on it last for one test.
  TGuiServicesScope services;
  // A Languages tree with empty files for the given codes.
  QString Tree(const QStringList& codes) {
    for (const QString& code : codes) {
      QDir().mkpath(m_dir.filePath(QStringLiteral("Languages/") + code));
      // The language name is simply the folder's code, which is why the harvesting test expects
      // Name=zh_cn.
      test::WriteAll(m_dir.filePath(QStringLiteral("Languages/%1/Palvo.lng").arg(code)),
                     QStringLiteral("[Language]\nName=%1\n").arg(code).toUtf8());
    }
    paths::SetShippedDataDir(m_dir.path());
    return m_dir.path();
  }
  // A fresh directory for each test, deleted together with the test object.
  QTemporaryDir m_dir;
};

// Line breaks, equals signs and spaces at either end are escaped, while spaces inside stay. So two
// spaces, "two", two spaces, "in" and two spaces give four {#32} marks at the ends and leave the
// middle pair untouched. Text made only of spaces counts as edge throughout.
TEST(TranslatorText, EscapesAndUnescapes) {
  struct Case {
    QString text;
    QString escaped;
  } cases[] = {
      {QStringLiteral("first\r\nsecond"), QStringLiteral("first{#13}{#10}second")},
      {QStringLiteral("a=b"), QStringLiteral("a{#61}b")},
      {QStringLiteral(" padded "), QStringLiteral("{#32}padded{#32}")},
      {QStringLiteral("  two  in  "), QStringLiteral("{#32}{#32}two  in{#32}{#32}")},
      {QStringLiteral("   "), QStringLiteral("{#32}{#32}{#32}")},
      {QStringLiteral("plain"), QStringLiteral("plain")},
  };
  // Both directions are checked, so what is written to a file comes back unchanged when it is
  // read.
  for (const Case& c : cases) {
    EXPECT_EQ(TQuarvTranslator::EscapeText(c.text), c.escaped) << c.text.toStdString();
    EXPECT_EQ(TQuarvTranslator::UnescapeText(c.escaped), c.text) << c.escaped.toStdString();
  }
  // The older forms are read anywhere in the text.
  EXPECT_EQ(TQuarvTranslator::UnescapeText(QStringLiteral("a#13#10b#61c#32")), QStringLiteral("a\r\nb=c "));
}

// Each case loads one fixture and reads the name, the direction flag and one enum text, so a
// wrongly decoded file shows up as a wrong string. The flag is true for zh_TW alone, to prove that
// it comes from the file.
TEST_F(TranslatorTest, ReadsFilesInEveryEncoding) {
  struct Case {
    QString code;
    QString file;
    QString name;
    QString online;
    bool rightToLeft;
  } cases[] = {
      {QStringLiteral("en_us"), QStringLiteral("Palvo.lng"), QStringLiteral("English"),
       QStringLiteral("Online"), false},
      {QStringLiteral("de_de"), QStringLiteral("palvo.LNG"), QStringLiteral("Deutsch"),
       QStringLiteral("Angemeldet"), false},
      {QStringLiteral("zh_cn"), QStringLiteral("Palvo.lng"), QStringLiteral("简体中文"),
       QStringLiteral("在线"), false},
      {QStringLiteral("zh_TW"), QStringLiteral("Palvo.lng"), QStringLiteral("繁體中文"),
       QStringLiteral("線上"), true},
  };
  for (const Case& c : cases) {
    TQuarvTranslator t;
    t.SetFileName(Fixture(c.code, c.file));
    EXPECT_EQ(t.LanguageName(), c.name) << c.code.toStdString();
    EXPECT_EQ(t.RightToLeft(), c.rightToLeft) << c.code.toStdString();
    // The first usOnline only tells QuarvEnumInfo which enum is meant; the second is the value to
    // be named.
    EXPECT_EQ(t.TranslateEnumName(QuarvEnumInfo(usOnline), usOnline), c.online) << c.code.toStdString();
  }
  TQuarvTranslator t;
  t.SetFileName(Fixture(QStringLiteral("en_us")));
  // Callers pass keys and receive texts in plain form. The line break arrives as real characters,
  // and a key that itself holds an equals sign is found by its plain spelling.
  EXPECT_EQ(t.ReadText(QStringLiteral("TwoLines"), QStringLiteral("Common")),
            QStringLiteral("first\r\nsecond"));
  EXPECT_EQ(t.ReadText(QStringLiteral("a=b"), QStringLiteral("Common")), QStringLiteral("key with equals"));
  EXPECT_EQ(t.ReadText(QStringLiteral("Spaced"), QStringLiteral("Common")), QStringLiteral(" padded "));
  // ReadText has no separate default: a key that is not found comes back as the text.
  EXPECT_EQ(t.ReadText(QStringLiteral("Missing"), QStringLiteral("Common")), QStringLiteral("Missing"));
  // A missing file gives an empty image with the defaults.
  t.SetFileName(Fixture(QStringLiteral("xx_xx")));
  EXPECT_EQ(t.LanguageName(), QStringLiteral("English"));
  EXPECT_EQ(t.LanguageShortName(), QStringLiteral("ENG"));
}

// Shows the order of choice. A requested code wins if its folder exists, so de_de beats a French
// locale. Otherwise the locale decides, with Hong Kong and Macao leading to zh_tw and Singapore to
// zh_cn. When neither fits, a folder that is present is taken: en_us for a French locale, or even
// ko_kr for a German one when it is the only folder.
TEST_F(TranslatorTest, ChoosesTheLanguageByCodeAndLocale) {
  struct Case {
    QStringList present;
    QString code;
    QLocale locale;
    QString chosen;
  } cases[] = {
      {{QStringLiteral("zh_tw"), QStringLiteral("zh_cn"), QStringLiteral("en_us")},
       QString(),
       QLocale(QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::HongKong),
       QStringLiteral("zh_tw")},
      {{QStringLiteral("zh_tw"), QStringLiteral("zh_cn"), QStringLiteral("en_us")},
       QString(),
       QLocale(QLocale::Chinese, QLocale::Macao),
       QStringLiteral("zh_tw")},
      {{QStringLiteral("zh_tw"), QStringLiteral("zh_cn"), QStringLiteral("en_us")},
       QString(),
       QLocale(QLocale::Chinese, QLocale::Singapore),
       QStringLiteral("zh_cn")},
      // Folder names are matched without regard to case.
      {{QStringLiteral("zh_CN"), QStringLiteral("en_us")},
       QString(),
       QLocale(QLocale::Chinese, QLocale::China),
       QStringLiteral("zh_CN")},
      {{QStringLiteral("en_us")},
       QString(),
       QLocale(QLocale::French, QLocale::France),
       QStringLiteral("en_us")},
      {{QStringLiteral("fr_FR"), QStringLiteral("en_us")},
       QString(),
       QLocale(QLocale::French, QLocale::France),
       QStringLiteral("fr_FR")},
      {{QStringLiteral("de_de"), QStringLiteral("en_us")},
       QStringLiteral("de_de"),
       QLocale(QLocale::French, QLocale::France),
       QStringLiteral("de_de")},
      {{QStringLiteral("zh_cn")},
       QStringLiteral("ja_jp"),
       QLocale(QLocale::German, QLocale::Germany),
       QStringLiteral("zh_cn")},
      {{QStringLiteral("ko_kr")},
       QString(),
       QLocale(QLocale::German, QLocale::Germany),
       QStringLiteral("ko_kr")},
  };
  for (const Case& c : cases) {
    // A new directory for each case, so that folders of an earlier case cannot be matched.
    QTemporaryDir dir;
    for (const QString& code : c.present) {
      QDir().mkpath(dir.filePath(QStringLiteral("Languages/") + code));
      test::WriteAll(dir.filePath(QStringLiteral("Languages/%1/Palvo.lng").arg(code)),
                     "[Language]\nName=x\n");
    }
    paths::SetShippedDataDir(dir.path());
    const QString file = FindLanguageFile(c.code, QStringLiteral("Palvo"), c.locale);
    // FindLanguageFile returns the path and also sets the current language code as a side effect.
    // Case is ignored in this comparison because the folder may be spelled zh_CN.
    EXPECT_EQ(CurrentLanguageCode().toLower(), c.chosen.toLower()) << c.locale.name().toStdString();
    EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
  }
  // Nothing at all: the Chinese path, although it does not exist.
  QTemporaryDir empty;
  paths::SetShippedDataDir(empty.path());
  EXPECT_TRUE(FindLanguageFile(QString(), QStringLiteral("Palvo"), QLocale::c())
                  .endsWith(QStringLiteral("Languages/zh_cn/Palvo.lng")));
  EXPECT_EQ(CurrentLanguageCode(), QStringLiteral("zh_cn"));
}

TEST_F(TranslatorTest, ListsTheLanguages) {
  // The old entry must be gone afterwards: the list is replaced, not added to.
  QStringList list{QStringLiteral("stale")};
  GetLanguageList(list, QStringLiteral("Palvo"));
  // Entries have the form code=name. The German file is found although its name is spelled
  // palvo.LNG, and the order ignores case: compared byte by byte, zh_TW would come before zh_cn,
  // since a capital T sorts before a small c.
  EXPECT_EQ(list, QStringList({QStringLiteral("de_de=Deutsch"), QStringLiteral("en_us=English"),
                               QStringLiteral("zh_cn=简体中文"), QStringLiteral("zh_TW=繁體中文")}));
  // The code is asked for in capitals, but the directory comes back as the folder is spelled on
  // disk, which matters on a case-sensitive file system.
  FindLanguageFile(QStringLiteral("ZH_TW"), QStringLiteral("Palvo"), QLocale::c());
  EXPECT_EQ(GetLanguageDir(), test::FixturesDir() + QStringLiteral("/Languages/zh_TW/"));
}

TEST_F(TranslatorTest, LoadLanguageFillsMissingTextsFromTheDefault) {
  // The first code is the language wanted, the third the one that fills its gaps. The Chinese file
  // has its own text for usOnline, yet "Online" must stay, so filling in adds missing keys and
  // replaces none.
  LoadLanguage(QStringLiteral("en_us"), QStringLiteral("Palvo"), QStringLiteral("zh_cn"), QLocale::c());
  EXPECT_TRUE(Translator().ReadOnly());
  EXPECT_EQ(Translator().ReadText(QStringLiteral("OnlyChinese"), QStringLiteral("Common")),
            QStringLiteral("仅中文"));
  EXPECT_EQ(Translator().ReadText(QStringLiteral("usOnline"), QStringLiteral("Common")),
            QStringLiteral("Online"));
  EXPECT_EQ(Translator().ReadText(QStringLiteral("OldStyle"), QStringLiteral("Common")),
            QStringLiteral("a\r\nb"));
  // Without a default file, English fills in.
  LoadLanguage(QStringLiteral("de_de"), QStringLiteral("Palvo"), QStringLiteral("xx_xx"), QLocale::c());
  // The language name stays German although English texts were added, and so does usOnline; only
  // usOffline, which the German file lacks, comes from English.
  EXPECT_EQ(Translator().LanguageName(), QStringLiteral("Deutsch"));
  EXPECT_EQ(Translator().ReadText(QStringLiteral("usOffline"), QStringLiteral("Common")),
            QStringLiteral("Offline"));
  EXPECT_EQ(Translator().ReadText(QStringLiteral("usOnline"), QStringLiteral("Common")),
            QStringLiteral("Angemeldet"));
}

TEST_F(TranslatorTest, TranslatesAForm) {
  TQuarvTranslator& t = Translator();
  t.SetFileName(Fixture(QStringLiteral("en_us")));
  TTestForm form;
  t.TranslateForm(&form);
  // The form's own title is stored under the bare key Caption, without a component name before it.
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Test form"));
  EXPECT_EQ(form.btnOk->text(), QStringLiteral("OK"));
  // The form sets no tooltip, so this text can only have come from the file.
  EXPECT_EQ(form.btnOk->toolTip(), QStringLiteral("Confirm"));
  EXPECT_EQ(form.lblName->text(), QStringLiteral("Name:"));
  EXPECT_EQ(form.grpBox->title(), QStringLiteral("Group"));
  // Column captions use the keys lvUsers.Colums0.Caption and lvUsers.Colums1.Caption. That
  // spelling is part of the file format and has to stay as it is.
  EXPECT_EQ(form.lvUsers->headerItem()->text(0), QStringLiteral("User"));
  EXPECT_EQ(form.lvUsers->headerItem()->text(1), QStringLiteral("Status"));
  EXPECT_EQ(form.tabs->tabText(0), QStringLiteral("Page"));
  // The label sits below the tab widget's internal containers, so the walk over the children has
  // to pass through unnamed widgets.
  EXPECT_EQ(form.lblOnPage->text(), QStringLiteral("On the page"));
  // The button with an action keeps the action's caption.
  EXPECT_EQ(form.actSave->text(), QStringLiteral("Save"));
  // Translating the action is enough, because a QToolButton follows the text of its default
  // action.
  EXPECT_EQ(form.btnAction->text(), QStringLiteral("Save"));
  // Contents and nested forms are left alone.
  EXPECT_EQ(form.edtName->text(), QStringLiteral("typed by the user"));
  EXPECT_EQ(form.lblInner->text(), QStringLiteral("内部"));
}

TEST_F(TranslatorTest, ComboBoxKeepsItsIndexWithoutSignals) {
  Translator().SetFileName(Fixture(QStringLiteral("zh_cn")));
  QComboBox combo;
  combo.addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
  combo.setCurrentIndex(1);
  int changes = 0;
  // Connected after setCurrentIndex, so that only changes made by the translation are counted.
  QObject::connect(&combo, &QComboBox::currentIndexChanged, [&changes] { ++changes; });
  // Item texts are replaced by position, so item 1 takes the text of the enum value 1. A rebuilt
  // list would normally move the index and emit the signal, and a listener would take that for a
  // choice by the user.
  Translator().TranslateComboBox(&combo, QuarvEnumInfo(usOffline));
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(combo.currentIndex(), 1);
  EXPECT_EQ(combo.itemText(0), QStringLiteral("usOffline"));
  EXPECT_EQ(combo.itemText(1), QStringLiteral("在线"));
  QStringList names;
  // The same names, in the same order, go into a plain string list, including the bare value names
  // where the Chinese file has no text.
  Translator().TranslateEnumNames(names, QuarvEnumInfo(usOffline));
  EXPECT_EQ(names,
            QStringList({QStringLiteral("usOffline"), QStringLiteral("在线"), QStringLiteral("usAway")}));
}

TEST_F(TranslatorTest, TextsAndObjects) {
  Translator().SetFileName(Fixture(QStringLiteral("en_us")));
  QString text = QStringLiteral("原文");
  // Unlike ReadText, which returns the key, TranslateText leaves the caller's text alone when the
  // key is missing.
  Translator().TranslateText(QStringLiteral("NoSuchKey"), text, QStringLiteral("Common"));
  EXPECT_EQ(text, QStringLiteral("原文"));
  Translator().TranslateText(QStringLiteral("usOnline"), text, QStringLiteral("Common"));
  EXPECT_EQ(text, QStringLiteral("Online"));

  // The title is already translated when New returns; the test makes no call of its own to
  // ReadObject.
  std::unique_ptr<TTranslatedThing> thing = New<TTranslatedThing>();
  EXPECT_EQ(thing->m_title, QStringLiteral("Translated title"));
  EXPECT_THROW(Translator().ReadObject(nullptr), EAssertionFailed);
}

// With harvesting on, translating also writes: texts that the file lacks are recorded with their
// present wording. The tree holds one file with only a [Language] section, so everything else in
// the result comes from the calls below.
TEST_F(TranslatorTest, HarvestingRecordsAndSavesUtf16) {
  Tree({QStringLiteral("zh_cn")});
  // Set before LoadLanguage, after which the translator has to be writable.
  services->HarvestTexts = [] { return true; };
  LoadLanguage(QString(), QStringLiteral("Palvo"), QString(), QLocale(QLocale::Chinese, QLocale::China));
  ASSERT_FALSE(Translator().ReadOnly());
  TTestForm form;
  Translator().TranslateForm(&form);
  QStringList names;
  Translator().TranslateEnumNames(names, QuarvEnumInfo(usOffline));
  // The trailing space is deliberate: it must reach the file as {#32} and come back as a space.
  QString text = QStringLiteral("你好 ");
  Translator().TranslateText(QStringLiteral("Hello"), text, QStringLiteral("Common"));

  // There is no save call before this read, so the recorded texts must already be on disk.
  const QByteArray bytes = test::ReadAll(m_dir.filePath(QStringLiteral("Languages/zh_cn/Palvo.lng")));
  // FF FE is the byte order mark of little-endian UTF-16. Tree wrote the file as UTF-8, so saving
  // also changes its encoding.
  ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
  const QString saved = TIniImage::DecodeText(bytes);
  // The whole file is compared, so a stray key fails as surely as a missing one. Keys are sorted
  // without regard to case, which puts Caption between btnOk.Caption and grpBox.Caption.
  // RightToLeft and ShortName are filled with their defaults, lines end in CR LF and a blank line
  // closes each section.
  const QString expected = QStringLiteral(
      "[Language]\r\nName=zh_cn\r\nRightToLeft=0\r\nShortName=ENG\r\n\r\n"
      "[Common]\r\nHello=你好{#32}\r\nusAway=usAway\r\nusOffline=usOffline\r\nusOnline=usOnline\r\n\r\n"
      "[TTestForm]\r\nactSave.Caption=保存\r\nbtnOk.Caption=确定\r\nCaption=测试\r\ngrpBox.Caption=分组\r\n"
      "lblName.Caption=名称\r\nlblOnPage.Caption=页上\r\nlvUsers.Colums0.Caption=用户\r\nlvUsers.Colums1."
      "Caption=状态\r\n"
      "tsPage.Caption=页\r\n\r\n");
  EXPECT_EQ(saved, expected);
  // Read back, the recorded texts translate the form again.
  TQuarvTranslator reader;
  // A separate translator is used, so the text comes from the disk and not from the memory of the
  // one that recorded it.
  reader.SetFileName(m_dir.filePath(QStringLiteral("Languages/zh_cn/Palvo.lng")));
  EXPECT_EQ(reader.ReadText(QStringLiteral("Hello"), QStringLiteral("Common")), QStringLiteral("你好 "));
}

TEST_F(TranslatorTest, MergeKeepsExistingKeys) {
  TQuarvTranslator t;
  t.SetFileName(Fixture(QStringLiteral("de_de"), QStringLiteral("palvo.LNG")));
  // The file merged in only fills gaps: btnOk.Caption stays "Gut", although the English file says
  // "OK", while lblName.Caption, which the German file lacks, is taken over.
  t.MergeFile(Fixture(QStringLiteral("en_us")));
  EXPECT_EQ(t.ReadText(QStringLiteral("btnOk.Caption"), QStringLiteral("TTestForm")), QStringLiteral("Gut"));
  EXPECT_EQ(t.ReadText(QStringLiteral("lblName.Caption"), QStringLiteral("TTestForm")),
            QStringLiteral("Name:"));
  EXPECT_EQ(t.LanguageName(), QStringLiteral("Deutsch"));
}

}  // namespace
}  // namespace quarv

#include "QuarvTranslator_test.moc"
