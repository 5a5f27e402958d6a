// The update module against a recording core (its registrations), and its
// reading of Version.xml.

#include "Renvolt.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Announcement.h"
#include "FakeCore.h"
#include "base/TickSource.h"
#include "hubrix/MessageIds.h"

namespace {

namespace msg = hubrix::msg;
using renvolt::AnnounceResult;
using renvolt::Version;

// FakeCore records what the module registers and posts, so its wiring is checked without a bus or
// threads from a real core. The ticks are manual and never advanced here, so no timer can change
// the state between two checks.
TEST(RenvoltRegistration, GlobalControllerThenStartAndStopOnPoolZero) {
  // Declared before the module, so it is destroyed after it: the module holds this core from
  // Initialize on.
  fundara_test::FakeCore core;
  CRenvolt module(std::make_shared<Fundara::ManualTicks>(), Version{{4, 0, 0, 548}});
  ASSERT_TRUE(module.Initialize(&core));
  struct Row {
    int id;
    const char* name;
  };
  // The order counts, as row i is compared with registration i. The first two rows share one
  // message id, so only the name tells their handlers apart.
  const Row rows[] = {
      {msg::kRecvQuarvMessage, "CGlobalController::OnRecvMessageLogin"},
      {msg::kRecvQuarvMessage, "CGlobalController::OnRecvMessageGetMediaConfig"},
      {msg::kOnImDisconnected, "CGlobalController::SignalDisConnect"},
      {msg::kUpdateStartCheck, "CRenvolt::StartUpdate"},
      {msg::kUpdateStopCheck, "CRenvolt::Stop"},
  };
  const auto registrations = core.Registrations();
  // Fatal on purpose: with fewer registrations the loop and the index 3 below would read past the
  // end of the vector.
  ASSERT_EQ(registrations.size(), std::size(rows));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(registrations[i].msgId, rows[i].id) << rows[i].name;
    EXPECT_EQ(registrations[i].name, rows[i].name);
    EXPECT_EQ(registrations[i].poolIndex, hubrix::pool::kCore) << rows[i].name;
  }
  // Index 3 is the CRenvolt::StartUpdate row. Its context has to be the module's own address,
  // since that is the object the handler is called on.
  EXPECT_EQ(registrations[3].context, static_cast<void*>(&module));
  // Registering alone starts no check; the module stays idle until a start message arrives.
  EXPECT_EQ(module.GetRunState(), renvolt::kIdle);

  // Uninitialising stops the module and removes every handler; it posts nothing.
  module.Uninitialize();
  // A handler left behind would keep a context pointer to a module that is about to be destroyed.
  EXPECT_TRUE(core.Registrations().empty());
  EXPECT_EQ(module.GetRunState(), renvolt::kStopped);
  EXPECT_TRUE(core.Messages().empty());
}

