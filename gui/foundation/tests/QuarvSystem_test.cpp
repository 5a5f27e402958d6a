/*
 * Checks the file, text, formatting, path and autostart helpers against literal expected results,
 * often as tables of input and output. Tests that write to disk do so in a QTemporaryDir, which is
 * deleted when the test ends. RegfnTest also redirects the XDG environment variables into such a
 * folder through EnvGuard, whose destructor puts the old values back. The shipped data folder is
 * shared by the whole program, so the test that changes it resets it itself.
 */
#include "quarv/QuarvSystem.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <optional>

#include "TestSupport.h"
#include "quarv/QuarvErrors.h"
#include "quarv/QuarvFilefn.h"
#include "quarv/QuarvPaths.h"
#include "quarv/QuarvRegfn.h"
#include "quarv/RefMemoryStream.h"

namespace quarv {
namespace {

// Sets environment variables for one test and puts the old values back.
class EnvGuard {
 public:
  // A null value removes the variable, while an empty but non-null one sets it to empty text. The
  // old value has to be remembered before either happens.
  void Set(const char* name, const QString& value) {
    Remember(name);
    if (value.isNull()) {
      qunsetenv(name);
    } else {
      qputenv(name, value.toUtf8());
    }
  }
  ~EnvGuard() {
    // A saved value without content means the variable was not set, so it is removed again rather
    // than left empty.
    for (const auto& [name, value] : m_saved) {
      if (value) {
        qputenv(name, *value);
      } else {
        qunsetenv(name);
      }
    }
  }

