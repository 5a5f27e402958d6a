/*
 * Holds four on/off settings of a web browser's interface and publishes them by name through the
 * class info. Each setter stores its value and then goes through Changed, so a listener needs only
 * the one OnChange signal.
 */
#include "quarv/EnhancedWebBrowserUI.h"

namespace quarv {

const TClassInfo& TEnhancedWebBrowserUI::StaticClassInfo() {
  // Built on the first call and shared afterwards; it links to the base class's info, which is
  // fetched first.
  static const TClassInfo info =
      TClassInfoBuilder<TEnhancedWebBrowserUI>(QStringLiteral("TEnhancedWebBrowserUI"),
                                               &TQuarvPersistent::StaticClassInfo())
          .Prop(QStringLiteral("EnableScrollBars"), &TEnhancedWebBrowserUI::EnableScrollBars,
                &TEnhancedWebBrowserUI::SetEnableScrollBars)
          .Prop(QStringLiteral("EnableFlatScrollBars"), &TEnhancedWebBrowserUI::EnableFlatScrollBars,
                &TEnhancedWebBrowserUI::SetEnableFlatScrollBars)
          .Prop(QStringLiteral("Enable3DBorder"), &TEnhancedWebBrowserUI::Enable3DBorder,
                &TEnhancedWebBrowserUI::SetEnable3DBorder)
          .Prop(QStringLiteral("EnableContextMenu"), &TEnhancedWebBrowserUI::EnableContextMenu,
                &TEnhancedWebBrowserUI::SetEnableContextMenu)
          .Build();
  return info;
}

// Stores before it notifies, so directly connected receivers read the new value. There is no
// comparison with the old one: setting the same value again notifies too. The other setters work
// alike.
void TEnhancedWebBrowserUI::SetEnableScrollBars(bool value) {
  m_enableScrollBars = value;
  Changed();
}

void TEnhancedWebBrowserUI::SetEnableFlatScrollBars(bool value) {
  m_enableFlatScrollBars = value;
  Changed();
}

void TEnhancedWebBrowserUI::SetEnable3DBorder(bool value) {
  m_enable3DBorder = value;
  Changed();
}

void TEnhancedWebBrowserUI::SetEnableContextMenu(bool value) {
  m_enableContextMenu = value;
  Changed();
}

void TEnhancedWebBrowserUI::Changed() { Q_EMIT OnChange.Changed(); }

}  // namespace quarv
