#pragma once

// Brings a user database up to the schema of the template "UserDB.tpl" in
// the shipped-data folder: creates a missing database as a copy of the
// template, adds the template's missing tables, indexes and columns, and
// never removes or changes anything. Per-conversation tables
// ("Histories_<type>_<group>_<user>") follow the template table named by
// their prefix.
//
// A merge runs in one transaction, and a fresh copy is written to a
// temporary file, synced and renamed: a process killed at any moment leaves
// the old database or the whole new one. A file that is no database is
// moved aside ("<name>.broken-<yyyyMMdd-HHmmss>"), never overwritten.
//
// GUI thread, during login, before anything else uses the database.

#include <QString>
#include <QStringList>

#include "quarv/PalvoDBClasses.h"

namespace quarv {

class TUserDBUpdater {
 public:
  static constexpr const char* kTemplateName = "UserDB.tpl";

  // The template in the shipped-data folder.
  static QString TemplateFileName();
  // Prepares a user's database file before it is opened. False, with the
  // reason in error and nothing written, when the template is missing or
  // unreadable, the file cannot be read for another reason than being no
  // database (busy, no permission), or the merge fails (rolled back).
  static bool UpdateFile(const QString& fileName, QString* error = nullptr);
  // Merges the template into an open database (the guest's, which has no
  // file). Raises ESQLiteException when the template cannot be read or the
  // merge fails (rolled back).
  static void UpdateDB(TDBConnection& connection);
  // The schema merge, in one transaction on the user database.
  static void RealUpdate(TDBConnection& templateDB, TDBConnection& userDB);
  // Adds the template table's missing columns to the user table, in the
  // template's column order.
  static void DoCheckAndCreateFields(TDBConnection& templateDB, TDBConnection& userDB,
                                     const QString& templateTable, const QString& userTable);
  // Creates newName with the definition of source (its name in the head of
  // the statement replaced by the quoted new name); nothing when source is
  // no table of the database.
  static void CreateTableLike(TSQLiteConnection& connection, const QString& source, const QString& newName);
  static void GetTableNames(TSQLiteConnection& connection, QStringList& list);
};

}  // namespace quarv