 private:
  void Remember(const char* name) {
    for (const auto& saved : m_saved) {
      // Only the first value seen is the real one. XDG_DATA_HOME, for instance, is set in SetUp
      // and again inside a test; saving it twice would restore the test's own folder last.
      if (qstrcmp(saved.first, name) == 0) return;
    }
    m_saved.emplace_back(
        name, qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt);
  }
  // Holds the name pointers, not copies, so names passed to Set must outlive the guard. String
  // literals do.
  std::vector<std::pair<const char*, std::optional<QByteArray>>> m_saved;
};

// The dot in "/a/b.c/d" belongs to a folder, so that file has no extension and changing it appends
// ".x". Only the last dot of a name counts, so "b.tar.gz" loses just ".gz". A path ending in a
// slash has an empty name, which is why "/dir/" becomes "/dir/.x".
TEST(QuarvSystem, FileNameParts) {
  struct Case {
    QString path, ext, name, folder, noExt, changed;
  } cases[] = {
      {QStringLiteral("/a/b.c/d"), QString(), QStringLiteral("d"), QStringLiteral("/a/b.c/"),
       QStringLiteral("d"), QStringLiteral("/a/b.c/d.x")},
      {QStringLiteral("/a/b.tar.gz"), QStringLiteral(".gz"), QStringLiteral("b.tar.gz"),
       QStringLiteral("/a/"), QStringLiteral("b.tar"), QStringLiteral("/a/b.tar.x")},
      {QStringLiteral("name"), QString(), QStringLiteral("name"), QString(), QStringLiteral("name"),
       QStringLiteral("name.x")},
      {QStringLiteral("/dir/"), QString(), QString(), QStringLiteral("/dir/"), QString(),
       QStringLiteral("/dir/.x")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExtractFileExt(c.path), c.ext) << c.path.toStdString();
    EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path.toStdString();
    EXPECT_EQ(ExtractFilePath(c.path), c.folder) << c.path.toStdString();
    EXPECT_EQ(ExtractFileNameWithoutExt(c.path), c.noExt) << c.path.toStdString();
    EXPECT_EQ(ChangeFileExt(c.path, QStringLiteral(".x")), c.changed) << c.path.toStdString();
  }
  EXPECT_EQ(IncludeTrailingPathDelimiter(QStringLiteral("/a")), QStringLiteral("/a/"));
  EXPECT_EQ(IncludeTrailingPathDelimiter(QStringLiteral("/a/")), QStringLiteral("/a/"));
  EXPECT_EQ(ExcludeTrailingPathDelimiter(QStringLiteral("/a/")), QStringLiteral("/a"));
  // Whatever follows the last slash of the base is dropped: from "/a/b/" the way leads up once to
  // "/a/", then down to "x/y.txt". A base that ends in a slash is taken whole.
  EXPECT_EQ(ExtractRelativePath(QStringLiteral("/a/b/base.txt"), QStringLiteral("/a/x/y.txt")),
            QStringLiteral("../x/y.txt"));
  EXPECT_EQ(ExtractRelativePath(QStringLiteral("/a/b/"), QStringLiteral("/a/b/c/d.txt")),
            QStringLiteral("c/d.txt"));
  // Case matters here: "B" and "b" are different folders, so the path climbs out of one and into
  // the other.
  EXPECT_EQ(ExtractRelativePath(QStringLiteral("/a/B/x"), QStringLiteral("/a/b/y")),
            QStringLiteral("../b/y"));
  // A target that is already relative comes back unchanged.
  EXPECT_EQ(ExtractRelativePath(QStringLiteral("/a/b/x"), QStringLiteral("rel/y")), QStringLiteral("rel/y"));
  // Kept to prove that expanding against another folder does not change the process's current one.
  const QString cwd = QDir::currentPath();
  EXPECT_EQ(ExpandFileNameFrom(QStringLiteral("/a/b"), QStringLiteral("../c/./d")), QStringLiteral("/a/c/d"));
  EXPECT_EQ(QDir::currentPath(), cwd);
}

// Some rows need tracing. In "%1:s %0:s %s" the last item continues after index 0, so it takes
// argument 1 and gives "b" again. "%*d" reads its width from the arguments: 4, then 7, gives three
// spaces and "7". Precision on an integer counts digits without the sign, so -7 becomes "-007".
// 2.25 to one decimal rounds up to 2.3, where C's printf usually gives 2.2.
TEST(QuarvSystem, WideFormat) {
  struct Case {
    QString format;
    QVariantList args;
    QString out;
  } cases[] = {
      {QStringLiteral("%s.Colums%d.Caption"),
       {QStringLiteral("lvUsers"), 2},
       QStringLiteral("lvUsers.Colums2.Caption")},
      {QStringLiteral("%d.%d.%d.%d"), {1, 2, 3, 4}, QStringLiteral("1.2.3.4")},
      {QStringLiteral("[%12s][%-10s]"),
       {QStringLiteral("right"), QStringLiteral("left")},
       QStringLiteral("[       right][left      ]")},
      {QStringLiteral("%.3d|%.3d|%x|%.4x"), {7, -7, 255, 10}, QStringLiteral("007|-007|FF|000A")},
      {QStringLiteral("%5.2f|%.1f|%g"), {3.14159, 2.25, 0.1}, QStringLiteral(" 3.14|2.3|0.1")},
      {QStringLiteral("%1:s %0:s %s"), {QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("b a b")},
      {QStringLiteral("100%% %*d"), {4, 7}, QStringLiteral("100%    7")},
      {QStringLiteral("%n|%e"), {1234567.891, 1234.5}, QStringLiteral("1,234,567.89|1.23450000000000E+003")},
      {QStringLiteral("%.2s|%u"), {QStringLiteral("abcdef"), 42}, QStringLiteral("ab|42")},
      {QStringLiteral("最多可以选择 %d 位联系人。"), {20}, QStringLiteral("最多可以选择 20 位联系人。")},
  };
  for (const Case& c : cases) EXPECT_EQ(WideFormatList(c.format, c.args), c.out) << c.format.toStdString();
  EXPECT_EQ(WideFormat(QStringLiteral("%s=%d"), QStringLiteral("x"), 5), QStringLiteral("x=5"));
  // An argument of the wrong type, too few arguments and an unknown format letter all throw; no
  // partly filled text is returned.
  EXPECT_THROW(WideFormat(QStringLiteral("%d"), QStringLiteral("text")), EConvertError);
  EXPECT_THROW(WideFormat(QStringLiteral("%s %s"), QStringLiteral("one")), EConvertError);
  EXPECT_THROW(WideFormat(QStringLiteral("%q"), 1), EConvertError);
}

TEST(QuarvSystem, TextHelpers) {
  // The length is passed because the first byte is zero and would otherwise end the string.
  EXPECT_EQ(BytesToHex(QByteArray("\x00\xAB\x7F", 3)), QStringLiteral("00AB7F"));
  EXPECT_EQ(HexToBytes(QStringLiteral("00ab7F")), QByteArray("\x00\xAB\x7F", 3));
  // "G2" is not a hex pair, so only the byte for 41, which is "A", comes back, and nothing is
  // thrown.
  EXPECT_EQ(HexToBytes(QStringLiteral("41G2")), QByteArray("A"));
  EXPECT_TRUE(WideSameText(QStringLiteral("Straße"), QStringLiteral("STRASSE")) ||
              WideSameText(QStringLiteral("Abc"), QStringLiteral("aBC")));
  // Counting ends at the first zero character, so "def" is not seen.
  EXPECT_EQ(WStrLen(u"abc\0def"), 3);
  EXPECT_EQ(Utf8ToWideString(WideStringToUtf8(QStringLiteral("中文"))), QStringLiteral("中文"));
  EXPECT_EQ(WideReplace(QStringLiteral("aXbxc"), QStringLiteral("x"), QStringLiteral("-"),
                        rfReplaceAll | rfIgnoreCase),
            QStringLiteral("a-b-c"));
  // Without rfReplaceAll only the first match changes. With exact case that is the small "x"; once
  // case is ignored, as in the next check, it is the capital "X" before it.
  EXPECT_EQ(WideReplace(QStringLiteral("aXbxc"), QStringLiteral("x"), QStringLiteral("-"), 0),
            QStringLiteral("aXb-c"));
  EXPECT_EQ(WideReplace(QStringLiteral("aXbxc"), QStringLiteral("x"), QStringLiteral("-"), rfIgnoreCase),
            QStringLiteral("a-bxc"));
}

TEST(QuarvSystem, FilesAndFolders) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("f.txt"));
  test::WriteAll(file, "12345");
  EXPECT_TRUE(FileExists(file));
  EXPECT_FALSE(FileExists(dir.path()));
  EXPECT_TRUE(DirectoryExists(dir.path()));
  EXPECT_FALSE(DirectoryExists(file));
  // An empty name throws instead of returning false.
  EXPECT_THROW(ForceDirectories(QString()), EFCreateError);
  EXPECT_TRUE(ForceDirectories(dir.filePath(QStringLiteral("x/y/z"))));
  EXPECT_TRUE(RemoveDir(dir.filePath(QStringLiteral("x/y/z"))));
  // Folder "x" still holds "y", so it stays and serves the checks further down as a folder.
  EXPECT_FALSE(RemoveDir(dir.filePath(QStringLiteral("x"))));  // not empty
  const QString copy = dir.filePath(QStringLiteral("g.txt"));
  // The last argument refuses to overwrite: the first copy creates the file, the second finds it
  // there and fails, and the third may replace it.
  EXPECT_TRUE(CopyFile(file, copy, true));
  EXPECT_FALSE(CopyFile(file, copy, true));
  EXPECT_TRUE(CopyFile(file, copy, false));
  EXPECT_TRUE(DeleteFile(copy));
  EXPECT_FALSE(DeleteFile(copy));
  // A folder is not a file, so it is refused and "x" survives for the listing below.
  EXPECT_FALSE(DeleteFile(dir.filePath(QStringLiteral("x"))));

