#pragma once

// The base of the user database's table classes. A table object works on
// the database's connection (not owned). Every operation first asks
// Connected: with the database closed it does nothing and answers its
// neutral result (false, 0, an empty list or its documented default).
//
// Every outside value reaches SQL as a bound parameter; the only names built
// into statements are literals and the quoted per-conversation table names.
// Rows that belong to a user carry OwnerUserID = my user id (the services
// object's MyUserId), and every query or delete that selects rows by content
// selects it too.
//
// GUI thread only.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <initializer_list>
#include <memory>

#include "quarv/PalvoDBClasses.h"
#include "quarv/UIType.h"

namespace quarv {

// One value to bind: integers as 64-bit integers, Booleans as 0 or 1,
// date-times as doubles, texts as text, byte arrays as blobs.
class TSqlArg {
 public:
  enum class TKind { Integer, Float, Text, Blob };
  TSqlArg(int value) : m_kind(TKind::Integer), m_int(value) {}
  TSqlArg(int64_t value) : m_kind(TKind::Integer), m_int(value) {}
  TSqlArg(bool value) : m_kind(TKind::Integer), m_int(value ? 1 : 0) {}
  TSqlArg(double value) : m_kind(TKind::Float), m_float(value) {}
  TSqlArg(const QString& value) : m_kind(TKind::Text), m_text(value) {}
  TSqlArg(const QByteArray& value) : m_kind(TKind::Blob), m_blob(value) {}

  void BindTo(TSQLiteParam& param) const;

 private:
  TKind m_kind;
  int64_t m_int = 0;
  double m_float = 0;
  QString m_text;
  QByteArray m_blob;
};

struct TSqlParam {
  const char* name;
  TSqlArg value;
};
using TSqlParams = std::initializer_list<TSqlParam>;

class TBaseUserTable {
 public:
  explicit TBaseUserTable(TDBConnection* connection) : m_connection(connection) {}
  virtual ~TBaseUserTable() = default;
  TBaseUserTable(const TBaseUserTable&) = delete;
  TBaseUserTable& operator=(const TBaseUserTable&) = delete;

  TDBConnection* Connection() const { return m_connection; }
  bool Connected() const { return m_connection && m_connection->Connected(); }
  // The logged-in user; 0 before login.
  static int64_t MyUserID();

 protected:
  // A statement prepared on the connection with the values bound by name.
  std::unique_ptr<TDBQuery> NewQuery(const QString& sql, TSqlParams params = {}) const;
  // Runs a statement without result.
  void Run(const QString& sql, TSqlParams params = {}) const;
  // Runs a query and loads its rows (the cursor on the first).
  std::unique_ptr<TDBQuery> OpenQuery(const QString& sql, TSqlParams params = {}) const;
  // The ID of the first row of a query, 0 when none.
  int64_t FirstID(const QString& sql, TSqlParams params) const;
  // Whether my row of the conversation with that id (in idColumn) exists;
  // table and idColumn are literals of the caller.
  bool ConversationHas(const char* table, const char* idColumn, const QString& id, TGroupType groupType,
                       int64_t remoteUserID, int64_t groupID) const;

 private:
  TDBConnection* m_connection;
};

}  // namespace quarv
