/*
 * Starts and stops the update check, with m_checking making repeated starts and stops harmless
 * no-ops.
 */
#include "quarv/UpdateSender.h"

#include "quarv/UpdateApi.h"

namespace quarv {

void TUpdateSender::StartCheck() {
  if (m_checking) return;
  TUpdateApi::UpdateStartCheck();
  m_checking = true;
}

void TUpdateSender::StopCheck() {
  if (!m_checking) return;
  TUpdateApi::UpdateStopCheck();
  m_checking = false;
}

}  // namespace quarv
