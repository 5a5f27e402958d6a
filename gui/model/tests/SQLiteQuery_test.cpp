// The SQLite wrapper on real files.
#include <QBuffer>
#include <functional>

#include "ModelTestSupport.h"
#include "quarv/PalvoDBClasses.h"

namespace quarv {
namespace {

using modeltest::StorageTest;

// Checks the query wrapper against an SQLite database written to disk, from the reading of an
// empty table to a failed open. The fixture builds table T and keeps one connection, on which the
// tests run their queries: parameters are set by name, then ExecSQL writes or Open reads, and
// fields are looked up by column name. The edge cases share that connection and its rows within a
// single test, so their order matters. The later tests turn to errors raised midway, and to what
// the file and the connection look like afterwards.
class SQLiteQueryTest : public StorageTest {
 protected:
  // The columns cover different declared types because the wrapper derives a field's kind from the
  // declaration, which also works where a value is NULL.
  void SetUp() override {
    m_db = OpenDB(QStringLiteral("w.db"));
    m_db->Execute(QStringLiteral(
        "create table T (ID integer primary key, I integer, B bigint, L boolean, N nvarchar(4000), X text, "
        "D datetime, R real, O blob)"));
  }
  // The query gets a plain pointer while the fixture keeps ownership, so a query should not
  // outlive m_db. Those held in test locals are gone before the fixture is destroyed.
  std::unique_ptr<TDBQuery> Query(const QString& sql) { return std::make_unique<TDBQuery>(m_db.get(), sql); }