TEST(RenvoltAnnouncement, VersionsAndNamesAsTheUpdateFolderTakesThem) {
  // The version and the two names count only in rows that expect kAnnounced; in the others they
  // are fillers.
  struct Case {
    const char* xml;
    AnnounceResult result;
    Version version;
    const char* setup;
    const char* readme;
  };
  // The rows probe the edges of each number and name. 4294967295 is the largest 32-bit value and
  // passes, while 4294967296 gives no version; "007" reads as 7. Names are cut to their last
  // component before they are judged, so "../s.version" is refused as "s.version". That name and
  // "s.bk" are ones the download of "s" uses itself, for its version record and its partial file.
  const Case cases[] = {
      {R"(<v major="4" minor="0" release="11" build="5" setup="Setup.bin" readme="Notes.txt"/>)",
       AnnounceResult::kAnnounced,
       {{4, 0, 11, 5}},
       "Setup.bin",
       "Notes.txt"},
      {R"(<v major="4" minor="0" release="1" build="15" setup="Setup.bin"/>)",
       AnnounceResult::kAnnounced,
       {{4, 0, 1, 15}},
       "Setup.bin",
       ""},
      // Outside names keep their last component; a leading dot becomes "_".
      {R"(<v major="1" minor="2" release="3" build="4" setup="../../x" readme="a\.b"/>)",
       AnnounceResult::kAnnounced,
       {{1, 2, 3, 4}},
       "x",
       "_b"},
      {R"(<v major="4294967295" minor="0" release="0" build="007" setup="s"/>)",
       AnnounceResult::kAnnounced,
       {{4294967295u, 0, 0, 7}},
       "s",
       ""},
      // Not a decimal number, or missing: no version.
      {R"(<v major="4" minor="0" release="0" setup="s"/>)", AnnounceResult::kNoVersion, {}, "", ""},
      {R"(<v major="4" minor="0" release="0" build="" setup="s"/>)", AnnounceResult::kNoVersion, {}, "", ""},
      {R"(<v major="4" minor="0" release="0" build="-1" setup="s"/>)",
       AnnounceResult::kNoVersion,
       {},
       "",
       ""},
      {R"(<v major="4" minor=" 0" release="0" build="1" setup="s"/>)",
       AnnounceResult::kNoVersion,
       {},
       "",
       ""},
      {R"(<v major="4" minor="0x1" release="0" build="1" setup="s"/>)",
       AnnounceResult::kNoVersion,
       {},
       "",
       ""},
      {R"(<v major="4294967296" minor="0" release="0" build="1" setup="s"/>)",
       AnnounceResult::kNoVersion,
       {},
       "",
       ""},
      {R"(<v major="1" minor="0" release="0" build="1"/>)", AnnounceResult::kNoSetup, {}, "", ""},
      // Names the update folder refuses.
      {R"(<v major="1" minor="0" release="0" build="1" setup=".."/>)",
       AnnounceResult::kRefusedName,
       {},
       "",
       ""},
      {R"(<v major="1" minor="0" release="0" build="1" setup="a/"/>)",
       AnnounceResult::kRefusedName,
       {},
       "",
       ""},
      {R"(<v major="1" minor="0" release="0" build="1" setup="s&#9;t"/>)",
       AnnounceResult::kRefusedName,
       {},
       "",
       ""},
      {R"(<v major="1" minor="0" release="0" build="1" setup="Version.xml"/>)",
       AnnounceResult::kRefusedName,
       {},
       "",
       ""},
      {R"(<v major="1" minor="0" release="0" build="1" setup="s" readme="s.bk"/>)",
       AnnounceResult::kRefusedName,
       {},
       "",
       ""},
      {R"(<v major="1" minor="0" release="0" build="1" setup="s" readme="../s.version"/>)",
       AnnounceResult::kRefusedName,
       {},
       "",
       ""},
      {R"(<v major="1" minor="0" release="0" build="1" setup="s" readme="."/>)",
       AnnounceResult::kRefusedName,
       {},
       "",
       ""},
      {"<v major='1' minor='0'", AnnounceResult::kUnreadable, {}, "", ""},
      {"", AnnounceResult::kUnreadable, {}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    const renvolt::AnnounceReading reading = renvolt::ReadAnnouncement(c.xml);
    EXPECT_EQ(reading.result, c.result);
    // A failed reading promises nothing about its announcement, so only the result is compared.
    if (c.result != AnnounceResult::kAnnounced) continue;
    EXPECT_EQ(reading.announcement.version, c.version);
    EXPECT_EQ(reading.announcement.setup, c.setup);
    EXPECT_EQ(reading.announcement.readme, c.readme);
  }
  // A name as long as a folder entry may be leaves no room for the record's suffix.
  const std::string longName(renvolt::kMaxEntryName - std::string(renvolt::kRecordTempSuffix).size() + 1,
                             's');
  // With a limit of L and a suffix of n characters, longName has L - n + 1, which makes L + 1 once
  // the suffix is added: one too many.
  EXPECT_FALSE(renvolt::UpdateFileName(longName));
  // One character less gives exactly L with the suffix, the longest name accepted.
  EXPECT_TRUE(renvolt::UpdateFileName(longName.substr(1)));
}

TEST(RenvoltAnnouncement, VersionRecordsAndTheirComparison) {
  EXPECT_EQ(Version({{4, 0, 10, 5}}).Text(), "4.0.10.5");
  EXPECT_EQ(renvolt::ParseVersionText("4.0.10.5"), Version({{4, 0, 10, 5}}));
  // In turn: no text, three numbers, five, an empty part, a trailing space, a leading letter and a
  // part that is no number. The whole text must match, not just its start.
  for (const char* bad : {"", "4.0.10", "4.0.10.5.1", "4.0..5", "4.0.10.5 ", "v4.0.10.5", "4.0.10.x"})
    EXPECT_FALSE(renvolt::ParseVersionText(bad)) << bad;
  // Four numbers: the texts "40115" of these two no longer pass for one version.
  EXPECT_TRUE(renvolt::IsNewVersion(Version{{4, 0, 11, 5}}, Version{{4, 0, 1, 15}}));
  // New means different, not higher: 547 against a running 548 counts, so a server can also bring
  // clients back to a lower version.
  EXPECT_TRUE(renvolt::IsNewVersion(Version{{4, 0, 0, 547}}, Version{{4, 0, 0, 548}}));
  EXPECT_FALSE(renvolt::IsNewVersion(Version{{4, 0, 0, 548}}, Version{{4, 0, 0, 548}}));
}

}  // namespace
