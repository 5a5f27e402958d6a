/*
 * Runs palvo-driver as a child process and lets a test talk to it line by line. Commands go to its
 * standard input; what it prints is read into one growing list, m_lines, that the waits and
 * searches share. Nothing reads in the background, so output arrives only while a wait, Lines or a
 * method built on them runs. A wait scans the list from its start, so a line that came earlier
 * satisfies it too; to wait for a fresh one, count the earlier matches first and pass that count
 * to WaitNth, as OpenConfVideo and SurfaceUntil do.
 */
#include "DriverProcess.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>
#include <thread>

#include "StandinClient.h"

namespace e2e {

namespace fs = std::filesystem;

DriverProcess::DriverProcess(const std::string& name, const std::filesystem::path& data) {
  if (data.empty()) {
    std::string pattern = (fs::temp_directory_path() / ("palvo-" + name + "-XXXXXX")).string();
    // mkdtemp writes the real name over the X's in place. If it fails there is no child, and
    // Command, ReadMore and Quit all return false.
    if (mkdtemp(pattern.data()) == nullptr) return;
    m_data = pattern;
  } else {
    std::error_code ignored;
    fs::create_directories(data, ignored);
    m_data = data;
    // A directory named by the caller outlives this object, so its data can be used again.
    m_ownsData = false;
  }
  // The audio module needs no sound card: a test that measures sound names
  // the disk driver and its files before it starts a client.
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  m_child = std::make_unique<standin::ChildProcess>(
      std::vector<std::string>{standin::BinDir() + "/palvo-driver", "--data", m_data.string()}, true, true,
      (m_data / "driver.err").string());
}

DriverProcess::~DriverProcess() {
  m_child.reset();
  std::error_code ignored;
  if (!m_data.empty() && m_ownsData) fs::remove_all(m_data, ignored);
}

bool DriverProcess::ReadMore(std::chrono::milliseconds limit) {
  std::string line;
  if (!m_child || !m_child->ReadLine(line, limit)) return false;
  m_lines.push_back(std::move(line));
  return true;
}

// Either init line ends the wait, so a failed start is told at once instead of after the full
// limit.
bool DriverProcess::Started() {
  return WaitLine([](const std::string& l) { return l == "init 1" || l == "init 0"; }).value_or("") ==
         "init 1";
}

bool DriverProcess::Command(const std::string& line) { return m_child && m_child->WriteLine(line); }

std::optional<std::string> DriverProcess::WaitLine(const std::function<bool(const std::string&)>& pred,
                                                   std::chrono::milliseconds limit) {
  // One deadline covers the whole call: lines that don't match can't extend it.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::size_t checked = 0;
  for (;;) {
    // Each line goes to pred exactly once and in order, which WaitNth's counting needs. Stored
    // lines are checked before the time is.
    for (; checked < m_lines.size(); ++checked)
      if (pred(m_lines[checked])) return m_lines[checked];
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !ReadMore(left)) return std::nullopt;
  }
}

std::optional<std::string> DriverProcess::WaitPrefix(const std::string& prefix,
                                                     std::chrono::milliseconds limit) {
  return WaitLine([&](const std::string& l) { return l.rfind(prefix, 0) == 0; }, limit);
}

// n counts from zero: with n = 2 the first two matches are passed over and the third is returned.
std::optional<std::string> DriverProcess::WaitNth(const std::string& prefix, int n,
                                                  std::chrono::milliseconds limit) {
  int seen = 0;
  return WaitLine([&](const std::string& l) { return l.rfind(prefix, 0) == 0 && seen++ == n; }, limit);
}

// The reference is to the live list, which later reads extend, so iterators into it don't survive
// another wait.
const std::vector<std::string>& DriverProcess::Lines() {
  // ReadLine needs a moment to look; lines already in the pipe come at once.
  while (ReadMore(std::chrono::milliseconds(1))) {
  }
  return m_lines;
}

