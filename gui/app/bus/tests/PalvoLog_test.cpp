// The lines of the logging front.

#include "quarv/PalvoLog.h"

#include <gtest/gtest.h>

#include "BusTestSupport.h"

namespace quarv {
namespace {

// Covers the optional parts one by one: a sender is put in front with a dot, a detail behind with
// a colon, and an empty one leaves no separator.
TEST(PalvoLog, LinesCarryTheSenderClassAndTheDetailWhenGiven) {
  struct Row {
    QString sender;
    QString text;
    QString detail;
    QString line;
  };
  const Row rows[] = {
      {QString(), QStringLiteral("text"), QString(), QStringLiteral("text")},
      {QString(), QStringLiteral("text"), QStringLiteral("why"), QStringLiteral("text: why")},
      {QStringLiteral("TViewLogForm"), QStringLiteral("Show"), QString(),
       QStringLiteral("TViewLogForm.Show")},
      {QStringLiteral("TViewLogForm"), QStringLiteral("Show"), QStringLiteral("50%s"),
       QStringLiteral("TViewLogForm.Show: 50%s")},
  };
  for (const Row& row : rows) EXPECT_EQ(TPalvoLog::Format(row.sender, row.text, row.detail), row.line);
}

}  // namespace
}  // namespace quarv
