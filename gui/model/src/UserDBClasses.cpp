/*
 * Loads rows of a SQLite query into record objects and collects them in lists. A list's loader
 * binds the current user's id, LoadFromSQL runs the select, and LoadFromQuery makes one item per
 * row and has it filled. Columns are matched to properties by name through the class tables at the
 * end, so those tables decide what a row can set. Records that keep something outside the tables,
 * such as inflated content or a cached answer, override LoadFromQuery and call the parent first.
 */
#include "quarv/UserDBClasses.h"

#include "quarv/GuiServices.h"
#include "quarv/QuarvSysfn.h"

namespace quarv {

namespace {

int64_t MyUserIdForRecords() {
  // The callback may be unset; the id is then 0, and the selects below look for rows with
  // OwnerUserID 0.
  const auto& myUserId = GuiServices().MyUserId;
  return myUserId ? myUserId() : 0;
}

// Fields of these kinds are read as numbers directly; LoadRecordFromQuery parses the others from
// their text.
bool IsIntegerKind(const TSQLiteField& field) {
  return field.Kind() == TFieldKind::LargeInt || field.Kind() == TFieldKind::Boolean;
}

// The stored zlib stream of MsgContent, inflated; no column or an empty blob
// gives an empty content.
QByteArray InflatedContent(TSQLiteQuery& query) {
  const TSQLiteField* field = query.FindField(QStringLiteral("MsgContent"));
  if (!field) return QByteArray();
  // The kind is checked before the emptiness, so a MsgContent column of another kind trips the
  // assertion even when it holds nothing.
  QuarvAssert(field->Kind() == TFieldKind::Blob, QStringLiteral("MsgContent is no blob"));
  if (field->Blob().isEmpty()) return QByteArray();
  return TQuarvSysfn::DecompressBytes(field->Blob());
}

// Tells a usable value from a missing column or a NULL, both of which leave a property as it was.
bool HasValue(TSQLiteQuery& query, const QString& column) {
  const TSQLiteField* field = query.FindField(column);
  return field && !field->IsNull;
}

// Accepts CRLF and LF line ends and drops empty lines: "100\r\n\r\n200" gives "100" and "200".
QStringList LinesOf(const QString& text) {
  QString t = text;
  t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return t.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Each select in the loaders below names :OwnerUserID, so a loader with further parameters starts
// from this set and adds to it.
TDBParams OwnerParams() {
  TDBParams params;
  params.ParamByName(QStringLiteral("OwnerUserID"))->SetAsInt64(MyUserIdForRecords());
  return params;
}

}  // namespace

// Walks the properties rather than the columns, so surplus columns are ignored. A missing or NULL
// column leaves the property untouched: a reused record would keep its old value there.
void LoadRecordFromQuery(TRttiObject& record, TSQLiteQuery& query) {
  for (const TPropInfo& prop : record.ClassInfo().Props()) {
    if (prop.Kind == TPropKind::Class || prop.Kind == TPropKind::Method || !prop.IsWritable()) continue;
    const TSQLiteField* field = query.FindField(prop.Name);
    if (!field || field->IsNull) continue;
    // Set only by the text conversions below; number fields do not touch it, which is why the
    // later checks test the field kind as well.
    bool ok = false;
    switch (prop.Kind) {
      case TPropKind::Integer:
      case TPropKind::Char:
      case TPropKind::WChar:
        prop.SetOrd(record, field->GetAsInteger());
        break;
      // An enumeration may be stored as a number or as text holding one. The text "2" sets 2,
      // while "abc" fails to convert and leaves the property alone.
      case TPropKind::Enumeration: {
        const int value = IsIntegerKind(*field) ? field->GetAsInteger() : field->GetAsString().toInt(&ok);
        if (IsIntegerKind(*field) || ok) prop.SetOrd(record, value);
        break;
      }
      case TPropKind::Float:
        prop.SetFloat(record, field->GetAsFloat());
        break;
      case TPropKind::String:
      case TPropKind::WString:
        prop.SetStr(record, field->GetAsString());
        break;
      // Text goes through toLongLong because toInt would reject a value such as "5000000000".
      case TPropKind::Int64: {
        const int64_t value =
            IsIntegerKind(*field) ? FieldAsInt64(field) : field->GetAsString().toLongLong(&ok);
        if (IsIntegerKind(*field) || ok) prop.SetOrd(record, value);
        break;
      }
      // A property kind without a case here cannot come from a row. A record that publishes a new
      // kind needs its own case above.
      default:
        QuarvAssert(false, QStringLiteral("LoadRecordFromQuery: %1.%2 of type %3 cannot be read from a row")
                               .arg(record.ClassName(), prop.Name, prop.TypeName));
    }
  }
}

// Replaces the list's contents. The query must be open already; its current position does not
// matter, since First rewinds it.
void TBaseRecordList::LoadFromQuery(TSQLiteQuery& query) {
  Clear();
  for (query.First(); !query.GetEof(); query.Next()) {
    std::unique_ptr<TQuarvBase> item = CreateItem(TBaseRecord::StaticClassInfo().ClassName());
    // Records get the virtual load, so that overrides such as TRecentRecord's run; an item that is
    // no TBaseRecord gets the plain property match.
    if (auto* record = dynamic_cast<TBaseRecord*>(item.get())) {
      record->LoadFromQuery(query);
    } else {
      LoadRecordFromQuery(*item, query);
    }
    // The list takes ownership only after the row was read. If reading throws, the half-filled
    // item is destroyed and the rows added before it stay.
    Add(std::move(item));
  }
}

void TBaseRecordList::LoadFromSQL(TSQLiteConnection* connection, const QString& sql,
                                  const TDBParams* params) {
  // Cleared before the connection is checked, so a missing or closed connection gives an empty
  // list instead of the previous rows.
  Clear();
  if (!connection || !connection->Connected()) return;
  TDBQuery query(connection, sql);
  if (params) {
    // The values are matched by parameter name, not position, and must be in place before Open
    // runs the select.
    for (int i = 0; i < params->Count(); ++i)
      query.ParamByName(params->Item(i)->Name)->AssignValue(*params->Item(i));
  }
  query.Open();
  LoadFromQuery(query);
}

void THistoryRecord::LoadFromQuery(TSQLiteQuery& query) {
  TBaseRecord::LoadFromQuery(query);
  // MsgContent is not in this record's class table, so the property match does not deliver it; it
  // needs inflating first.
  Content = InflatedContent(query);
}

// Reads the present layout, then fills in from older columns where needed. A row with both
// GroupType and GroupID returns early, so neither RecentType nor LastChatDate is looked at for it.
void TRecentRecord::LoadFromQuery(TSQLiteQuery& query) {
  TBaseRecord::LoadFromQuery(query);
  Content = InflatedContent(query);
  if (HasValue(query, QStringLiteral("GroupType")) && HasValue(query, QStringLiteral("GroupID"))) return;
  // A row of the old layout.
  if (query.FindField(QStringLiteral("RecentType")) && query.FindField(QStringLiteral("RecentID"))) {
    const int64_t recentID = FieldAsInt64(query.FindField(QStringLiteral("RecentID")));
    // Turns the old type and id pair into group fields. RecentType 2 with RecentID 77 becomes
    // gtCrowd, GroupID 77 and RemoteUserID 0. Type 1 is no group, so its remote user comes from
    // DstUserID and RecentID is not used.
    switch (query.FindField(QStringLiteral("RecentType"))->GetAsInteger()) {
      case 1:
        GroupType = gtNone;
        GroupID = 0;
        if (const TSQLiteField* dst = query.FindField(QStringLiteral("DstUserID")))
          RemoteUserID = FieldAsInt64(dst);
        break;
      case 2:
        GroupType = gtCrowd;
        GroupID = recentID;
        RemoteUserID = 0;
        break;
      case 3:
        GroupType = gtPubGroup;
        GroupID = recentID;
        RemoteUserID = 0;
        break;
      case 4:
        GroupType = gtDiscussion;
        GroupID = recentID;
        RemoteUserID = 0;
        break;
      // An unknown type keeps whatever the property load put into the record.
      default:
        break;
    }
  }
  // A stored SaveDate wins; LastChatDate, converted from local time, only stands in when it is
  // missing or NULL.
  if (HasValue(query, QStringLiteral("SaveDate"))) return;
  if (const TSQLiteField* last = query.FindField(QStringLiteral("LastChatDate")); last && !last->IsNull) {
    SaveDate = TQuarvSysfn::LocalToUtcUnix(last->GetAsDateTime());
  }
}

// The column holds the whole list as one text, "100\r\n200" for two numbers. LoadByPhoneNumbers
// builds its search text the same way, so the two must be changed together.
QString TPhoneNumbersRecord::GetPhoneNumbers() const { return Numbers.join(QLatin1String("\r\n")).trimmed(); }

void TPhoneNumbersRecord::SetPhoneNumbers(const QString& text) { Numbers = LinesOf(text); }

void TPhoneNumbersRecord::Assign(const TRttiObject* source) {
  TBaseRecord::Assign(source);
  // A source of another type has no numbers to give, so the present ones stay.
  if (const auto* other = dynamic_cast<const TPhoneNumbersRecord*>(source)) Numbers = other->Numbers;
}

QString TSMSHistoryRecord::GetSendResult() const { return SendResults.join(QLatin1String("\r\n")).trimmed(); }

void TSMSHistoryRecord::SetSendResult(const QString& text) {
  SendResults = LinesOf(text);
  // The cached answer was worked out from the old lines; -1 makes IsAllSent compute it again.
  m_allSent = -1;
}

QString TSMSHistoryRecord::GetDisplayText() const {
  return MsgContent + QStringLiteral("\r\n\r\n") +
         DateTimeToQDateTime(MsgDate).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// True when there are as many result lines as numbers and each number's line reads "number=1".
// Numbers 100 and 200 with "100=1" and "200=0" give false; two empty lists give true. The answer
// is cached in m_allSent: -1 unknown, 0 no, 1 yes.
bool TSMSHistoryRecord::IsAllSent() const {
  if (m_allSent >= 0) return m_allSent == 1;
  bool all = SendResults.size() == Numbers.size();
  for (const QString& number : Numbers) {
    if (!all) break;
    // A number counts as unsent until a line for it is found, so one without a line ends the
    // search with false.
    all = false;
    for (const QString& line : SendResults) {
      const qsizetype eq = line.indexOf(QLatin1Char('='));
      if (eq >= 0 && line.left(eq) == number) {
        // The first line for a number decides, and any value but "1" means failure; later lines
        // for the same number are not read.
        all = line.mid(eq + 1) == QLatin1String("1");
        break;
      }
    }
  }
  m_allSent = all ? 1 : 0;
  return all;
}

void TSMSHistoryRecord::LoadFromQuery(TSQLiteQuery& query) {
  TPhoneNumbersRecord::LoadFromQuery(query);
  // Needed besides the reset in SetSendResult, which does not run for a row whose SendResult is
  // missing or NULL.
  m_allSent = -1;
}

void TSMSHistoryRecord::Assign(const TRttiObject* source) {
  TPhoneNumbersRecord::Assign(source);
  if (const auto* other = dynamic_cast<const TSMSHistoryRecord*>(source)) SendResults = other->SendResults;
  m_allSent = -1;
}

void TRecentRecordList::LoadAll(TSQLiteConnection* connection) {
  const TDBParams params = OwnerParams();
  LoadFromSQL(connection,
              QStringLiteral("select * from Recents where OwnerUserID = :OwnerUserID order by SaveDate desc"),
              &params);
}

void TSipHistoryRecordList::LoadAll(TSQLiteConnection* connection) {
  const TDBParams params = OwnerParams();
  LoadFromSQL(connection,
              QStringLiteral(
                  "select * from SipHistories where (OwnerUserID = :OwnerUserID) order by LastChatDate desc"),
              &params);
}

// Compares the joined text as a whole, so the same numbers in another order find nothing. The
// messages come oldest first, unlike the newest-first lists around it.
void TSMSHistoryRecordList::LoadByPhoneNumbers(TSQLiteConnection* connection, const QStringList& numbers) {
  TDBParams params = OwnerParams();
  params.ParamByName(QStringLiteral("PhoneNumbers"))
      ->SetAsString(numbers.join(QLatin1String("\r\n")).trimmed());
  LoadFromSQL(connection,
              QStringLiteral("select * from SMSHistories where (OwnerUserID = :OwnerUserID) and "
                             "(PhoneNumbers = :PhoneNumbers) order by MsgDate"),
              &params);
}

void TSMSDraftRecordList::LoadAll(TSQLiteConnection* connection) {
  const TDBParams params = OwnerParams();
  LoadFromSQL(
      connection,
      QStringLiteral("select * from SMSDrafts where (OwnerUserID = :OwnerUserID) order by SaveDate desc"),
      &params);
}

// No order is requested, so callers must not rely on the sequence of the rows.
void TSMSRecentRecordList::LoadAll(TSQLiteConnection* connection) {
  const TDBParams params = OwnerParams();
  LoadFromSQL(connection, QStringLiteral("select * from SMSRecents where (OwnerUserID = :OwnerUserID)"),
              &params);
}

void TSysNoticeRecordList::LoadAll(TSQLiteConnection* connection) {
  const TDBParams params = OwnerParams();
  LoadFromSQL(
      connection,
      QStringLiteral("select * from SysNotices where (OwnerUserID = :OwnerUserID) order by IssueTime desc"),
      &params);
}

void TConfSipCallHistoryRecordList::LoadAll(TSQLiteConnection* connection) {
  const TDBParams params = OwnerParams();
  LoadFromSQL(
      connection,
      QStringLiteral(
          "select * from ConfSipCallHistories where (OwnerUserID = :OwnerUserID) order by SaveDate desc"),
      &params);
}

// With duplicate ids the first item wins; -1 means not found.
int TGroupFileTransRecordList::IndexOfFileID(const QString& fileID) const {
  for (int i = 0; i < GetCount(); ++i) {
    if (GetItem(i)->FileID == fileID) return i;
  }
  return -1;
}

// The list keeps ownership of the returned record; null when no item has the id.
TGroupFileTransRecord* TGroupFileTransRecordList::FindByFileID(const QString& fileID) const {
  const int i = IndexOfFileID(fileID);
  return i < 0 ? nullptr : GetItem(i);
}

// A TransState of -1 is what counts as running here.
bool TGroupFileTransRecordList::HasRunningTransfer() const {
  for (int i = 0; i < GetCount(); ++i) {
    if (GetItem(i)->TransState == -1) return true;
  }
  return false;
}

// The class tables: the published properties are the columns.
#define QUARV_RECORD_FIELD(Name) .Field(QStringLiteral(#Name), &Self::Name)
// Leaves the builder chain open for fields and properties, so each use must be closed with
// QUARV_RECORD_END. The table is a local static built on the first call; asking for the parent's
// table inside it builds parents first, whatever their order in the file. Self goes unused in
// tables without fields.
#define QUARV_RECORD_INFO(Class, Parent)       \
  const TClassInfo& Class::StaticClassInfo() { \
    using Self [[maybe_unused]] = Class;       \
    static const TClassInfo info =             \
        TClassInfoBuilder<Class>(QStringLiteral(#Class), &Parent::StaticClassInfo())
#define QUARV_RECORD_END \
  .Build();              \
  return info;           \
  }

// A field's column name is the member's own name turned into text, so renaming a member also
// changes the column it is read from. PhoneNumbers and SendResult go through accessors because the
// column is one text and the member a list.
QUARV_RECORD_INFO(TBaseRecord, TQuarvPersistent)
QUARV_RECORD_FIELD(ID)
QUARV_RECORD_FIELD(OwnerUserID)
QUARV_RECORD_END

QUARV_RECORD_INFO(TBaseRecordList, TQuarvObjectList)
QUARV_RECORD_END

QUARV_RECORD_INFO(THistoryRecord, TBaseRecord)
QUARV_RECORD_FIELD(FromUserID)
QUARV_RECORD_FIELD(GroupID)
QUARV_RECORD_FIELD(GroupType)
QUARV_RECORD_FIELD(MsgID)
QUARV_RECORD_FIELD(SaveDate)
QUARV_RECORD_FIELD(ToUserID)
QUARV_RECORD_FIELD(TransState)
QUARV_RECORD_END

QUARV_RECORD_INFO(TRecentRecord, TBaseRecord)
QUARV_RECORD_FIELD(FromUserID)
QUARV_RECORD_FIELD(GroupID)
QUARV_RECORD_FIELD(GroupType)
QUARV_RECORD_FIELD(MsgID)
QUARV_RECORD_FIELD(ReadState)
QUARV_RECORD_FIELD(RemoteUserID)
QUARV_RECORD_FIELD(SaveDate)
QUARV_RECORD_FIELD(ToUserID)
QUARV_RECORD_END

QUARV_RECORD_INFO(TPhoneNumbersRecord, TBaseRecord)
.Prop(QStringLiteral("PhoneNumbers"), &Self::GetPhoneNumbers, &Self::SetPhoneNumbers) QUARV_RECORD_END

QUARV_RECORD_INFO(TSMSHistoryRecord, TPhoneNumbersRecord)
QUARV_RECORD_FIELD(Direction)
QUARV_RECORD_FIELD(MsgContent)
QUARV_RECORD_FIELD(MsgDate)
.Prop(QStringLiteral("SendResult"), &Self::GetSendResult, &Self::SetSendResult) QUARV_RECORD_END

QUARV_RECORD_INFO(TSMSDraftRecord, TPhoneNumbersRecord)
QUARV_RECORD_FIELD(MsgContent)
QUARV_RECORD_FIELD(SaveDate)
QUARV_RECORD_END

QUARV_RECORD_INFO(TSMSRecentRecord, TPhoneNumbersRecord)
QUARV_RECORD_FIELD(HistoryID)
QUARV_RECORD_END

QUARV_RECORD_INFO(TSysNoticeRecord, TBaseRecord)
QUARV_RECORD_FIELD(IssueTime)
QUARV_RECORD_FIELD(NoticeID)
QUARV_RECORD_FIELD(NoticeTitle)
QUARV_RECORD_FIELD(NoticeType)
QUARV_RECORD_FIELD(NoticeURL)
QUARV_RECORD_FIELD(SaveDate)
QUARV_RECORD_END

QUARV_RECORD_INFO(TConfSipCallHistoryRecord, TBaseRecord)
QUARV_RECORD_FIELD(DisplayName)
QUARV_RECORD_FIELD(PhoneNumber)
QUARV_RECORD_FIELD(SaveDate)
QUARV_RECORD_FIELD(SipH323CallType)
QUARV_RECORD_END

QUARV_RECORD_INFO(TAddFriendHistoryRecord, TBaseRecord)
QUARV_RECORD_FIELD(AddState)
QUARV_RECORD_FIELD(ApplyReason)
QUARV_RECORD_FIELD(FromUserID)
QUARV_RECORD_FIELD(OwnerAuthType)
QUARV_RECORD_FIELD(ReadState)
QUARV_RECORD_FIELD(RefuseReason)
QUARV_RECORD_FIELD(RemoteUserID)
QUARV_RECORD_FIELD(RemoteUserNickname)
QUARV_RECORD_FIELD(SaveDate)
QUARV_RECORD_FIELD(ToUserID)
QUARV_RECORD_END

QUARV_RECORD_INFO(TJoinCrowdHistoryRecord, TBaseRecord)
QUARV_RECORD_FIELD(ApplyReason)
QUARV_RECORD_FIELD(CrowdAuthType)
QUARV_RECORD_FIELD(CrowdID)
QUARV_RECORD_FIELD(CrowdXml)
QUARV_RECORD_FIELD(FromUserID)
QUARV_RECORD_FIELD(JoinState)
QUARV_RECORD_FIELD(ReadState)
QUARV_RECORD_FIELD(RefuseReason)
QUARV_RECORD_FIELD(RemoteUserID)
QUARV_RECORD_FIELD(RemoteUserNickname)
QUARV_RECORD_FIELD(SaveDate)
QUARV_RECORD_FIELD(ToUserID)
QUARV_RECORD_END

QUARV_RECORD_INFO(TGroupFileTransRecord, TBaseRecord)
QUARV_RECORD_FIELD(FileBytes)
QUARV_RECORD_FIELD(FileID)
QUARV_RECORD_FIELD(FileName)
QUARV_RECORD_FIELD(GroupID)
QUARV_RECORD_FIELD(GroupName)
QUARV_RECORD_FIELD(GroupType)
QUARV_RECORD_FIELD(SaveDate)
QUARV_RECORD_FIELD(ToUserID)
QUARV_RECORD_FIELD(ToUserNickName)
QUARV_RECORD_FIELD(TransState)
QUARV_RECORD_END

QUARV_RECORD_INFO(THistoryRecordList, TBaseRecordList)
QUARV_RECORD_END
QUARV_RECORD_INFO(TRecentRecordList, TBaseRecordList)
QUARV_RECORD_END
QUARV_RECORD_INFO(TSipHistoryRecordList, TBaseRecordList)
QUARV_RECORD_END
QUARV_RECORD_INFO(TSMSHistoryRecordList, TBaseRecordList)
QUARV_RECORD_END
QUARV_RECORD_INFO(TSMSDraftRecordList, TBaseRecordList)
QUARV_RECORD_END
QUARV_RECORD_INFO(TSMSRecentRecordList, TBaseRecordList)
QUARV_RECORD_END
QUARV_RECORD_INFO(TSysNoticeRecordList, TBaseRecordList)
QUARV_RECORD_END
QUARV_RECORD_INFO(TConfSipCallHistoryRecordList, TBaseRecordList)
QUARV_RECORD_END
QUARV_RECORD_INFO(TAddFriendHistoryRecordList, TBaseRecordList)
QUARV_RECORD_END
QUARV_RECORD_INFO(TJoinCrowdHistoryRecordList, TBaseRecordList)
QUARV_RECORD_END
QUARV_RECORD_INFO(TGroupFileTransRecordList, TBaseRecordList)
QUARV_RECORD_END

}  // namespace quarv
