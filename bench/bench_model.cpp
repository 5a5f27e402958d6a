// The data model's two hot paths, as absolute figures against their goals
// (no other program does the same work):
//  1. a group member report of 10,000 users read and merged into an empty
//     user registry, then the member list sorted;
//  2. MatchContactFilter over 20,000 contacts with Chinese names while a
//     pinyin keyword is typed, one keystroke at a time, with warm caches:
//     every keystroke must filter the whole list within one 16-ms frame.
#include <QCoreApplication>
#include <QRandomGenerator>

#include "PairedBench.h"
#include "ScratchModelContext.h"
#include "quarv/FadexUser.h"
#include "quarv/GuiServices.h"
#include "quarv/HZPYDict.h"
#include "quarv/User.h"

using namespace palvo::bench;
using namespace quarv;

namespace {

// One frame at 60 Hz: the budget of one keystroke.
constexpr double kFrameMs = 16.0;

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

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const Options options = ParseOptions(argc, argv);
  QRandomGenerator random(42);
  THZPYDict dict(QCoreApplication::applicationDirPath() + QStringLiteral("/HZPY.dic"));
  if (!dict.IsOpen()) {
    std::printf("bench_model: no HZPY.dic beside the program\n");
    return 1;
  }

  // 1. The member report.
  const long memberCount = Count(options, 10000, 200);
  const QByteArray report = MemberReport(memberCount, random);
  std::vector<double> mergeMs;
  std::vector<double> sortMs;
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
    if (members.GetCount() != memberCount) return 1;
    sortMs.push_back(1000 * Seconds([&] { members.Sort(0); }));
  }
  std::printf("member report of %ld users: merge %.1f ms, sort %.1f ms (median of %ld)\n", memberCount,
              Median(mergeMs), Median(sortMs), rounds);

  // 2. Typing a pinyin keyword over the contacts.
  const long contactCount = Count(options, 20000, 200);
  TGuiServicesScope services;
  auto context = std::make_shared<TScratchModelContext>(&dict);
  services->Provide<ModelContext>(context);
  services->Provide<ModelRequests>(std::make_shared<TNoModelRequests>());
  const QByteArray contactReport = MemberReport(contactCount, random);
  auto contactPayload = New<TFadexUserList>();
  contactPayload->LoadFromXmlBuffer(contactReport.constData(), contactReport.size());
  TRefUserList contacts;
  contacts.LoadFromFadexUserList(*contactPayload, 0);
  const QStringList keystrokes = {QStringLiteral("z"),    QStringLiteral("zh"),    QStringLiteral("zha"),
                                  QStringLiteral("zhan"), QStringLiteral("zhang"), QStringLiteral("zhangw")};
  const auto filterAll = [&](const QString& keyword) {
    long shown = 0;
    for (int i = 0; i < contacts.GetCount(); ++i)
      shown += contacts.GetItem(i)->MatchContactFilter(cfeShowOfflineContact | cfeShowMe, keyword);
    return shown;
  };
  // The caches warm up as the list is first shown and searched.
  for (const QString& keystroke : keystrokes) KeepValue(filterAll(keystroke));
  double worstMs = 0;
  for (const QString& keystroke : keystrokes) {
    std::vector<double> times;
    for (long pass = 0; pass < rounds; ++pass)
      times.push_back(1000 * Seconds([&] { KeepValue(filterAll(keystroke)); }));
    const double ms = Median(times);
    worstMs = std::max(worstMs, ms);
    std::printf("  keystroke \"%s\": %.2f ms over %ld contacts\n", qPrintable(keystroke), ms, contactCount);
  }
  std::printf("MatchContactFilter while typing: worst keystroke %.2f ms (goal under %.0f ms) %s\n", worstMs,
              kFrameMs, worstMs < kFrameMs ? "ok" : "OVER");
  return 0;
}
