#pragma once

// The recorder's lines without a loaded module: registers on an in-process
// bus for the ids text of RecorderModule.cpp and keeps the lines in memory.
//
//   testrec::BusTap tap(bus, "CreateChatChannel=ssi!;SendChatData=ilisllsb");
//   tap.WaitFor(msg::kSendChatData);
//   EXPECT_EQ(tap.Ids(), (std::vector<int>{msg::kCreateChatChannel, msg::kSendChatData}));
//
// Register it before the code under test runs; it unregisters when it goes.

#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "RecorderFormat.h"
#include "RecorderLog.h"
#include "hubrix/CoreInterface.h"

namespace testrec {

class BusTap : public LineReader {
 public:
  BusTap(CoreInterface& bus, const std::string& ids) : m_bus(bus) {
    for (recorder::Entry& entry : recorder::ParseEntries(ids)) {
      auto registration = std::make_unique<Registration>(Registration{this, std::move(entry), {}});
      registration->handler.thunk = &BusTap::Record;
      registration->handler.params = std::span<const hubrix::ParamKind>(registration->entry.kinds);
      m_bus.Register(registration->entry.id, registration->handler, registration.get(), "BusTap::Record",
                     registration->entry.pool);
      m_registrations.push_back(std::move(registration));
    }
  }
  ~BusTap() override {
    for (const auto& registration : m_registrations)
      m_bus.Unregister(registration->entry.id, registration->handler, registration.get());
  }
  BusTap(const BusTap&) = delete;
  BusTap& operator=(const BusTap&) = delete;

  std::vector<Line> Lines() const override {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.clear();
  }

 private:
  struct Registration {
    BusTap* owner;
    recorder::Entry entry;
    hubrix::Handler handler;
  };

  static std::int64_t Record(void* context, const hubrix::ArgList& args) {
    auto* registration = static_cast<Registration*>(context);
    std::int64_t result = 0;
    Line line = ParseLine(recorder::FormatLine(registration->entry, args, result));
    std::lock_guard<std::mutex> lock(registration->owner->m_mutex);
    registration->owner->m_lines.push_back(std::move(line));
    return result;
  }

  CoreInterface& m_bus;
  mutable std::mutex m_mutex;
  std::vector<Line> m_lines;
  std::vector<std::unique_ptr<Registration>> m_registrations;
};

}  // namespace testrec
