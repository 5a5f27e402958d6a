// Makes the pinyin dictionary HZPY.dic from the Unihan readings of the
// unicode-data package (Unihan_Readings.txt.bz2): for each character its
// kMandarin readings, then its kHanyuPinyin readings, tone marks removed,
// lower case, duplicates dropped, joined by ";". Table HZToPY(HZ, PY).
//
//   palvo-make-hzpy <Unihan_Readings.txt.bz2> <HZPY.dic>
//
// The file is written beside the target and renamed into place.

#include <bzlib.h>
#include <sqlite3.h>

#include <QString>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The two sources stay apart while reading, so that WriteDictionary can put the mandarin ones
// first whatever the order of the input lines.
struct Readings {
  std::vector<std::string> mandarin;
  std::vector<std::string> hanyu;
};

// The reading without its tone mark (macron, acute, caron, grave); other
// marks stay, so ü keeps its dots. Lower case.
std::string Plain(std::string_view reading) {
  // Decomposing makes each tone mark a code unit of its own that the loop can drop: "zhòng"
  // becomes "zho", U+0300, "ng", and so "zhong".
  const QString decomposed = QString::fromUtf8(reading.data(), static_cast<qsizetype>(reading.size()))
                                 .normalized(QString::NormalizationForm_D);
  QString plain;
  for (const QChar c : decomposed) {
    const char16_t u = c.unicode();
    if (u == 0x0300 || u == 0x0301 || u == 0x0304 || u == 0x030C) continue;
    plain += c;
  }
  // Composing again joins the marks that were kept: "lǜ" has lost its grave, and u with U+0308
  // becomes one "ü".
  return plain.normalized(QString::NormalizationForm_C).toLower().toStdString();
}

