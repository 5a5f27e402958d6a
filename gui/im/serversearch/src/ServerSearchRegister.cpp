#include "quarv/FormOpeners.h"
#include "quarv/GuiServices.h"
#include "quarv/IMSearchFrm.h"
#include "quarv/IMWindows.h"

namespace quarv {

// The find window: server search for users and crowds. Page 1 is the user
// search (the main window's find action), 2 the crowd search (the crowds
// tab's find-and-add-a-crowd action); any other number opens the users.
void RegisterServerSearchWindows(TGuiServices& services) {
  FormOpenersIn(services).ShowSearch = [](QScreen* monitor, int page) {
    TIMSearchForm::ShowSearch(monitor, page);
  };
}

}  // namespace quarv
