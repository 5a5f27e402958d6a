#pragma once

// Strategies for the module's tests and fuzz target: each writes what
// CMoterra asks of it to a journal that all share ("CVideoConfStrategy
// OnRecvMessage 5", ...) and registers one handler of its own, so that the
// order of registration shows.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ConfStrategyFactory.h"
#include "HandlerTable.h"
#include "IConfStrategy.h"
#include "hubrix/BusHandler.h"
#include "hubrix/MessageIds.h"

namespace moterra::test {

class StrategyJournal {
 public:
  void Add(std::string line) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.push_back(std::move(line));
  }
  // What was written since the last Take.
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> lines;
    lines.swap(m_lines);
    return lines;
  }

 private:
  std::mutex m_mutex;
  std::vector<std::string> m_lines;
};

class RecordingStrategy : public IConfStrategy {
 public:
  RecordingStrategy(ConfStrategyKind kind, StrategyJournal& journal)
      : m_name(StrategyClassName(kind)), m_handlerName(m_name + "::Ping"), m_journal(journal) {}

  void Initialize(CoreInterface* core) override {
    const int pool = hubrix::pool::kCore;
    const Fundara::HandlerEntry rows[] = {
        {hubrix::msg::test::kPing, hubrix::MakeHandler<&RecordingStrategy::Ping>(pool), m_handlerName.c_str(),
         pool},
    };
    m_handlers.Register(core, this, rows);
  }
  void Uninitialize() override { m_handlers.Unregister(); }
  void OnRecvMessage(const QuarvMessage& envelope) override {
    m_journal.Add(m_name + " OnRecvMessage " + std::to_string(envelope.etype()));
  }
  void OnRecvConfMediaMsg(const MConfTransMessage& message) override {
    m_journal.Add(m_name + " OnRecvConfMediaMsg " + std::to_string(message.econftype()));
  }
  void onEnterConf() override { m_journal.Add(m_name + " onEnterConf " + std::to_string(m_nConfGroupID)); }
  void onExitConf(std::int64_t nConfGroupID) override {
    m_journal.Add(m_name + " onExitConf " + std::to_string(nConfGroupID));
  }

  int Ping() { return 0; }
  const std::string& Name() const { return m_name; }

 private:
  const std::string m_name;
  const std::string m_handlerName;
  StrategyJournal& m_journal;
  Fundara::HandlerTable m_handlers;
};

inline StrategyFactory RecordingFactory(StrategyJournal& journal) {
  return [&journal](ConfStrategyKind kind) { return std::make_unique<RecordingStrategy>(kind, journal); };
}

}  // namespace moterra::test
