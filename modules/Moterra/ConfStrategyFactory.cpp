#include "ConfStrategyFactory.h"

#include "ConfStrategyPlaceholder.h"

namespace moterra {

std::unique_ptr<IConfStrategy> MakeConfStrategy(ConfStrategyKind kind) {
  return std::make_unique<ConfStrategyPlaceholder>(kind);
}

}  // namespace moterra
