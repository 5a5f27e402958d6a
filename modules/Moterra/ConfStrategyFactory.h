#pragma once

// The strategies the module ships, one per kind; CMoterra makes them unless
// a test gives it a factory of its own.

#include <functional>
#include <memory>

#include "IConfStrategy.h"

namespace moterra {

using StrategyFactory = std::function<std::unique_ptr<IConfStrategy>(ConfStrategyKind)>;

std::unique_ptr<IConfStrategy> MakeConfStrategy(ConfStrategyKind kind);

}  // namespace moterra
