// The local storage's two hot paths.
//  1. 100,000 history-like rows (a zlib-compressed 1-kilobyte chat XML each)
//     inserted through the SQLite wrapper, beside the sqlite3 program
//     inserting the same rows in one transaction: once in one transaction
//     (the same work), once as the idle queue writes them (a commit per row,
//     write-ahead log, synchronous=NORMAL).
//  2. MatchesPinyin over 20,000 Chinese names from the generated HZPY.dic,
//     cold (fresh dictionary) and warm (cached spellings): absolute figures,
//     no program does the same work.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "PairedBench.h"
#include "quarv/HZPYDict.h"
#include "quarv/PalvoDBClasses.h"
#include "quarv/QuarvSysfn.h"

using namespace palvo::bench;
using namespace quarv;

namespace {

// The idle queue commits each row on its own (write-ahead log): it may
// take up to four times as long as one transaction of the sqlite3 program.
constexpr double kCommitPerRowGoal = 0.25;
// Pinyin over a contact list of 20,000: within a tenth of a second when the
// spellings are listed for the first time (as the first keystroke of the
// contact search), within half a 16 ms frame once they are cached.
constexpr double kColdPinyinGoal = 20000 / 0.1;
constexpr double kWarmPinyinGoal = 20000 / 0.008;

const char kCreate[] =
    "create table Histories (ID integer primary key autoincrement, OwnerUserID bigint, GroupType integer, "
    "GroupID bigint, RemoteUserID bigint, FromUserID bigint, ToUserID bigint, MsgID nvarchar(4000), "
    "MsgContent blob, SaveDate bigint, TransState bigint)";

QByteArray ChatXml(int i) {
  QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<TChatData MessageID=\"" +
                   QByteArray::number(i) + "\">\r\n    <TTextChatItem Text=\"";
  while (xml.size() < 1000) xml += "message text " + QByteArray::number(i % 97) + " ";
  return xml + "\"/>\r\n</TChatData>\r\n";
}

struct Rows {
  std::vector<QByteArray> blobs;
};

double InsertThroughWrapper(const QString& file, const Rows& rows, bool oneTransaction) {
  QFile::remove(file);
  QFile::remove(file + QStringLiteral("-wal"));
  QFile::remove(file + QStringLiteral("-shm"));
  TDBConnection db;
  if (!db.Open(file)) return -1;
  db.Execute(QString::fromLatin1(kCreate));
  if (!oneTransaction) db.UseWriteAheadLog();
  const double seconds = Seconds([&] {
    std::unique_ptr<TSQLiteTransaction> transaction;
    if (oneTransaction) transaction = std::make_unique<TSQLiteTransaction>(db);
    TDBQuery q(&db, QStringLiteral(
                        "insert into Histories (OwnerUserID, GroupType, GroupID, RemoteUserID, FromUserID, "
                        "ToUserID, MsgID, MsgContent, SaveDate, TransState) values (7, 0, 0, 42, 42, 7, "
                        ":MsgID, :MsgContent, :SaveDate, 0)"));
    for (size_t i = 0; i < rows.blobs.size(); ++i) {
      q.ParamByName(QStringLiteral("MsgID"))->SetAsString(QString::number(i));
      q.ParamByName(QStringLiteral("MsgContent"))->SetAsBlob(rows.blobs[i]);
      q.ParamByName(QStringLiteral("SaveDate"))->SetAsInt64(1700000000 + static_cast<int64_t>(i));
      q.ExecSQL();
    }
    if (transaction) transaction->Commit();
  });
  TDBQuery count(&db, QStringLiteral("select count(*) as C from Histories"));
  count.Open();
  if (FieldAsInt64(count.FieldByName(QStringLiteral("C"))) != static_cast<int64_t>(rows.blobs.size()))
    return -1;
  return static_cast<double>(rows.blobs.size()) / seconds;
}

double InsertThroughCli(const QString& file, const QString& script, size_t count) {
  QFile::remove(file);
  const double seconds = Seconds([&] {
    QProcess p;
    p.setStandardInputFile(script);
    p.start(QStringLiteral("sqlite3"), {file});
    p.waitForFinished(-1);
  });
  QProcess check;
  check.start(QStringLiteral("sqlite3"), {file, QStringLiteral("select count(*) from Histories;")});
  check.waitForFinished(-1);
  if (check.readAllStandardOutput().trimmed().toULongLong() != count) return -1;
  return static_cast<double>(count) / seconds;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const Options options = ParseOptions(argc, argv);
  Table table(options);
  QTemporaryDir dir;

  const auto rowCount = static_cast<size_t>(Count(options, 100000, 200));
  Rows rows;
  QFile script(dir.filePath(QStringLiteral("insert.sql")));
  if (!script.open(QIODevice::WriteOnly)) return 1;
  script.write(QByteArray(kCreate) + ";\nbegin;\n");
  for (size_t i = 0; i < rowCount; ++i) {
    rows.blobs.push_back(TQuarvSysfn::CompressBytes(ChatXml(static_cast<int>(i))));
    script.write(
        "insert into Histories (OwnerUserID, GroupType, GroupID, RemoteUserID, FromUserID, ToUserID, MsgID, "
        "MsgContent, SaveDate, TransState) values (7, 0, 0, 42, 42, 7, '" +
        QByteArray::number(static_cast<qulonglong>(i)) + "', X'" + rows.blobs.back().toHex() + "', " +
        QByteArray::number(1700000000 + static_cast<qulonglong>(i)) + ", 0);\n");
  }
  script.write("commit;\n");
  script.close();

  const QString ours = dir.filePath(QStringLiteral("ours.db"));
  const QString cli = dir.filePath(QStringLiteral("cli.db"));
  table.Compare(
      "history inserts, one transaction", "sqlite3 program, one transaction", "rows/s",
      [&] { return InsertThroughWrapper(ours, rows, true); },
      [&] { return InsertThroughCli(cli, script.fileName(), rowCount); }, 1.0);
  table.Compare(
      "history inserts, commit per row (WAL)", "sqlite3 program, one transaction", "rows/s",
      [&] { return InsertThroughWrapper(ours, rows, false); },
      [&] { return InsertThroughCli(cli, script.fileName(), rowCount); }, kCommitPerRowGoal);

  // Pinyin: names of two or three common characters.
  const QString dictionary = QCoreApplication::applicationDirPath() + QStringLiteral("/HZPY.dic");
  const QString common = QStringLiteral(
      "王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余"
      "杜叶程苏魏吕丁任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙"
      "史陶黎贺顾毛郝龚邵万钱严覃武戴莫孔向汤重长乐行");
  QRandomGenerator random(42);
  QStringList names;
  const long nameCount = Count(options, 20000, 200);
  for (long i = 0; i < nameCount; ++i) {
    QString name;
    const int length = 2 + static_cast<int>(random.bounded(2));
    for (int k = 0; k < length; ++k) name += common.at(random.bounded(common.size()));
    names.append(name);
  }
  const QStringList keywords = {QStringLiteral("zh"), QStringLiteral("wang"), QStringLiteral("lzs"),
                                QStringLiteral("chen")};
  THZPYDict dict(dictionary);
  if (!dict.IsOpen()) {
    std::printf("bench_storage: no %s\n", qPrintable(dictionary));
    return 1;
  }
  // Cold: a fresh dictionary lists every name's spellings; warm: they are
  // cached. Both passes must find the same names, and some.
  long coldHits = 0, warmHits = 0;
  const double cold = Seconds([&] {
    for (const QString& n : names) coldHits += dict.MatchesPinyin(n, keywords.at(n.size() % keywords.size()));
  });
  std::vector<double> warmRates;
  for (long round = 0; round < Count(options, 9, 1); ++round) {
    warmHits = 0;
    const double warm = Seconds([&] {
      for (const QString& n : names)
        warmHits += dict.MatchesPinyin(n, keywords.at(n.size() % keywords.size()));
    });
    warmRates.push_back(static_cast<double>(nameCount) / warm);
  }
  const bool wrong = coldHits == 0 || warmHits != coldHits;
  const std::string over = "MatchesPinyin over " + std::to_string(nameCount) + " names, ";
  table.Figure(over + "cold", "names/s", static_cast<double>(nameCount) / cold, Goal::AtLeast,
               kColdPinyinGoal, 1, wrong);
  table.Figure(over + "warm", "names/s", warmRates, Goal::AtLeast, kWarmPinyinGoal, wrong);
  return table.Finish("bench_storage");
}
