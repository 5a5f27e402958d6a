/*
 * Fetches the model's services from GuiServices: ModelCtx asserts that its context is installed,
 * while ModelReqs may return null and callers must check.
 */
#include "quarv/ModelContext.h"

#include "ModelLogging.h"
#include "quarv/GuiServices.h"
#include "quarv/QuarvErrors.h"

Q_LOGGING_CATEGORY(lcModel, "palvo.model")

namespace quarv {

ModelContext& ModelCtx() {
  ModelContext* context = GuiServices().Get<ModelContext>();
  QuarvAssert(context != nullptr, QStringLiteral("no ModelContext installed"));
  return *context;
}

ModelRequests* ModelReqs() { return GuiServices().Get<ModelRequests>(); }

}  // namespace quarv