  test::WriteAll(dir.filePath(QStringLiteral("B.XML")), "");
  test::WriteAll(dir.filePath(QStringLiteral("a.xml")), "");
  test::WriteAll(dir.filePath(QStringLiteral(".hidden.xml")), "");
  TSearchRec rec;
  QStringList found;
  // FindFirst starts the search and fills rec, and FindNext moves it on until nothing is left. The
  // mask ignores case, so "B.XML" matches; the attributes leave out the hidden file and folders.
  // The expected order, "a.xml" before "B.XML", ignores case too.
  for (bool ok =
           FindFirst(dir.filePath(QStringLiteral("*.xml")), kFaAnyFile & ~kFaHidden & ~kFaDirectory, rec);
       ok; ok = FindNext(rec)) {
    found.append(rec.Name);
  }
  FindClose(rec);
  EXPECT_EQ(found, QStringList({QStringLiteral("a.xml"), QStringLiteral("B.XML")}));
  found.clear();
  for (bool ok = FindFirst(dir.filePath(QStringLiteral("*.*")), kFaAnyFile, rec); ok; ok = FindNext(rec)) {
    found.append(rec.Name + ((rec.Attr & kFaDirectory) ? QStringLiteral("/") : QString()));
  }
  // The five are f.txt, a.xml, B.XML, .hidden.xml and the folder x. So "*.*" also matches a name
  // without a dot, and the entries "." and ".." are not reported.
  EXPECT_EQ(found.size(), 5);
  EXPECT_TRUE(found.contains(QStringLiteral("x/")));
}

TEST(QuarvSystem, ModulesAndCommandLine) {
  // A null address stands for the program itself.
  EXPECT_EQ(GetModuleFileName(nullptr), paths::ProgramFile());
  EXPECT_EQ(ParamStr(0), paths::ProgramFile());
  EXPECT_GE(ParamCount(), 0);
  // An address inside Qt gives Qt's library.
  const QString qtCore = GetModuleFileName(reinterpret_cast<const void*>(&qVersion));
  EXPECT_TRUE(ExtractFileName(qtCore).startsWith(QStringLiteral("libQt6Core"))) << qtCore.toStdString();
  // Folder results keep their trailing slash, as ExtractFilePath does.
  EXPECT_EQ(TQuarvFilefn::GetModuleDir(reinterpret_cast<const void*>(&qVersion)), ExtractFilePath(qtCore));
  EXPECT_EQ(TQuarvFilefn::GetAppPath(), ExtractFilePath(paths::ProgramFile()));
  EXPECT_EQ(TQuarvFilefn::GetExeDir(), TQuarvFilefn::GetAppPath());
}

TEST(QuarvSystem, RefMemoryStreamReadsBorrowedMemory) {
  const char data[] = "0123456789";
  // The length of 10 leaves out the literal's closing zero. The stream reads the array in place,
  // as the pointer check at the end shows, so the array must outlive it.
  TRefMemoryStream stream(data, 10);
  EXPECT_EQ(stream.read(4), QByteArray("0123"));
  stream.seek(8);
  EXPECT_EQ(stream.readAll(), QByteArray("89"));
  EXPECT_EQ(stream.Memory(), data);
}

TEST(QuarvPaths, MatchesShippedNamesWithoutRegardToCase) {
  QTemporaryDir dir;
  QDir().mkpath(dir.filePath(QStringLiteral("Skins/Default")));
  test::WriteAll(dir.filePath(QStringLiteral("Skins/Default/Skin.ASZ")), "x");
  // The answer uses the spelling found on disk. Where nothing matches, as with "other" below, the
  // part keeps the caller's spelling and its trailing slash.
  EXPECT_EQ(paths::ResolveCaseInsensitive(dir.path(), QStringLiteral("skins/DEFAULT/skin.asz")),
            dir.filePath(QStringLiteral("Skins/Default/Skin.ASZ")));
  EXPECT_EQ(paths::ResolveCaseInsensitive(dir.path(), QStringLiteral("skins/other/")),
            dir.filePath(QStringLiteral("Skins/other/")));
  paths::SetShippedDataDir(dir.path());
  EXPECT_EQ(paths::ShippedPath(QStringLiteral("SKINS")), dir.filePath(QStringLiteral("Skins")));
  // An empty folder restores the default, the program's own folder. Without this, later tests
  // would look in a temporary folder that is already deleted.
  paths::SetShippedDataDir(QString());
  EXPECT_EQ(paths::ShippedDataDir(), paths::ProgramDir());
}

TEST(QuarvFilefn, FindFilesAppliesTheMaskToFoldersToo) {
  QTemporaryDir dir;
  const QString root = dir.path();
  QDir().mkpath(root + QStringLiteral("/a.xml/deep"));
  QDir().mkpath(root + QStringLiteral("/a"));
  for (const char* f : {"/x.xml", "/y.txt", "/a.xml/inner.xml", "/a.xml/deep/no.xml", "/a/hidden.xml"}) {
    test::WriteAll(root + QLatin1String(f), "1");
  }
  QStringList files;
  // A folder is searched only if its own name fits the mask. "a.xml" fits, so inner.xml is found;
  // "deep" and "a" do not, so no.xml and hidden.xml are missed.
  TQuarvFilefn::FindFiles(root, QStringLiteral("*.xml"), true, files);
  EXPECT_EQ(files, QStringList({root + QStringLiteral("/x.xml"), root + QStringLiteral("/a.xml/inner.xml")}));
  files.clear();
  TQuarvFilefn::FindFiles(root, QStringLiteral("*.*"), false, files);
  // Without recursion just x.xml and y.txt remain; folders are not reported as files.
  EXPECT_EQ(files.size(), 2);

  QStringList dirs;
  QDir().mkpath(root + QStringLiteral("/a/aa"));
  TQuarvFilefn::FindDirs(root, dirs, true);
  // Each folder is followed at once by its subfolders, and each ends in a slash. No mask applies
  // here, so "deep" is listed.
  EXPECT_EQ(dirs, QStringList({root + QStringLiteral("/a/"), root + QStringLiteral("/a/aa/"),
                               root + QStringLiteral("/a.xml/"), root + QStringLiteral("/a.xml/deep/")}));

  TQuarvFilefn::ForceFileDir(root + QStringLiteral("/new/sub/file.txt"));
  EXPECT_TRUE(DirectoryExists(root + QStringLiteral("/new/sub")));
  // The folder still holds a file and a subfolder, so the delete has to work recursively.
  TQuarvFilefn::DeleteDir(root + QStringLiteral("/a.xml"));
  EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/a.xml")));
}

// A missing file and a folder both report size 0, so that value alone does not prove that an empty
// file exists.
TEST(QuarvFilefn, SizesAndNames) {
  QTemporaryDir dir;
  test::WriteAll(dir.filePath(QStringLiteral("five")), "12345");
  EXPECT_EQ(TQuarvFilefn::GetFileSize(dir.filePath(QStringLiteral("five"))), 5);
  EXPECT_EQ(TQuarvFilefn::GetFileSize(dir.filePath(QStringLiteral("missing"))), 0);
  EXPECT_EQ(TQuarvFilefn::GetFileSize(dir.path()), 0);
  EXPECT_TRUE(TQuarvFilefn::GetLongPathName(dir.filePath(QStringLiteral("missing"))).isEmpty());
  // The "/./" step must vanish. The expected side is made canonical too, because the temporary
  // folder may itself be reached through a symbolic link.
  EXPECT_EQ(TQuarvFilefn::GetLongPathName(dir.path() + QStringLiteral("/./five")),
            QFileInfo(dir.filePath(QStringLiteral("five"))).canonicalFilePath());
  // Sizes show three significant digits, cut off rather than rounded: 23506 / 1024 is 22.955 and
  // gives "22.9 KB". Likewise 1023999 bytes is 999.999 KB and stays "999 KB" instead of turning
  // into 1000.
  struct Case {
    int64_t bytes;
    const char* text;
  } cases[] = {{0, "0 bytes"},       {532, "532 bytes"},   {1340, "1.30 KB"},       {23506, "22.9 KB"},
               {2400016, "2.28 MB"}, {1048576, "1.00 MB"}, {2400000000, "2.23 GB"}, {1023999, "999 KB"}};
  for (const Case& c : cases)
    EXPECT_EQ(TQuarvFilefn::FormatFileSize(c.bytes), QLatin1String(c.text)) << c.bytes;
}

class RegfnTest : public ::testing::Test {
 protected:
  // Runs before each test, so autostart entries and data go into the temporary folder and not into
  // the real user's settings.
  void SetUp() override {
    m_env.Set("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("home-config")));
    m_env.Set("XDG_CONFIG_DIRS", m_dir.filePath(QStringLiteral("etc-xdg")));
    m_env.Set("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")));
  }
  QString UserAutostart() const { return m_dir.filePath(QStringLiteral("home-config/autostart/")); }
  QTemporaryDir m_dir;
  // Declared after m_dir, so it is destroyed first: the variables are restored before the folder
  // they point to is deleted.
  EnvGuard m_env;
};