  std::unique_ptr<TDBConnection> m_db;
};

// The name labels failures through SCOPED_TRACE. The check receives the shared connection, though
// cases that need no table ignore it.
struct WrapperCase {
  const char* name;
  std::function<void(TDBConnection&)> check;
};

// The edge cases of the wrapper, one table.
TEST_F(SQLiteQueryTest, EdgeCases) {
  // Rows inserted by one case stay for the next: IDs 1, 2 and 3 are taken before the case that
  // counts rows. Moving or adding a case can change the IDs and totals expected further down.
  const WrapperCase cases[] = {
      {"empty table",
       [](TDBConnection& db) {
         TDBQuery q(&db, QStringLiteral("select * from T"));
         q.Open();
         EXPECT_EQ(q.GetRecordCount(), 0);
         EXPECT_TRUE(q.GetEof());
         // The lower-case name finds column N, so the lookup ignores case. The field exists even
         // without a row and then reads as null, with an empty string, 0 or false as its value.
         TSQLiteField* n = q.FieldByName(QStringLiteral("n"));
         ASSERT_NE(n, nullptr);
         EXPECT_TRUE(n->IsNull);
         EXPECT_EQ(n->Kind(), TFieldKind::WideString);
         EXPECT_EQ(n->GetAsString(), QString());
         EXPECT_EQ(n->GetAsInt64(), 0);
         EXPECT_FALSE(n->GetAsBoolean());
         EXPECT_EQ(q.FieldByName(QStringLiteral("Missing")), nullptr);
         // FieldAsInt64 accepts the null pointer of a missing column and gives 0, so a misspelt
         // column name in a test reads as zero and not as a crash.
         EXPECT_EQ(FieldAsInt64(q.FieldByName(QStringLiteral("Missing"))), 0);
         EXPECT_THROW(q.GetFields(), EAssertionFailed);
       }},
      {"NULL with and without declared type",
       [](TDBConnection& db) {
         db.Execute(QStringLiteral("insert into T (ID) values (1)"));
         TDBQuery q(&db, QStringLiteral("select D, O from T"));
         q.Open();
         EXPECT_TRUE(q.FieldByName(QStringLiteral("D"))->IsNull);
         EXPECT_EQ(q.FieldByName(QStringLiteral("D"))->Kind(), TFieldKind::Float);
         EXPECT_EQ(q.FieldByName(QStringLiteral("O"))->Kind(), TFieldKind::Blob);
         TDBQuery expression(&db, QStringLiteral("select max(I) + 1 as M from T"));
         EXPECT_THROW(expression.Open(), EAssertionFailed);
       }},
      {"declared types",
       [](TDBConnection&) {
         // Matching ignores case and the length in brackets: "nvarchar(4000)" gives WideString.
         // Booleans are read as LargeInt and dates as Float.
         const std::pair<const char*, TFieldKind> kinds[] = {
             {"INTEGER", TFieldKind::LargeInt}, {"BIGINT", TFieldKind::LargeInt},
             {"BOOLEAN", TFieldKind::LargeInt}, {"nvarchar(4000)", TFieldKind::WideString},
             {"TEXT", TFieldKind::WideString},  {"DATETIME", TFieldKind::Float},
             {"REAL", TFieldKind::Float},       {"BLOB", TFieldKind::Blob},
             {"binary", TFieldKind::Blob}};
         for (const auto& [decl, kind] : kinds) {
           EXPECT_EQ(SQLiteDeclTypeToFieldType(QString::fromLatin1(decl)), kind) << decl;
         }
         EXPECT_THROW(SQLiteDeclTypeToFieldType(QString()), EAssertionFailed);
         EXPECT_THROW(SQLiteDeclTypeToFieldType(QStringLiteral("numeric")), EAssertionFailed);
       }},
      {"zero-length blob and values round trip",
       [](TDBConnection& db) {
         TDBQuery ins(&db, QStringLiteral("insert into T (ID, O, R, N, B) values (2, :O, :R, :N, :B)"));
         // An empty byte array must be stored as a blob of length zero, not as NULL; typeof(O)
         // below asks SQLite itself which of the two arrived.
         ins.ParamByName(QStringLiteral("O"))->SetAsBlob(QByteArray());
         ins.ParamByName(QStringLiteral("R"))->SetAsFloat(2.5);
         ins.ParamByName(QStringLiteral("N"))->SetAsString(QStringLiteral("张三 'x'; drop table T"));
         // This is 2^53 + 1, which a double cannot hold. A detour through floating point would
         // bring back 9007199254740992.
         ins.ParamByName(QStringLiteral("B"))->SetAsInt64(INT64_C(9007199254740993));
         ins.ExecSQL();
         TDBQuery q(&db, QStringLiteral("select O, typeof(O) as TO_, R, N, B from T where ID = 2"));
         q.Open();
         ASSERT_EQ(q.GetRecordCount(), 1);
         EXPECT_FALSE(q.FieldByName(QStringLiteral("O"))->IsNull);
         EXPECT_EQ(q.FieldByName(QStringLiteral("O"))->Kind(), TFieldKind::Blob);
         EXPECT_TRUE(q.FieldByName(QStringLiteral("O"))->Blob().isEmpty());
         EXPECT_EQ(q.FieldByName(QStringLiteral("TO_"))->GetAsString(), QStringLiteral("blob"));
         EXPECT_EQ(q.FieldByName(QStringLiteral("R"))->GetAsString(), QStringLiteral("2.5"));
         EXPECT_EQ(q.FieldByName(QStringLiteral("N"))->GetAsString(),
                   QStringLiteral("张三 'x'; drop table T"));
         EXPECT_EQ(q.FieldByName(QStringLiteral("B"))->GetAsInt64(), INT64_C(9007199254740993));
       }},
      {"unknown parameter binds nothing",
       [](TDBConnection& db) {
         TDBQuery ins(&db, QStringLiteral("insert into T (ID, I) values (3, :I)"));
         // ParamByName hands out a usable parameter even for a name the SQL lacks, and ExecSQL
         // passes over it while still binding I.
         ins.ParamByName(QStringLiteral("Nope"))->SetAsInt64(5);
         ins.ParamByName(QStringLiteral("I"))->SetAsInt64(7);
         ins.ExecSQL();
         TDBQuery q(&db, QStringLiteral("select I from T where ID = 3"));
         q.Open();
         EXPECT_EQ(FieldAsInt64(q.FieldByName(QStringLiteral("I"))), 7);
       }},
      {"new SQL text drops parameters; two runs of one insert",
       [](TDBConnection& db) {
         TDBQuery q(&db, QStringLiteral("insert into T (I) values (:I)"));
         q.ParamByName(QStringLiteral("I"))->SetAsInt64(100);
         // Setting the text again, even unchanged, discards the 100 set above, so that value never
         // reaches the table.
         q.SetSQL(QStringLiteral("insert into T (I) values (:I)"));
         EXPECT_EQ(q.Params().Count(), 0);
         q.ExecSQL();  // unbound: NULL
         q.ParamByName(QStringLiteral("I"))->SetAsInt64(101);
         q.ExecSQL();
         q.ParamByName(QStringLiteral("I"))->SetAsInt64(102);
         q.ExecSQL();
         TDBQuery c(
             &db, QStringLiteral("select count(*) as C, sum(I) as S, count(I) as CI from T where I >= 100 or "
                                 "(I is null and ID > 3)"));
         c.Open();
         EXPECT_EQ(FieldAsInt64(c.FieldByName(QStringLiteral("C"))), 3);
         EXPECT_EQ(FieldAsInt64(c.FieldByName(QStringLiteral("S"))), 203);
       }},
      {"syntax error names the SQL after a line break",
       [](TDBConnection& db) {
         try {
           // The constructor already prepares the SQL, so the exception comes from here without
           // Open or ExecSQL. The 1 in the message is SQLite's general error code.
           TDBQuery q(&db, QStringLiteral("selec * from T"));
           FAIL() << "no exception";
         } catch (const ESQLiteException& e) {
           EXPECT_TRUE(e.Message().startsWith(QStringLiteral("#1: Database Error: "))) << e.what();
           EXPECT_TRUE(e.Message().endsWith(QStringLiteral("\r\nselec * from T"))) << e.what();
         }
       }},
      {"Locate options",
       [](TDBConnection& db) {
         db.Execute(QStringLiteral("insert into T (ID, N, X) values (10, 'abc', 'k1'), (11, 'xyz', 'k2')"));
         TDBQuery q(&db, QStringLiteral("select * from T where ID >= 10 order by ID"));
         q.Open();
         EXPECT_FALSE(q.Locate(QStringLiteral("N"), {QStringLiteral("b")}));
         // A partial key matches inside the text, not only at its start: "b" finds "abc".
         EXPECT_TRUE(q.Locate(QStringLiteral("N"), {QStringLiteral("b")}, {loPartialKey}));
         EXPECT_EQ(FieldAsInt64(q.FieldByName(QStringLiteral("ID"))), 10);
         q.Next();
         EXPECT_FALSE(q.Locate(QStringLiteral("N"), {QStringLiteral("ABC")}));
         EXPECT_EQ(FieldAsInt64(q.FieldByName(QStringLiteral("ID"))), 11);  // cursor unchanged
         // The cursor stands on row 11 and the match is row 10, so the search is not limited to
         // the rows ahead.
         EXPECT_TRUE(q.Locate(QStringLiteral("N"), {QStringLiteral("ABC")}, {loCaseInsensitive}));
         // Several columns are separated by semicolons and paired with the values in order; both
         // must match.
         EXPECT_TRUE(q.Locate(QStringLiteral("N;X"), {QStringLiteral("xyz"), QStringLiteral("k2")}));
         EXPECT_EQ(FieldAsInt64(q.FieldByName(QStringLiteral("ID"))), 11);
         EXPECT_THROW(q.Locate(QStringLiteral("Nope"), {QStringLiteral("x")}), EAssertionFailed);
       }},
      {"closing an unopened connection",
       [](TDBConnection&) {
         TDBConnection never;
         EXPECT_NO_THROW(never.Close());
         EXPECT_FALSE(never.Connected());
         EXPECT_THROW(TDBQuery(nullptr), EAssertionFailed);
       }},
  };
  // A failed ASSERT or FAIL leaves only its own lambda, so the remaining cases still run.
  for (const WrapperCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.check(*m_db);
  }
}

// A step that fails inside Open raises instead of passing for the rows before it.
TEST_F(SQLiteQueryTest, StepErrorInOpenRaises) {
  // Row 2 holds the smallest 64-bit integer, whose absolute value does not fit, so abs(I) fails on
  // the second step after row 1 has been read successfully.
  m_db->Execute(QStringLiteral("insert into T (ID, I) values (1, 5), (2, -9223372036854775807 - 1), (3, 6)"));
  auto q = Query(QStringLiteral("select ID, abs(I) as A from T order by ID"));
  try {
    q->Open();
    FAIL() << "the overflow passed for " << q->GetRecordCount() << " rows";
  } catch (const ESQLiteException& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("integer overflow"))) << e.what();
  }
  // Row 1 is dropped as well, so a caller that catches the error does not see a partial result.
  EXPECT_EQ(q->GetRecordCount(), 0);
  // The statement was reset: the connection writes again at once.
  EXPECT_NO_THROW(m_db->Execute(QStringLiteral("insert into T (ID, I) values (4, 1)")));
}

