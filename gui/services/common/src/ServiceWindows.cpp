/*
 * Passes the caller's services object to the three feature registrations in turn.
 */
#include "quarv/ServiceWindows.h"

namespace quarv {

void RegisterServiceWindows(TGuiServices& services) {
  RegisterSMSWindows(services);
  RegisterPhoneWindows(services);
  RegisterFileCabWindows(services);
}

}  // namespace quarv