TEST_F(RegfnTest, AutostartEntries) {
  // The quotes hold together a program path that contains a space. The entry's file name and Name
  // both come from the last part of that path, without the argument.
  const QString command = QStringLiteral("\"/opt/Palvo App/bin/Palvo\" -autorun");
  EXPECT_FALSE(TQuarvRegfn::IsAutoRun(command, rkCurrentUser));
  ASSERT_TRUE(TQuarvRegfn::SetAutoRun(command, true, rkCurrentUser));
  const QByteArray entry = test::ReadAll(UserAutostart() + QStringLiteral("Palvo.desktop"));
  EXPECT_TRUE(entry.startsWith("[Desktop Entry]\nType=Application\nName=Palvo\n")) << entry.toStdString();
  EXPECT_TRUE(entry.contains("\nExec=\"/opt/Palvo App/bin/Palvo\" -autorun\n"));
  // The command is compared without regard to case. An entry of the user does not count for the
  // whole machine, as the next check shows.
  EXPECT_TRUE(TQuarvRegfn::IsAutoRun(command.toUpper(), rkCurrentUser));
  EXPECT_FALSE(TQuarvRegfn::IsAutoRun(command, rkLocalMachine));

  // Already registered under another name: nothing changes.
  const QString other = QStringLiteral("/usr/bin/other --x");
  // The file holds "\s", which the desktop entry format defines as a space, so the value must be
  // decoded before it equals the command.
  test::WriteAll(UserAutostart() + QStringLiteral("Custom.desktop"),
                 "[Desktop Entry]\nExec=/usr/bin/other\\s--x\n");
  EXPECT_TRUE(TQuarvRegfn::IsAutoRun(other, rkCurrentUser));
  EXPECT_TRUE(TQuarvRegfn::SetAutoRun(other, true, rkCurrentUser));
  // Two files, Palvo.desktop and Custom.desktop: a third would mean the command had been
  // registered twice.
  EXPECT_EQ(QDir(UserAutostart()).entryList(QDir::Files).size(), 2);

  EXPECT_TRUE(TQuarvRegfn::SetAutoRun(command, false, rkCurrentUser));
  EXPECT_FALSE(TQuarvRegfn::IsAutoRun(command, rkCurrentUser));
  EXPECT_FALSE(QFileInfo::exists(UserAutostart() + QStringLiteral("Palvo.desktop")));
  // Removing an entry that is already gone still counts as success.
  EXPECT_TRUE(TQuarvRegfn::SetAutoRun(command, false, rkCurrentUser));

  // The machine-wide folder comes from XDG_CONFIG_DIRS. SetUp names it without creating it, so a
  // folder that can still be made has to count as writable.
  EXPECT_TRUE(TQuarvRegfn::CanWriteMachineRun());
  EXPECT_TRUE(TQuarvRegfn::SetAutoRun(command, true, rkLocalMachine));
  EXPECT_TRUE(TQuarvRegfn::IsAutoRun(command, rkLocalMachine));
}

