/*
 * Tests the static helpers of TPalvofn: formatting of durations and chat times, file names, mail
 * addresses, account links, QR cards, and work on widgets and image lists. Most tests run a table
 * of cases through one helper and name the failing case in the message. The desktop is kept out by
 * replacing the hooks in services, which record dialogs, opened addresses and started processes.
 * The QR test needs the zbarimg program, found through an environment variable, and leaves its
 * pictures in a screenshots folder next to the program folder.
 */
#include "quarv/PalvoUtils.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QToolButton>
#include <QUrlQuery>
#include <QWidget>

#include "ModelDataTestSupport.h"
#include "quarv/DockLayout.h"
#include "quarv/ImageList.h"
#include "quarv/QuarvErrors.h"
#include "quarv/QuarvSysfn.h"
#include "quarv/SkinHooks.h"

namespace quarv {
namespace {

using datatest::DataTest;

class Palvofn : public DataTest {
 protected:
  // The folder is reached from PALVO_BIN_DIR, so /build/bin leads to /build/screenshots/GuiModel.
  // It lies outside the test's temporary folder, and the pictures can still be looked at after the
  // run.
  static QString ScreenshotDir() {
    const QString folder =
        QString::fromLocal8Bit(qgetenv("PALVO_BIN_DIR")) + QStringLiteral("/../screenshots/GuiModel");
    QDir().mkpath(folder);
    return folder;
  }
  // zbarimg's reading of a picture file.
  static QString Decode(const QString& file) {
    QProcess p;
    // With --raw the program prints the decoded data without the name of the code type in front,
    // so the output can be compared directly with the encoded text.
    p.start(QString::fromLocal8Bit(qgetenv("PALVO_ZBARIMG")),
            {QStringLiteral("--raw"), QStringLiteral("-q"), file});
    EXPECT_TRUE(p.waitForFinished(120000));
    QString text = QString::fromUtf8(p.readAllStandardOutput());
    // Only the one line end that the program adds after a result is cut off; other white space
    // would still make the comparison fail.
    if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    return text;
  }
};

TEST_F(Palvofn, FormatDuration) {
  struct Case {
    int64_t ms;
    const char* text;
  } cases[] = {{0, "0 秒"},
               {59999, "59 秒"},
               {60000, "1 分 0 秒"},
               {3599999, "59 分 59 秒"},
               {3600000, "1 小时 0 分 0 秒"},
               {3725000, "1 小时 2 分 5 秒"}};
  // Parts of a second are cut off, not rounded: 59999 ms reads as 59 seconds. Once a larger unit
  // appears, the smaller ones stay even at zero, as in 3600000 ms with 0 minutes and 0 seconds.
  for (const Case& c : cases) EXPECT_EQ(TPalvofn::FormatDuration(c.ms), QString::fromUtf8(c.text)) << c.ms;
  // This one takes seconds where FormatDuration takes milliseconds: 3725 = 1 * 3600 + 2 * 60 + 5.
  EXPECT_EQ(TPalvofn::FormatHHMMSS(3725), QStringLiteral("01:02:05"));
}

TEST_F(Palvofn, FormatChatTimeAgainstTheServerDay) {
  auto at = [](int y, int m, int d, int h, int n) {
    return QDateTimeToDateTime(QDateTime(QDate(y, m, d), QTime(h, n)));
  };
  // A fixed present moment is passed in, so the results do not depend on the day the test runs.
  const TDateTime now = at(2026, 6, 15, 12, 0);
  struct Case {
    TDateTime date;
    const char* text;
  } cases[] = {
      {at(2026, 6, 15, 8, 5), "08:05"},         {at(2026, 6, 14, 23, 59), "昨天"},
      {at(2026, 6, 16, 9, 30), "明天 09:30"},   {at(2026, 3, 2, 10, 0), "3-2"},
      {at(2026, 9, 2, 10, 0), "9-2 10:00"},     {at(2025, 12, 31, 22, 0), "2025-12-31"},
      {at(2027, 1, 5, 7, 0), "2027-1-5 07:00"},
  };
  // Today shows the time alone. Past days show no time, future days do: 2 March gives "3-2", 2
  // September gives "9-2 10:00". The year appears only when it differs from that of the present
  // moment, even for a date just five days into the next year or further off.
  for (const Case& c : cases)
    EXPECT_EQ(TPalvofn::FormatChatTimeAt(c.date, now), QString::fromUtf8(c.text)) << c.text;
}

TEST_F(Palvofn, UniqueFileNames) {
  const QString folder = Path(QStringLiteral("new/sub"));
  // Only the last part of the given name is used, so its own folder has no influence. The target
  // folder does not exist yet and is created by the call, as the next check shows.
  EXPECT_EQ(TPalvofn::GetUniqueFileName(folder, QStringLiteral("/elsewhere/a.txt")),
            folder + QStringLiteral("/a.txt"));
  EXPECT_TRUE(QFileInfo(folder).isDir());
  for (const char* taken : {"a.txt", "a(1).txt", "noext", "noext(1)", "noext(2)"}) {
    datatest::WriteAll(folder + QLatin1Char('/') + QLatin1String(taken), "x");
  }
  // The number goes before the extension and the first free one wins: a.txt and a(1).txt exist,
  // which gives a(2).txt. A name without an extension gets the number at its end.
  EXPECT_EQ(TPalvofn::GetUniqueFileName(folder, QStringLiteral("a.txt")),
            folder + QStringLiteral("/a(2).txt"));
  EXPECT_EQ(TPalvofn::GetUniqueFileName(folder, QStringLiteral("noext")),
            folder + QStringLiteral("/noext(3)"));
  // Names one command gave already count as taken.
  const QSet<QString> given = {folder + QStringLiteral("/a(2).txt"), folder + QStringLiteral("/b.txt")};
  // a(2).txt is not on the disk, but it is in the given set, so the search goes on to 3. Likewise
  // b.txt is taken by the set alone, which yields b(1).txt.
  EXPECT_EQ(TPalvofn::GetUniqueFileName(folder, QStringLiteral("a.txt"), given),
            folder + QStringLiteral("/a(3).txt"));
  EXPECT_EQ(TPalvofn::GetUniqueFileName(folder, QStringLiteral("b.txt"), given),
            folder + QStringLiteral("/b(1).txt"));
  // Nothing above made this folder, yet the answer is true, and no file is left in it by the
  // check. An empty path is simply not writable.
  EXPECT_TRUE(TPalvofn::IsFolderWritable(Path(QStringLiteral("w/x"))));
  EXPECT_FALSE(TPalvofn::IsFolderWritable(QString()));
  EXPECT_EQ(QDir(Path(QStringLiteral("w/x"))).entryList(QDir::Files).size(), 0);
}

TEST_F(Palvofn, ValidEmail) {
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {{"a@b.cn", true},      {"first.last+tag@mail.example.org", true},
               {"see a@b.cn", false}, {"我a@b.cn", false},
               {"", false},           {"a@b", false},
               {"x<a@b.cn>", true},   {"@b.cn", false}};
  // The text must be the address itself: words or a Chinese character in front of it make it
  // invalid. A name followed by the address in angle brackets passes, and a domain without a dot
  // does not.
  for (const Case& c : cases) EXPECT_EQ(TPalvofn::IsValidEmail(QString::fromUtf8(c.text)), c.valid) << c.text;
}

TEST_F(Palvofn, DefaultLanguage) {
  struct Case {
    const char* value;
    const char* code;
  } cases[] = {{"CHS", "zh_cn"}, {"zh_CN", "zh_cn"}, {"cht", "zh_tw"}, {"ENG", "en_us"}, {"en_us", "en_us"},
               {"JPN", "ja_jp"}, {"ko_kr", "ko_kr"}, {"fr_fr", ""},    {"", ""}};
  for (const Case& c : cases) {
    // The file is rewritten for each case within one process, so the helper has to read it again
    // on every call. Short names and locale codes are both understood in either letter case; an
    // unlisted one such as fr_fr gives an empty code.
    datatest::WriteAll(Shipped(QStringLiteral("UIConfig.ini")),
                       QByteArray("[Settings]\r\nDefaultLanguage=") + c.value + "\r\n");
    EXPECT_EQ(TPalvofn::GetDefaultLanguage(), QString::fromLatin1(c.code)) << c.value;
  }
  QFile::remove(Shipped(QStringLiteral("UIConfig.ini")));
  EXPECT_TRUE(TPalvofn::GetDefaultLanguage().isEmpty());
}

TEST_F(Palvofn, ChangePasswordAddressKeepsTheAccountOneValue) {
  const QUrl url(TPalvofn::MakeChangePasswordUrl(QStringLiteral("http://h:8080/pwd/change.jsp"),
                                                 QStringLiteral("a&b c")));
  EXPECT_EQ(url.host(), QStringLiteral("h"));
  EXPECT_EQ(url.path(), QStringLiteral("/pwd/change.jsp"));
  const QUrlQuery query(url);
  // The account holds an ampersand, which would split the query into two items if it were put in
  // unencoded. One item that decodes back to the whole account shows that it was encoded.
  EXPECT_EQ(query.queryItems().size(), 1);
  EXPECT_EQ(query.queryItemValue(QStringLiteral("account"), QUrl::FullyDecoded), QStringLiteral("a&b c"));
}

TEST_F(Palvofn, NestedUpdateLock) {
  QWidget top;
  auto* child = new QWidget(&top);
  auto* grandChild = new QWidget(child);
  EXPECT_EQ(TPalvofn::GetTopParent(grandChild), &top);
  // The two calls start from different depths but meet at the same top widget. The count goes to
  // 2, and updates come back only when it returns to 0; EndUpdate takes no widget, so calls have
  // to be paired.
  TPalvofn::BeginUpdate(grandChild);
  TPalvofn::BeginUpdate(child);
  EXPECT_FALSE(top.updatesEnabled());
  TPalvofn::EndUpdate();
  EXPECT_FALSE(top.updatesEnabled());
  TPalvofn::EndUpdate();
  EXPECT_TRUE(top.updatesEnabled());
  TPalvofn::EndUpdate();  // one too many: stays unlocked at 0
  EXPECT_EQ(TPalvofn::UpdateLockCount(), 0);
  EXPECT_TRUE(top.updatesEnabled());
  EXPECT_THROW(TPalvofn::BeginUpdate(nullptr), EAssertionFailed);
}

TEST_F(Palvofn, UserCardQRCodesDecodeBack) {
  struct Case {
    QString card;
    const char* file;
  } cases[] = {
      {TPalvofn::MakeUserCardText(QStringLiteral("Alice"), QString(), QString(), QString(),
                                  QStringLiteral("19900102")),
       "UserCardQRCode.png"},
      {TPalvofn::MakeUserCardText(QStringLiteral("Bartholomew Longname-Example"),
                                  QStringLiteral("bartholomew.longname@departments.example.org"),
                                  QStringLiteral("+86-10-12345678"), QStringLiteral("13800138000"),
                                  QStringLiteral("19851231")),
       "UserCardQRCodeLong.png"},
  };
  // Fields passed as empty strings are left out with their labels, so only the name and the
  // birthday remain. The second semicolon at the end closes the card.
  EXPECT_EQ(cases[0].card, QStringLiteral("MECARD:N:Alice;BDAY:19900102;;"));
  // A name's own separators are escaped.
  EXPECT_EQ(TPalvofn::MakeUserCardText(QStringLiteral("Stone; Bob, a:b\\c"), QString(), QString(), QString(),
                                       QString()),
            QStringLiteral("MECARD:N:Stone\\; Bob\\, a\\:b\\\\c;;"));
  // Version 6 at level M holds 106 bytes: the long card needs a larger one.
  ASSERT_GT(cases[1].card.toUtf8().size(), 106);
  // The avatar is handed to the drawing, so decoding also shows that the code stays readable with
  // a picture.
  QImage avatar(40, 40, QImage::Format_ARGB32);
  avatar.fill(QColor(3, 166, 245));
  for (const Case& c : cases) {
    QImage code;
    ASSERT_TRUE(TPalvofn::DrawQRCode(c.card, code, avatar, 330));
    // The longer card needs a code with more modules per side, but the picture must still come out
    // at exactly the requested size.
    EXPECT_EQ(code.size(), QSize(330, 330));
    const QString file = ScreenshotDir() + QLatin1Char('/') + QLatin1String(c.file);
    ASSERT_TRUE(code.save(file));
    EXPECT_EQ(Decode(file), c.card);
  }
  QImage tooLong;
  // The largest QR code holds 2953 bytes, and lower-case letters take one byte each, so 4000 of
  // them fit in no version. The call reports this by returning false.
  EXPECT_FALSE(TPalvofn::DrawQRCode(QString(4000, QLatin1Char('x')), tooLong, QImage(), 100));
}

// The downloaded setup file is never started: the user is told where it is,
// and its folder opens only on request.
TEST_F(Palvofn, RunSetupShowsWhereTheFileIs) {
  const QString setup = Path(QStringLiteral("update/setup.bin"));
  datatest::WriteAll(setup, "MZ");
  QStringList shown;
  QList<QUrl> opened;
  int started = 0;
  QWidget owner;
  QWidget* boxOwner = nullptr;
  // The dialog hook below captures this by reference, so changing it between the two calls changes
  // the answer the same hook gives.
  QMessageBox::StandardButton press = QMessageBox::No;
  // Takes the place of running the dialog, so that nothing waits for a user. It relies on the
  // dialog being a message box that has both a Yes and a No button.
  services->RunDialog = [&](QDialog& dialog) {
    auto& box = static_cast<QMessageBox&>(dialog);
    shown << box.text();
    boxOwner = box.parentWidget();
    box.button(press)->click();
    // The value is the same for Yes and No, so RunSetup has to take the answer from the clicked
    // button and not from this result.
    return 0;
  };
  services->OpenUrl = [&](const QUrl& url) {
    opened << url;
    return true;
  };
  services->StartProcess = [&](const QString&, const QStringList&, const QString&) {
    ++started;
    return true;
  };
  TPalvofn::RunSetup(&owner, setup);
  ASSERT_EQ(shown.size(), 1);
  EXPECT_TRUE(shown[0].contains(setup)) << shown[0].toStdString();
  EXPECT_EQ(boxOwner, &owner);
  EXPECT_TRUE(opened.isEmpty());

  press = QMessageBox::Yes;
  TPalvofn::RunSetup(&owner, setup);
  ASSERT_EQ(opened.size(), 1);
  // The folder is opened, not the setup file: opening the file itself could start it.
  EXPECT_EQ(opened[0], QUrl::fromLocalFile(Path(QStringLiteral("update"))));
  // Counted over both calls, so neither answer may start a process.
  EXPECT_EQ(started, 0);
}

// Widgets with a font of their own follow the form again; a bound label
// takes its control's font; Qt's parts and owned forms keep theirs.
TEST_F(Palvofn, FixParentFontsFollowTheForm) {
  QWidget form;
  // The faces need not be installed: QFont::family() returns the requested name, not that of the
  // font found for it.
  form.setFont(QFont(QStringLiteral("FormFace"), 11));
  const QFont own(QStringLiteral("OwnFace"), 20);
  auto* ownFont = new QLineEdit(&form);
  ownFont->setFont(own);
  auto* inherited = new QLineEdit(&form);
  auto* qtPart = new QWidget(&form);
  // Otherwise a plain widget; the name beginning with qt_, as Qt names its inner widgets, marks it
  // as one of Qt's parts.
  qtPart->setObjectName(QStringLiteral("qt_part"));
  qtPart->setFont(QFont(QStringLiteral("PartFace"), 9));
  auto* inPart = new QLineEdit(qtPart);
  auto* boundToOwn = new QLabel(&form);
  boundToOwn->setFont(own);
  // The control bound here loses its own font in the same call. The label must therefore be given
  // the font the control has afterwards, FormFace 11, and not the OwnFace 20 that both start with.
  boundToOwn->setBuddy(ownFont);
  auto* boundToPart = new QLabel(&form);
  // This control has no font of its own and inherits PartFace 9 from the Qt part. The label lies
  // outside that part, so it can only get the font by a copy.
  boundToPart->setBuddy(inPart);
  // A dialog is a window of its own although the form is its parent, so the walk must stop here
  // and leave its children alone as well.
  auto* ownedForm = new QDialog(&form);
  ownedForm->setFont(own);
  auto* inOwnedForm = new QLineEdit(ownedForm);
  inOwnedForm->setFont(own);

  TPalvofn::FixParentFonts(&form);
  TPalvofn::FixParentFonts(nullptr);

  struct Case {
    const char* what;
    QWidget* widget;
    QString family;
    int pointSize;
    bool ownFontAfter;
  };
  const Case cases[] = {
      {"own font dropped", ownFont, QStringLiteral("FormFace"), 11, false},
      {"inherited unchanged", inherited, QStringLiteral("FormFace"), 11, false},
      {"Qt part untouched", qtPart, QStringLiteral("PartFace"), 9, true},
      {"child of a Qt part", inPart, QStringLiteral("PartFace"), 9, false},
      {"bound label takes its control's font", boundToOwn, QStringLiteral("FormFace"), 11, true},
      {"bound label copies an inherited font", boundToPart, QStringLiteral("PartFace"), 9, true},
      {"owned form keeps its own", ownedForm, QStringLiteral("OwnFace"), 20, true},
      {"inside an owned form", inOwnedForm, QStringLiteral("OwnFace"), 20, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.widget->font().family(), c.family);
    EXPECT_EQ(c.widget->font().pointSize(), c.pointSize);
    // WA_SetFont tells a font set on the widget from an inherited one. Family and size alone would
    // not show whether the widget will follow a later change of the form's font.
    EXPECT_EQ(c.widget->testAttribute(Qt::WA_SetFont), c.ownFontAfter);
  }
}

TEST_F(Palvofn, CopyButtonLayout) {
  struct Case {
    const char* what;
    bool docked;
    QString section;
    Qt::ToolButtonStyle style;
    bool targetHidden;
  };
  const Case cases[] = {
      {"docked, skinned, caption shown, hidden target", true, QStringLiteral("SPEEDBUTTON"),
       Qt::ToolButtonTextBesideIcon, true},
      {"placed, unskinned, icon only, shown target", false, QString(), Qt::ToolButtonIconOnly, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QWidget panel;
    QWidget elsewhere;
    if (c.docked) new TDockLayout(&panel);
    auto* source = new QToolButton(&panel);
    if (c.docked) TDockLayout::Of(&panel)->Dock(source, TControlAlign::alRight);
    source->setGeometry(5, 6, 30, 20);
    source->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    source->setIconSize(QSize(18, 18));
    source->setToolButtonStyle(c.style);
    if (!c.section.isEmpty()) skinseam::Attach(source, c.section);
    auto* target = new QToolButton(&elsewhere);
    // The target starts under another parent and with another skin section, so a step that is not
    // done shows up. In the unskinned case the old section has to be cleared, not kept.
    skinseam::Attach(target, QStringLiteral("OLD"));
    target->setText(QStringLiteral("own text"));
    target->setHidden(c.targetHidden);

    TPalvofn::CopyButtonLayout(source, target);
    EXPECT_EQ(target->parentWidget(), &panel);
    EXPECT_EQ(target->sizePolicy(), source->sizePolicy());
    if (c.docked) {
      // The alignment is kept by the panel's layout and not by the button, so it has to be carried
      // over separately.
      EXPECT_EQ(TDockLayout::Of(&panel)->AlignOf(target), TControlAlign::alRight);
    }
    EXPECT_EQ(target->geometry(), QRect(5, 6, 30, 20));
    EXPECT_EQ(target->iconSize(), QSize(18, 18));
    EXPECT_EQ(skinseam::Section(target), c.section);
    EXPECT_EQ(target->toolButtonStyle(), c.style);
    // Qt hides a widget when its parent changes, so a target that was shown must be given back its
    // state. isHidden() is used because the panel is never shown, and isVisible() would be false
    // in both cases.
    EXPECT_EQ(target->isHidden(), c.targetHidden);
    // Only the placing and look are copied; the caption stays the target's own.
    EXPECT_EQ(target->text(), QStringLiteral("own text"));
  }
  QToolButton button;
  EXPECT_THROW(TPalvofn::CopyButtonLayout(nullptr, &button), EAssertionFailed);
}

namespace {

QImage FilledPicture(int width, int height, QColor colour) {
  QImage picture(width, height, QImage::Format_ARGB32);
  picture.fill(colour);
  return picture;
}

// The first pixel of each picture of the list.
QList<QRgb> FirstPixels(const TImageList& list) {
  // One pixel is enough here, since the pictures in these tests are each filled with a single
  // colour.
  QList<QRgb> pixels;
  for (int i = 0; i < list.Count(); ++i) pixels << list.GetImage(i).pixel(0, 0);
  return pixels;
}

}  // namespace

// Each named list is replaced by its own strip, when that has the list's size.
TEST_F(Palvofn, LoadFormImageListsFromStrips) {
  struct Case {
    QString list;
    QString file;  // empty: no strip
    QSize stripSize;
    bool replaced;
  };
  const Case cases[] = {
      {QStringLiteral("ilRight"), QStringLiteral("Images/ImageList/TTestForm_ilRight.png"), {8, 4}, true},
      {QStringLiteral("ilWide"), QStringLiteral("Images/ImageList/TTestForm_ilWide.png"), {12, 4}, false},
      {QStringLiteral("ilMissing"), QString(), {}, false},
  };
  std::vector<std::unique_ptr<TImageList>> lists;
  QList<TFormImageList> named;
  for (const Case& c : cases) {
    if (!c.file.isEmpty()) {
      QDir().mkpath(QFileInfo(Shipped(c.file)).absolutePath());
      ASSERT_TRUE(
          FilledPicture(c.stripSize.width(), c.stripSize.height(), Qt::blue).save(Shipped(c.file), "PNG"));
    }
    auto list = std::make_unique<TImageList>(4, 4);
    // Two pictures of 4 x 4 call for a strip of 8 x 4. The strip of 12 x 4 would hold three, so
    // that list keeps its red pictures.
    list->Add(FilledPicture(4, 4, Qt::red));
    list->Add(FilledPicture(4, 4, Qt::red));
    // The plain pointer is taken before the list is moved into the vector. It stays valid because
    // only the owning pointer moves, not the list.
    named.append({c.list, list.get()});
    lists.push_back(std::move(list));
  }
  // An entry without a list has to be passed over without harm to the others.
  named.append({QStringLiteral("ilNone"), nullptr});
  TPalvofn::LoadFormImageLists(QStringLiteral("TTestForm"), named);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].list.toStdString());
    const QRgb expected = cases[i].replaced ? QColor(Qt::blue).rgba() : QColor(Qt::red).rgba();
    EXPECT_EQ(FirstPixels(*lists[i]), QList<QRgb>({expected, expected}));
  }
}