// Looks only at what has arrived and doesn't wait for more; a negative from means the start.
int DriverProcess::Find(const std::string& prefix, int from) {
  const std::vector<std::string>& lines = Lines();
  for (std::size_t i = static_cast<std::size_t>(std::max(from, 0)); i < lines.size(); ++i)
    if (lines[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
  return -1;
}

std::string DriverProcess::Transcript() {
  std::string all;
  for (const std::string& line : Lines()) all += line + "\n";
  // What the driver wrote to standard error (a sanitizer's report, say).
  std::ifstream errors(m_data / "driver.err", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(errors)), std::istreambuf_iterator<char>());
  if (!text.empty()) all += "--- standard error ---\n" + text;
  if (m_child && !m_child->Alive()) all += "--- exit code " + std::to_string(m_child->ExitCode()) + "\n";
  return all;
}

bool DriverProcess::Quit() {
  if (!m_child) return false;
  Command("quit");
  m_child->CloseStdin();
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (m_child->Alive()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // Keeps the pipe drained: a child blocked on a full pipe would never exit.
    Lines();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  Lines();
  // A crash or a sanitizer report on the way out is no clean end; its
  // report goes to the test's output.
  if (m_child->ExitCode() == 0) return true;
  std::cerr << "palvo-driver ended badly:\n" << Transcript();
  return false;
}

// Splits at spaces outside quotes: 5 "" "a b" gives three fields, 5, an empty one and a b.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  bool inField = false;
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char ch = line[i];
    if (!quoted && ch == ' ') {
      if (inField) fields.push_back(std::move(field));
      field.clear();
      inField = false;
      continue;
    }
    // Set by an opening quote too, so that "" still counts as a field.
    inField = true;
    if (ch == '"') {
      quoted = !quoted;
      continue;
    }
    // Escapes hold only within quotes. Taking the next character here keeps an escaped quote from
    // ending the field.
    if (quoted && ch == '\\' && i + 1 < line.size()) {
      const char next = line[++i];
      switch (next) {
        case 'n':
          field += '\n';
          break;
        case 'r':
          field += '\r';
          break;
        case 't':
          field += '\t';
          break;
        case 'x':
          // For \x41 i stands on the x; the two digits give 'A', and i moves to the last of them.
          if (i + 2 < line.size()) {
            field += static_cast<char>(std::stoi(line.substr(i + 1, 2), nullptr, 16));
            i += 2;
          }
          break;
        default:
          field += next;
          break;
      }
      continue;
    }
    field += ch;
  }
  if (inField) fields.push_back(std::move(field));
  return fields;
}

std::string OpenConfVideo(DriverProcess& driver, const std::string& conference, int videoType,
                          const std::string& owner, const std::string& device, int view) {
  const std::string prefix = "cb Video.OnVideoWindowSet 20508 ";
  const auto& lines = driver.Lines();
  // Counted before the command goes out: with two windows already set, the answer is match number
  // 2, the third.
  const int before = static_cast<int>(std::count_if(
      lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
  driver.Command("view " + std::to_string(view));
  driver.Command("VideoOpenDevice 4 " + conference + " " + std::to_string(videoType) + " " + owner + " \"" +
                 device + "\" " + std::to_string(view));
  const auto set = driver.WaitNth(prefix, before);
  if (!set) return {};
  const std::vector<std::string> fields = Fields(*set);
  return fields.size() == 6 ? fields[5] : std::string();
}

std::optional<std::vector<std::string>> SurfaceUntil(
    DriverProcess& driver, const std::string& surface,
    const std::function<bool(const std::vector<std::string>&)>& pred) {
  // The driver answers with the id in decimal, whichever way it was asked.
  const std::string answer = "surface " + std::to_string(std::stoull(surface, nullptr, 0)) + " ";
  const auto deadline = std::chrono::steady_clock::now() + DriverProcess::kPatience;
  while (std::chrono::steady_clock::now() < deadline) {
    const auto& lines = driver.Lines();
    // Counted anew each round, so pred sees the answer to this question and not an older one.
    const int asked = static_cast<int>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(answer, 0) == 0; }));
    driver.Command("surface " + surface);
    const auto line = driver.WaitNth(answer, asked);
    if (!line) return std::nullopt;
    std::vector<std::string> fields = Fields(*line);
    if (pred(fields)) return fields;
    driver.Command("sleep 20");
  }
  return std::nullopt;
}

}  // namespace e2e
