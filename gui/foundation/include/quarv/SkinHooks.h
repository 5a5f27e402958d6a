#pragma once

// The seam between the base forms and the skin layer. Forms, frames and
// their panels and buttons name a skin section ("FORM", "BUTTON",
// "STATUSBAR", "CHECKBOX" ...); the section is kept as the widget property
// "SkinSection", which style sheets can select on
// (QWidget[SkinSection="BUTTON"]). The skin manager installs its hooks once
// at start-up to attach its own adapters; without hooks the property alone
// stands.
//
// GUI thread only.

#include <QString>
#include <functional>

class QWidget;

namespace quarv::skinseam {

// The widget property that holds a skin section.
inline constexpr char kSectionProperty[] = "SkinSection";

struct TSkinHooks {
  // A widget's skin adapter is created with the section, or freed.
  std::function<void(QWidget* widget, const QString& section)> Attach;
  std::function<void(QWidget* widget)> Detach;
  // Rebuilds the widget's skin cache and repaints it.
  std::function<void(QWidget* widget)> Refresh;
  // True while the skin of the form is busy (a change of skin or shape in
  // progress); timers of reminder forms and cards skip a tick meanwhile.
  std::function<bool(const QWidget* form)> IsBusy;
};

// Replaces the hooks; empty members fall back to the defaults.
void SetHooks(TSkinHooks hooks);

// Sets the section property and attaches the skin adapter.
void Attach(QWidget* widget, const QString& section);
// The section property; empty when the widget is not skinned.
QString Section(const QWidget* widget);
// Clears the section property and detaches the adapter.
void Detach(QWidget* widget);
// The widget's skin cache rebuilt and the widget repainted.
void Refresh(QWidget* widget);
bool IsBusy(const QWidget* form);

}  // namespace quarv::skinseam