// Appends the parts to the list and leaves out empty ones, so doubled separators do no harm. The
// parts are views into the text and must not outlive it.
void SplitInto(std::string_view text, char separator, std::vector<std::string_view>& parts) {
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(separator, start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

// "U+91CD\tkHanyuPinyin\t63680.020:zhòng,chóng,tóng"
void ParseLine(std::string_view line, std::map<char32_t, Readings>& table) {
  // Skips blank lines and comments.
  if (line.size() < 3 || line.substr(0, 2) != "U+") return;
  const size_t tab1 = line.find('\t');
  // A missing first tab is carried on as npos, so the one test below covers both.
  const size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
  if (tab2 == std::string_view::npos) return;
  const std::string_view field = line.substr(tab1 + 1, tab2 - tab1 - 1);
  const std::string_view value = line.substr(tab2 + 1);
  // The copy gives strtoul the terminated string it needs; "91CD" is read as 0x91CD.
  const auto code =
      static_cast<char32_t>(std::strtoul(std::string(line.substr(2, tab1 - 2)).c_str(), nullptr, 16));
  std::vector<std::string_view> entries;
  SplitInto(value, ' ', entries);
  if (field == "kMandarin") {
    // The entry is made only here and below, when there is a reading, so characters with other
    // fields alone get none.
    for (std::string_view e : entries) table[code].mandarin.push_back(Plain(e));
  } else if (field == "kHanyuPinyin") {
    for (std::string_view e : entries) {
      // What stands before the colon is the place in the dictionary and is dropped.
      const size_t colon = e.find(':');
      if (colon == std::string_view::npos) continue;
      std::vector<std::string_view> readings;
      SplitInto(e.substr(colon + 1), ',', readings);
      for (std::string_view r : readings) table[code].hanyu.push_back(Plain(r));
    }
  }
}

bool ReadReadings(const char* path, std::map<char32_t, Readings>& table) {
  FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  int error = BZ_OK;
  BZFILE* bz = BZ2_bzReadOpen(&error, file, 0, 0, nullptr, 0);
  std::string pending;
  char buffer[1 << 16];
  bool ok = error == BZ_OK;
  while (ok) {
    const int n = BZ2_bzRead(&error, bz, buffer, sizeof buffer);
    if (error != BZ_OK && error != BZ_STREAM_END) {
      ok = false;
      break;
    }
    // The last block can arrive together with BZ_STREAM_END, so the data is taken before the end
    // is tested.
    pending.append(buffer, static_cast<size_t>(n));
    size_t start = 0;
    for (size_t nl; (nl = pending.find('\n', start)) != std::string::npos; start = nl + 1) {
      ParseLine(std::string_view(pending).substr(start, nl - start), table);
    }
    // Keeps the unfinished last line, which the next block completes. The views given to ParseLine
    // end here; it stores only copies.
    pending.erase(0, start);
    if (error == BZ_STREAM_END) break;
  }
  // The last line may lack its newline.
  if (ok && !pending.empty()) ParseLine(pending, table);
  // Closing overwrites the error code, which is why the result is held in ok.
  BZ2_bzReadClose(&error, bz);
  std::fclose(file);
  return ok;
}

// The row and done codes count as success because sqlite3_step returns them. Call it right after
// the SQLite call, since the message is that of the latest one.
bool Check(sqlite3* db, int rc) {
  if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW) return true;
  std::fprintf(stderr, "palvo-make-hzpy: %s\n", sqlite3_errmsg(db));
  return false;
}

bool WriteDictionary(const std::string& path, const std::map<char32_t, Readings>& table) {
  // A file left by a broken run would make "create table" fail.
  std::remove(path.c_str());
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
    // SQLite wants the handle closed even when opening failed.
    sqlite3_close(db);
    return false;
  }
  // One transaction holds all the inserts; without it each would be committed on its own, which is
  // far slower.
  bool ok = Check(db, sqlite3_exec(db,
                                   "create table HZToPY (HZ text not null primary key, PY text not null);"
                                   "begin;",
                                   nullptr, nullptr, nullptr));
  sqlite3_stmt* insert = nullptr;
  ok = ok &&
       Check(db, sqlite3_prepare_v2(db, "insert into HZToPY (HZ, PY) values (?, ?)", -1, &insert, nullptr));
  for (auto it = table.begin(); ok && it != table.end(); ++it) {
    std::vector<std::string> all = it->second.mandarin;
    all.insert(all.end(), it->second.hanyu.begin(), it->second.hanyu.end());
    std::string joined;
    std::vector<std::string> seen;
    for (const std::string& r : all) {
      // The first occurrence keeps its place: zhong from the first list and zhong, chong, tong
      // from the second give "zhong;chong;tong".
      if (r.empty() || std::find(seen.begin(), seen.end(), r) != seen.end()) continue;
      seen.push_back(r);
      if (!joined.empty()) joined += ';';
      joined += r;
    }
    if (joined.empty()) continue;
    const std::string hz = QString::fromUcs4(&it->first, 1).toStdString();
    sqlite3_bind_text(insert, 1, hz.c_str(), static_cast<int>(hz.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, joined.c_str(), static_cast<int>(joined.size()), SQLITE_TRANSIENT);
    ok = Check(db, sqlite3_step(insert));
    // A statement that has been stepped must be reset before it takes new values.
    sqlite3_reset(insert);
  }
  // Must come before the close, which SQLite refuses while a statement is open. A null statement
  // is fine here.
  sqlite3_finalize(insert);
  ok = ok && Check(db, sqlite3_exec(db, "commit", nullptr, nullptr, nullptr));
  // The close stands first so that it also runs after a failure; an uncommitted transaction is
  // then rolled back.
  return sqlite3_close(db) == SQLITE_OK && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: palvo-make-hzpy <Unihan_Readings.txt.bz2> <HZPY.dic>\n");
    return 2;
  }
  std::map<char32_t, Readings> table;
  // A file that yields no readings is an error too, so it cannot replace a good dictionary with an
  // empty one.
  if (!ReadReadings(argv[1], table) || table.empty()) {
    std::fprintf(stderr, "palvo-make-hzpy: cannot read %s\n", argv[1]);
    return 1;
  }
  const std::string target = argv[2];
  const std::string temp = target + ".tmp";
  // The rename is tried only once the database is complete and closed; when writing fails, the
  // existing target is untouched.
  if (!WriteDictionary(temp, table) || std::rename(temp.c_str(), target.c_str()) != 0) {
    std::remove(temp.c_str());
    std::fprintf(stderr, "palvo-make-hzpy: cannot write %s\n", target.c_str());
    return 1;
  }
  return 0;
}
