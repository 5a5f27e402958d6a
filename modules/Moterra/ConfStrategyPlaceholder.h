#pragma once

// A strategy slot whose feature is not built yet: the interface's defaults,
// no handlers, nothing sent. It keeps the slot's kind, so that creation
// order and slot order are those of the finished module.

#include "IConfStrategy.h"

class ConfStrategyPlaceholder : public IConfStrategy {
 public:
  explicit ConfStrategyPlaceholder(moterra::ConfStrategyKind kind) : m_kind(kind) {}

  void Initialize(CoreInterface*) override {}
  void Uninitialize() override {}
  void OnRecvConfMediaMsg(const MConfTransMessage&) override {}

  moterra::ConfStrategyKind Kind() const { return m_kind; }

 private:
  moterra::ConfStrategyKind m_kind;
};
