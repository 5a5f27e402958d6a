#pragma once

// The GUI's wide-string and file vocabulary: every path in the GUI is a
// QString with "/" as its delimiter; a folder "with a trailing delimiter"
// ends in exactly one "/". Stateless; any thread.

#include <QByteArray>
#include <QDateTime>
#include <QFileInfoList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <cstdint>

namespace quarv {

class TRttiObject;
struct TPropInfo;

// Bytes as upper-case hexadecimal, two digits per byte, and back (the
// reverse stops at the first pair that is not hexadecimal).
QString BytesToHex(const QByteArray& bytes);
QByteArray HexToBytes(const QString& hex);

// Sets a published wide-string property.
void SetWideStrProp(TRttiObject& object, const TPropInfo& prop, const QString& value);

QByteArray WideStringToUtf8(const QString& text);
QString Utf8ToWideString(const QByteArray& utf8);

// The run-time library's format on wide strings: %[index:][-][width][.precision]type
// with the types d, u, x, s, f, e, g, n and %%; widths and precisions may be
// "*". Floats use ".". A wrong argument raises EConvertError.
QString WideFormatList(const QString& format, const QVariantList& args);
template <class... Args>
QString WideFormat(const QString& format, const Args&... args) {
  return WideFormatList(format, QVariantList{QVariant::fromValue(args)...});
}

bool WideSameText(const QString& a, const QString& b);
QString WideUpperCase(const QString& text);
QString WideLowerCase(const QString& text);
// The number of code units before the terminating zero.
qsizetype WStrLen(const char16_t* text);

// Replaces the part from the last "." after the last "/" (or appends).
QString ChangeFileExt(const QString& fileName, const QString& extension);
// The part from the last "." after the last "/", dot included; empty when none.
QString ExtractFileExt(const QString& fileName);
QString ExtractFileName(const QString& fileName);
// Up to and including the last "/".
QString ExtractFilePath(const QString& fileName);
// The file's path relative to the folder part of the base path ("../" per
// remaining folder of the base); a relative input is returned unchanged.
QString ExtractRelativePath(const QString& baseName, const QString& fileName);
// The absolute, cleaned path of a path relative to a folder (the current
// folder is never changed).
QString ExpandFileNameFrom(const QString& baseFolder, const QString& relativePath);
QString ExtractFileNameWithoutExt(const QString& fileName);
QString ExcludeTrailingPathDelimiter(const QString& path);
QString IncludeTrailingPathDelimiter(const QString& path);

bool CopyFile(const QString& source, const QString& target, bool failIfExists);
bool DeleteFile(const QString& fileName);
bool DirectoryExists(const QString& path);
// A file-system entry of that name exists and is not a folder.
bool FileExists(const QString& fileName);
// Creates a folder and every missing parent; an empty path raises
// EFCreateError("Unable to create directory").
bool ForceDirectories(const QString& path);
// Removes an empty folder.
bool RemoveDir(const QString& path);

// The full file name of the module holding an address (null: the program).
QString GetModuleFileName(const void* module);
// The command line; parameter 0 is the program's file name.
int ParamCount();
QString ParamStr(int index);

// Directory search with an attribute mask. Files are always found; folders
// when the mask holds kFaDirectory, hidden entries when it holds kFaHidden.
// Masks match without regard to case and "*.*" matches every name.
constexpr int kFaReadOnly = 0x01;
constexpr int kFaHidden = 0x02;
constexpr int kFaSysFile = 0x04;
constexpr int kFaDirectory = 0x10;
constexpr int kFaArchive = 0x20;
constexpr int kFaAnyFile = 0x3F;

struct TSearchRec {
  QString Name;
  int64_t Size = 0;
  int Attr = 0;
  QDateTime Time;
  // The search in progress.
  QFileInfoList Entries;
  qsizetype Next = 0;
};
// pathMask: a folder and a mask ("/tmp/x/*.xml"). True when an entry was found.
bool FindFirst(const QString& pathMask, int attributes, TSearchRec& rec);
bool FindNext(TSearchRec& rec);
void FindClose(TSearchRec& rec);

// True on the application's thread, and before there is an application
// (the GUI-thread checks of forms, dialogs and the translator).
bool OnGuiThread();

enum TReplaceFlag { rfReplaceAll = 1, rfIgnoreCase = 2 };
QString WideReplace(const QString& text, const QString& oldPattern, const QString& newPattern, int flags);

}  // namespace quarv
