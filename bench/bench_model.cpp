// The data model's two hot paths, as absolute figures against their goals
// (no other program does the same work):
//  1. a group member report of 10,000 users read and merged into an empty
//     user registry (goal: under 200 ms, before the list is noticed
//     missing), then the member list sorted (under 50 ms);
//  2. MatchContactFilter over 20,000 contacts with Chinese names while a
//     pinyin keyword is typed, one keystroke at a time, the keyword
//     prepared once per keystroke as the lists do: every keystroke must
//     filter the whole list within half a 16-ms frame, the first of them
//     included, also on a list just loaded (its names and a dictionary
//     that the filter has not seen yet). Every
//     keystroke's count of matches is checked against the name and the
//     dictionary asked directly.
#include <QCoreApplication>
#include <QRandomGenerator>

#include "PairedBench.h"
#include "ScratchModelContext.h"
#include "quarv/ContactKeyword.h"
#include "quarv/FadexUser.h"
#include "quarv/GuiServices.h"
#include "quarv/HZPYDict.h"
#include "quarv/ModelContext.h"
#include "quarv/User.h"

using namespace palvo::bench;
using namespace quarv;

namespace {

// Half a frame at 60 Hz: the budget of one keystroke.
constexpr double kKeystrokeMs = 8.0;
constexpr double kMergeMs = 200.0;
constexpr double kSortMs = 50.0;

QString NameOf(QRandomGenerator& random) {
  static const QString common = QStringLiteral(
      "王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁任沈姚"
      "卢姜崔钟"
      "谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵万钱严覃武戴莫孔向汤重长乐行");
  QString name;
  const int length = 2 + static_cast<int>(random.bounded(2));
  for (int k = 0; k < length; ++k) name += common.at(random.bounded(common.size()));
  return name;
}

QByteArray MemberReport(long count, QRandomGenerator& random) {
  QByteArray xml = "<xml>";
  for (long i = 0; i < count; ++i)
    xml += "<user account='u" + QByteArray::number(static_cast<qlonglong>(i)) +
           "' accounttype='1' authtype='1' id='" +
           QByteArray::number(static_cast<qlonglong>(5000000000 + i)) + "' nickname='" +
           NameOf(random).toUtf8() + "' uetype='1' sign='signature line'/>";
  return xml + "</xml>";
}

// A scratch model (its own services, logged in, the given dictionary) with
// the users of a member report loaded as one list.
struct TLoadedContacts {
  TLoadedContacts(THZPYDict* dict, const QByteArray& report) {
    services->Provide<ModelContext>(std::make_shared<TScratchModelContext>(dict));
    services->Provide<ModelRequests>(std::make_shared<TNoModelRequests>());
    auto payload = New<TFadexUserList>();
    payload->LoadFromXmlBuffer(report.constData(), report.size());
    list.LoadFromFadexUserList(*payload, 0);
  }
  TGuiServicesScope services;
  TRefUserList list;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const Options options = ParseOptions(argc, argv);
  Table table(options);
  QRandomGenerator random(42);
  const QString dictionaryFile = QCoreApplication::applicationDirPath() + QStringLiteral("/HZPY.dic");
  THZPYDict dict(dictionaryFile);
  if (!dict.IsOpen()) {
    std::printf("bench_model: no HZPY.dic beside the program\n");
    return 1;
  }

  // 1. The member report.
  const long memberCount = Count(options, 10000, 200);
  const QByteArray report = MemberReport(memberCount, random);
  std::vector<double> mergeMs;
  std::vector<double> sortMs;
  bool membersWrong = false;
  const long rounds = Count(options, 9, 1);
  for (long round = 0; round < rounds; ++round) {
    TGuiServicesScope services;
    auto context = std::make_shared<TScratchModelContext>(&dict);
    services->Provide<ModelContext>(context);
    services->Provide<ModelRequests>(std::make_shared<TNoModelRequests>());
    TRefUserList members;
    mergeMs.push_back(1000 * Seconds([&] {
                        auto payload = New<TFadexUserList>();
                        payload->LoadFromXmlBuffer(report.constData(), report.size());
                        members.LoadFromFadexUserList(*payload, 0);
                      }));
    if (members.GetCount() != memberCount) membersWrong = true;
    sortMs.push_back(1000 * Seconds([&] { members.Sort(0); }));
  }
  table.Figure("member report of 10,000 users: merge", "ms", mergeMs, Goal::AtMost, kMergeMs, membersWrong);
  table.Figure("member report of 10,000 users: sort", "ms", sortMs, Goal::AtMost, kSortMs, membersWrong);

