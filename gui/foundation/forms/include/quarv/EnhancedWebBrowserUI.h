#pragma once

// What the host of the embedded browser (TWebBrowserWithUI) answers about
// its user interface: scroll bars, the 3-D border and the context menu. Kept
// in object XML with the other settings.
//
// GUI thread only.

#include "quarv/ChangeNotifier.h"
#include "quarv/QuarvPersistent.h"

namespace quarv {

// What the host answers the browser about its user interface.
class TEnhancedWebBrowserUI : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  bool EnableScrollBars() const { return m_enableScrollBars; }
  void SetEnableScrollBars(bool value);
  bool EnableFlatScrollBars() const { return m_enableFlatScrollBars; }
  void SetEnableFlatScrollBars(bool value);
  bool Enable3DBorder() const { return m_enable3DBorder; }
  void SetEnable3DBorder(bool value);
  bool EnableContextMenu() const { return m_enableContextMenu; }
  void SetEnableContextMenu(bool value);

  // Fires after any setting changed (the browser applies it).
  TChangeNotifier OnChange;

 private:
  void Changed();

  bool m_enableScrollBars = true;
  bool m_enableFlatScrollBars = false;
  bool m_enable3DBorder = true;
  bool m_enableContextMenu = true;
};

}  // namespace quarv