// A statement that raises inside a transaction takes the rows written before
// it along, as the sqlite3 program (another process) sees the file; the
// connection goes on writing.
TEST_F(SQLiteQueryTest, AStatementThatRaisesInATransactionLeavesNoneOfItsRows) {
  m_db->Execute(QStringLiteral("insert into T (ID, N) values (1, 'before')"));
  auto insert = [this](int id, const char* text) {
    auto q = Query(QStringLiteral("insert into T (ID, N) values (:ID, :N)"));
    q->ParamByName(QStringLiteral("ID"))->SetAsInteger(id);
    q->ParamByName(QStringLiteral("N"))->SetAsString(QLatin1String(text));
    q->ExecSQL();
  };
  // The third insert repeats key 1 and throws before Commit is reached; leaving the scope then
  // destroys the transaction, which rolls back rows 2 and 3.
  EXPECT_THROW(
      {
        TSQLiteTransaction transaction(*m_db);
        insert(2, "a");
        insert(3, "b");
        insert(1, "the key of 'before' again");
        transaction.Commit();
      },
      ESQLiteException);
  const auto rows = [this] {
    return QString::fromUtf8(modeltest::Sqlite3(Path(QStringLiteral("w.db")),
                                                QStringLiteral("select N from T order by ID;")))
        .trimmed();
  };
  EXPECT_EQ(rows(), QStringLiteral("before"));
  {
    TSQLiteTransaction transaction(*m_db);
    // Reusing ID 2 works only because the rolled-back row is gone; otherwise the primary key would
    // clash.
    insert(2, "after");
    transaction.Commit();
  }
  EXPECT_EQ(rows(), QStringLiteral("before\nafter"));
}

TEST_F(SQLiteQueryTest, OpenFailureNamesTheFile) {
  TSQLiteConnection c;
  try {
    // SQLite does not create missing directories, so this path cannot be opened.
    c.Open(Path(QStringLiteral("missing/dir/x.db")), TSQLiteConnection::TOpenMode::ReadOnly);
    FAIL();
  } catch (const ESQLiteException& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("Open Database Failure: "))) << e.what();
  }
  EXPECT_FALSE(c.Connected());
  TDBConnection d;
  // The same failure is reported differently here: TDBConnection returns false where
  // TSQLiteConnection throws, and its file name stays empty.
  EXPECT_FALSE(d.Open(Path(QStringLiteral("missing/dir/x.db"))));
  EXPECT_TRUE(d.FileName().isEmpty());
}

}  // namespace
}  // namespace quarv