TEST_F(RegfnTest, ShellFoldersAndTheDataFolder) {
  EXPECT_EQ(TQuarvRegfn::GetShellFolder(QStringLiteral("AppData")), m_dir.filePath(QStringLiteral("data/")));
  // An unknown folder name gives an empty string, not an exception.
  EXPECT_TRUE(TQuarvRegfn::GetShellFolder(QStringLiteral("NoSuchFolder")).isEmpty());
  const QString data = GetAppDataPath();
  EXPECT_EQ(data, m_dir.filePath(QStringLiteral("data/Palvo/")));
  // GetAppDataPath creates the folder as well as naming it.
  EXPECT_TRUE(DirectoryExists(data));

  // A relative XDG_DATA_HOME is ignored; with no home at all there is no data folder.
  m_env.Set("XDG_DATA_HOME", QStringLiteral("relative/data"));
  m_env.Set("HOME", m_dir.path());
  // The fallback is ".local/share" under HOME.
  EXPECT_EQ(GetAppDataPath(), m_dir.path() + QStringLiteral("/.local/share/Palvo/"));
  // A null value removes HOME altogether; EnvGuard brings it back when the test ends.
  m_env.Set("HOME", QString());
  EXPECT_THROW(GetAppDataPath(), EFCreateError);
}

}  // namespace
}  // namespace quarv
