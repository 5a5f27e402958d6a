#pragma once

// The history archive: one SQLite file holding a user's database and the
// user's received pictures and voice messages, packed into the tables
// "TempImages" and "TempAudios" (FileName text, FileContent blob), one row
// per file directly in the user folder's "Images/" and "Audios/".
//
// Export copies the open database with SQLite's online backup through a
// connection of its own (a byte copy of a database in use can miss its
// latest writes), then packs the two folders.
//
// Import treats the archive as outside input: a private copy of it is
// opened with trusted_schema off and in defensive mode and must pass
// PRAGMA integrity_check; a new database is made from the template and gets
// only the rows of the template's tables and of the conversation tables
// ("Histories_<type>_<group>_<user>"), only in the columns the template
// knows (and the old message layout's DstGroupID, DstUserID and MsgDate),
// so that no trigger, view or table of the archive comes along. The media
// rows are written under their FileName cut to its last component
// (palvo::util::SafeLocalFileName), each file replaced whole; a refused
// name is skipped. The new database is brought up to the template and left
// beside the user's for the caller to rename into place; the user's
// database is never touched here.
//
// Both runs stop before their next file once the stop flag is set. Any
// thread: the runs use connections and files of their own, never the
// user's open connection.

#include <QString>
#include <atomic>
#include <functional>

namespace quarv {

class THistoryArchive {
 public:
  static constexpr const char* kImagesTable = "TempImages";
  static constexpr const char* kAudiosTable = "TempAudios";
  static constexpr const char* kImagesFolder = "Images";
  static constexpr const char* kAudiosFolder = "Audios";

  enum class TResult {
    Done,
    Stopped,
    // The destination (export) or a work file (import) cannot be written.
    CreateFailed,
    // A file of the user folder cannot be read (export).
    ReadFailed,
    // The archive is no history archive (import).
    SourceInvalid,
  };

  // Which folder a file belongs to, its 1-based number and the folder's count.
  using TProgress = std::function<void(int folder, int position, int count)>;

  struct TRun {
    const std::atomic<bool>* Stop = nullptr;
    TProgress Progress;
    // The reason of a failure, for the log; the file that failed.
    QString Error;
    QString FailedFile;
  };

  // The work files of an import beside the user's database: the archive's
  // private copy and the database being built.
  static QString ArchiveCopyName(const QString& userDbFile) { return userDbFile + QLatin1Char('_'); }
  static QString NewDatabaseName(const QString& userDbFile) { return userDbFile + QStringLiteral(".import"); }

  // Writes the archive (which must not exist) from the user's database file
  // and folder. On anything but Done the archive is deleted.
  static TResult Export(const QString& userDbFile, const QString& userFolder, const QString& archiveFile,
                        TRun& run);

  // Builds NewDatabaseName(userDbFile) from the archive and unpacks its
  // media into the user folder. On Done the new database is complete and
  // upgraded; otherwise it is gone. The archive's copy is always removed.
  static TResult Import(const QString& archiveFile, const QString& userDbFile, const QString& userFolder,
                        TRun& run);

  // Removes a database file with its journal, log and shared-memory files.
  static void RemoveDatabaseFile(const QString& fileName);
};

}  // namespace quarv
