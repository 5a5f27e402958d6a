/*
 * Gives the per-user tables a short way to run SQL with named, typed arguments. NewQuery prepares
 * a query and binds its arguments; Run executes it, while OpenQuery returns it opened for reading,
 * and FirstID and ConversationHas build on that.
 */
#include "quarv/BaseUserTable.h"

#include "quarv/GuiServices.h"

namespace quarv {

void TSqlArg::BindTo(TSQLiteParam& param) const {
  switch (m_kind) {
    case TKind::Integer:
      param.SetAsInt64(m_int);
      break;
    case TKind::Float:
      param.SetAsFloat(m_float);
      break;
    case TKind::Text:
      param.SetAsString(m_text);
      break;
    case TKind::Blob:
      param.SetAsBlob(m_blob);
      break;
  }
}

// Gives 0 when no user id callback is installed; queries then work on rows whose owner is 0.
int64_t TBaseUserTable::MyUserID() {
  const auto& myUserId = GuiServices().MyUserId;
  return myUserId ? myUserId() : 0;
}

std::unique_ptr<TDBQuery> TBaseUserTable::NewQuery(const QString& sql, TSqlParams params) const {
  auto query = std::make_unique<TDBQuery>(m_connection, sql);
  // Arguments are matched by name, so their order is free, but each name needs its placeholder in
  // the SQL.
  for (const TSqlParam& p : params) p.value.BindTo(*query->ParamByName(QString::fromLatin1(p.name)));
  return query;
}

void TBaseUserTable::Run(const QString& sql, TSqlParams params) const { NewQuery(sql, params)->ExecSQL(); }

std::unique_ptr<TDBQuery> TBaseUserTable::OpenQuery(const QString& sql, TSqlParams params) const {
  auto query = NewQuery(sql, params);
  query->Open();
  return query;
}

// 0 stands for "no row", so the statement has to select a column named ID, and a row whose ID is 0
// would count as absent.
int64_t TBaseUserTable::FirstID(const QString& sql, TSqlParams params) const {
  auto query = OpenQuery(sql, params);
  return query->GetEof() ? 0 : FieldAsInt64(query->FieldByName(QStringLiteral("ID")));
}

// SQL parameters cannot stand for table or column names, so these two are put into the text itself
// and have to be fixed names from the code. All values are bound.
bool TBaseUserTable::ConversationHas(const char* table, const char* idColumn, const QString& id,
                                     TGroupType groupType, int64_t remoteUserID, int64_t groupID) const {
  return FirstID(QStringLiteral(
                     "select ID from %1 where OwnerUserID = :OwnerUserID and GroupType = :GroupType and "
                     "GroupID = :GroupID and RemoteUserID = :RemoteUserID and %2 = :ID")
                     .arg(QLatin1String(table), QLatin1String(idColumn)),
                 {{"OwnerUserID", MyUserID()},
                  {"GroupType", groupType},
                  {"GroupID", groupID},
                  {"RemoteUserID", remoteUserID},
                  {"ID", id}}) != 0;
}

}  // namespace quarv