// The written strip is the one the lists load; outside a debugger the dump
// writes nothing.
TEST_F(Palvofn, DumpFormImageListsWritesLoadableStrips) {
  TImageList colours(3, 2);
  // One opaque, one half transparent and one fully transparent picture: the strip has to keep the
  // alpha channel for the comparison at the end to hold.
  const QColor pictures[] = {Qt::red, QColor(0, 255, 0, 128), Qt::transparent};
  for (const QColor& colour : pictures) colours.Add(FilledPicture(3, 2, colour));
  TImageList empty(3, 2);
  TImageList blocked(3, 2);
  blocked.Add(FilledPicture(3, 2, Qt::red));
  const QString folder = Shipped(QStringLiteral("Images/ImageList/"));
  QDir().mkpath(folder + QStringLiteral("TTestForm_ilBlocked.png"));  // a folder in the way

  const QList<TFormImageList> named = {{QStringLiteral("ilColours"), &colours},
                                       {QStringLiteral("ilEmpty"), &empty},
                                       {QStringLiteral("ilBlocked"), &blocked}};
  TPalvofn::DumpFormImageLists(QStringLiteral("TTestForm"), named);
  // Compared with the debugger state instead of a fixed value, so that the test also holds when it
  // is run under a debugger.
  EXPECT_EQ(QFile::exists(folder + QStringLiteral("TTestForm_ilColours.png")), TQuarvSysfn::InDebugger());

  // Writes whether or not a debugger is present. The result is false although the strip of
  // ilColours is written, so false does not mean that nothing reached the disk.
  EXPECT_FALSE(TPalvofn::WriteFormImageLists(QStringLiteral("TTestForm"), named));
  struct Case {
    QString file;
    bool written;
  };
  const Case cases[] = {{QStringLiteral("TTestForm_ilColours.png"), true},
                        {QStringLiteral("TTestForm_ilEmpty.png"), false},
                        {QStringLiteral("TTestForm_ilBlocked.png"), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    // isFile() and not a mere check for existence, because the folder in the way of ilBlocked does
    // exist under that name.
    EXPECT_EQ(QFileInfo(folder + c.file).isFile(), c.written);
  }
  EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList({QStringLiteral("TTestForm_ilColours.png")}));

  TImageList loaded(3, 2);
  // Three pictures are needed for the list to match the 9 x 2 strip. Blue occurs in none of the
  // written ones, so a list that was not loaded cannot pass.
  for (int i = 0; i < 3; ++i) loaded.Add(FilledPicture(3, 2, Qt::blue));
  TPalvofn::LoadFormImageLists(QStringLiteral("TTestForm"), {{QStringLiteral("ilColours"), &loaded}});
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // Both sides are brought to one pixel format first, since QImage takes images of different
    // formats as unequal and a loaded strip may come in another one.
    EXPECT_EQ(loaded.GetImage(i).convertToFormat(QImage::Format_ARGB32),
              colours.GetImage(i).convertToFormat(QImage::Format_ARGB32));
  }
}

}  // namespace
}  // namespace quarv
