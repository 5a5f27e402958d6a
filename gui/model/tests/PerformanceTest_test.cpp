// The test flag: build option x file present at start x file created later.
#include "quarv/PerformanceTest.h"

#include <QDir>
#include <QFile>

#include "ModelTestSupport.h"

namespace quarv {
namespace {

using modeltest::StorageTest;

class PerformanceTestFlagTest : public StorageTest {
 protected:
  void Touch() {
    QFile f(Path(QLatin1String(TPerformanceTestFlag::kFileName)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
};

TEST_F(PerformanceTestFlagTest, OnlyTheTestBuildWithTheFileAtStart) {
  for (const bool buildAllows : {false, true}) {
    for (const bool atStart : {false, true}) {
      for (const bool later : {false, true}) {
        SCOPED_TRACE(testing::Message()
                     << "build " << buildAllows << " at start " << atStart << " later " << later);
        QFile::remove(Path(QLatin1String(TPerformanceTestFlag::kFileName)));
        if (atStart) Touch();
        const TPerformanceTestFlag flag(m_dir.path(), buildAllows);
        if (later) Touch();
        EXPECT_EQ(flag.Value(), buildAllows && atStart);
      }
    }
  }
}

TEST_F(PerformanceTestFlagTest, TheProcessFlagFollowsThisBuild) {
  // No file beside the test program: off, whatever the build allows.
  ASSERT_FALSE(
      QFile::exists(QDir(paths::ProgramDir()).filePath(QLatin1String(TPerformanceTestFlag::kFileName))));
  EXPECT_FALSE(IsPerformanceTest());
  EXPECT_EQ(PerformanceTestAllowedByBuild(), PALVO_TEST_MODE_EXPECTED != 0);
}

}  // namespace
}  // namespace quarv
