/*
 * Replays the viewer's mouse and keyboard records on this desktop through an input injector, given
 * or made at the first record. PlayControlData passes each record to
 * TAppShareView::ReplayControlData with the current share.
 */
#include "quarv/AppShareReplay.h"

#include "desktop/InputInjector.h"
#include "quarv/AppShareObject.h"
#include "quarv/AppShareView.h"
#include "quarv/PalvoLog.h"
#include "quarv/WindowContext.h"

namespace quarv {

TAppShareReplay::TAppShareReplay(std::shared_ptr<palvo::desktop::InputInjector> injector)
    : m_injector(std::move(injector)) {}

TAppShareReplay::~TAppShareReplay() = default;

void TAppShareReplay::PlayControlData(const TFadexAppShareControlData& data) {
  if (!m_injector) m_injector = palvo::desktop::CreateInputInjector();
  if (!m_injector->Available()) {
    if (!m_unavailableLogged) {
      m_unavailableLogged = true;
      PalvoLog().Log(QStringLiteral("TAppShareReplay"),
                     QStringLiteral("no X11 display: remote-control input is not replayed"), lmtWarning);
    }
    return;
  }
  TAppShareView::ReplayControlData(data, WindowCtx().AppShare(), *m_injector);
}

// A viewer may lose control between a press and its release, so ReleaseAll runs here. Resetting
// the flag allows one new warning in the next control period.
void TAppShareReplay::ControlEnded() {
  m_unavailableLogged = false;
  if (m_injector) m_injector->ReleaseAll();
}

}  // namespace quarv