  // 2. Typing a pinyin keyword over the contacts.
  const long contactCount = Count(options, 20000, 200);
  const QByteArray contactReport = MemberReport(contactCount, random);
  const QStringList keystrokes = {QStringLiteral("z"),    QStringLiteral("zh"),    QStringLiteral("zha"),
                                  QStringLiteral("zhan"), QStringLiteral("zhang"), QStringLiteral("zhangw")};
  // What each keystroke must find, asked of the names and the dictionary
  // themselves.
  std::vector<long> expected;
  {
    TGuiServicesScope services;
    services->Provide<ModelContext>(std::make_shared<TScratchModelContext>());
    services->Provide<ModelRequests>(std::make_shared<TNoModelRequests>());
    auto payload = New<TFadexUserList>();
    payload->LoadFromXmlBuffer(contactReport.constData(), contactReport.size());
    THZPYDict reference(dictionaryFile);
    for (const QString& keystroke : keystrokes) {
      long n = 0;
      for (int i = 0; i < payload->GetCount(); ++i) {
        const QString name = payload->GetItem(i)->nickname.trimmed();
        n += name.contains(keystroke, Qt::CaseInsensitive) || reference.MatchesPinyin(name, keystroke);
      }
      expected.push_back(n);
    }
  }
  const auto filterAll = [&](const TRefUserList& contacts, const QString& keyword) {
    const TContactKeyword key(keyword);
    const ModelContext& ctx = ModelCtx();
    long shown = 0;
    for (int i = 0; i < contacts.GetCount(); ++i)
      shown += contacts.GetItem(i)->MatchContactFilter(cfeShowOfflineContact | cfeShowMe, key, ctx);
    return shown;
  };
  // Cold: the contacts just loaded, a dictionary that has read no character
  // yet; each round on a fresh list and dictionary.
  std::vector<double> coldMs;
  bool wrong = false;
  for (long round = 0; round < rounds; ++round) {
    THZPYDict fresh(dictionaryFile);
    const TLoadedContacts loaded(&fresh, contactReport);
    long shown = 0;
    coldMs.push_back(1000 * Seconds([&] { shown = filterAll(loaded.list, keystrokes.front()); }));
    if (shown != expected.front()) wrong = true;
  }
  const std::string over = "contact filter over " + std::to_string(contactCount) + ": ";
  table.Figure(over + "first keystroke, cold", "ms", coldMs, Goal::AtMost, kKeystrokeMs, wrong);

  const TLoadedContacts loaded(&dict, contactReport);
  const TRefUserList& contacts = loaded.list;
  // The caches warm up as the list is first shown and searched.
  for (const QString& keystroke : keystrokes) KeepValue(filterAll(contacts, keystroke));
  for (std::size_t k = 0; k < static_cast<std::size_t>(keystrokes.size()); ++k) {
    const QString& keystroke = keystrokes[static_cast<qsizetype>(k)];
    std::vector<double> times;
    bool miscounted = false;
    for (long pass = 0; pass < rounds; ++pass) {
      long shown = 0;
      times.push_back(1000 * Seconds([&] { shown = filterAll(contacts, keystroke); }));
      if (shown != expected[k]) miscounted = true;
    }
    table.Figure(over + "\"" + keystroke.toStdString() + "\"", "ms", times, Goal::AtMost, kKeystrokeMs,
                 miscounted);
  }
  return table.Finish("bench_model");
}
