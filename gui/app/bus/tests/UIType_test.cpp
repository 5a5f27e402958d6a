// The shared tables: result codes to error kinds, video filter names and
// media session identifiers.

#include "quarv/UIType.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "BusTestSupport.h"

namespace quarv {
namespace {

// A code without a kind gives an empty optional, which is distinct from cetNoError, the kind of
// code 0. The rows include gaps beside mapped codes, such as 205 next to 206, and the largest int.
TEST(UIType, ResultCodesMapOntoErrorKindsAndUnknownCodesOntoNone) {
  struct Row {
    int code;
    std::optional<TFadexErrorTypeEnum> kind;
  };
  const Row rows[] = {
      {0, cetNoError},
      {10001, cetLogoutLoginAgain},
      {1, cetLoginInvalidPassword},
      {206, cetConfServerDisconnect},
      {415, cetFileSizeZero},
      {801, cetAudioVideoRefuseReasonBusy},
      {1007, cetImUpdatePwdFailure},
      {1002, std::nullopt},
      {205, std::nullopt},
      {-1, std::nullopt},
      {2147483647, std::nullopt},
  };
  for (const Row& row : rows) EXPECT_EQ(ApiResultToErrorType(row.code), row.kind) << row.code;
  // Every kind is reached by exactly one code.
  int reached = 0;
  // Runs just past 10001, the highest mapped code in the rows; each code with a kind adds one, and
  // the sum must equal the number of enum values.
  for (int code = -1; code < 10010; ++code) reached += ApiResultToErrorType(code).has_value() ? 1 : 0;
  EXPECT_EQ(reached, QuarvEnumInfo(cetNoError).Count());
}

// Lookup ignores case but needs the full name: "Mirror" alone gives -1, as does an empty string.
TEST(UIType, VideoFilterNamesAndIndexes) {
  EXPECT_EQ(GetVideoFilterIndex(QStringLiteral("mirror filter")), 3);
  EXPECT_EQ(GetVideoFilterIndex(QStringLiteral("BLACK AND WHITE FILTER")), 5);
  EXPECT_EQ(GetVideoFilterIndex(QStringLiteral("Mirror")), -1);
  EXPECT_EQ(GetVideoFilterIndex(QString()), -1);
  // Name and index must undo each other over the valid range; outside it the name is empty.
  for (int i = 0; i < kVideoFilterCount; ++i) EXPECT_EQ(GetVideoFilterIndex(GetVideoFilterName(i)), i);
  EXPECT_TRUE(GetVideoFilterName(6).isEmpty());
  EXPECT_TRUE(GetVideoFilterName(-1).isEmpty());
}

TEST(UIType, MediaSessionIdentifiersCarryTheirKind) {
  const QRegularExpression guid(
      QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
  // A word's position is its kind number, which the loop relies on.
  const char* words[] = {"AudioChat", "ByVideo", "ByAppShare"};
  for (int kind = 0; kind < 3; ++kind) {
    const QString id = MakeMediaSessionId(kind);
    // Must hold first, since the next check cuts off the word by its length and expects nothing
    // but the braced GUID after it.
    ASSERT_TRUE(id.startsWith(QLatin1String(words[kind]))) << id.toStdString();
    EXPECT_TRUE(guid.match(id.mid(static_cast<qsizetype>(qstrlen(words[kind])))).hasMatch())
        << id.toStdString();
    EXPECT_EQ(GetMediaSessionKind(id), kind);
  }
  EXPECT_NE(MakeMediaSessionId(0), MakeMediaSessionId(0));
  // The kind is read from the word alone, in either case; what follows need not be a GUID.
  EXPECT_EQ(GetMediaSessionKind(QStringLiteral("byvideo{1}")), 1);
  // An empty identifier also gives 0, the number of an audio chat, so 0 alone does not prove that
  // a session exists.
  EXPECT_EQ(GetMediaSessionKind(QString()), 0);
}

}  // namespace
}  // namespace quarv
