#pragma once

// The seam between the widgets and the skin layer. Forms, frames, panels
// and buttons name a skin section ("FORM", "BUTTON", "STATUSBAR",
// "CHECKBOX" ...); the section is kept as the widget property
// "SkinSection", which style sheets select on (QWidget[SkinSection="BUTTON"]).
// Self-painted controls paint named sections through PaintSection. The skin
// layer fills the services object's skin hooks (GuiServices().Skin) when it
// starts; without them the property alone stands and sections are drawn
// plainly, so the widgets never depend on the skin layer itself.
//
// GUI thread only.

#include <QRectF>
#include <QString>

class QPainter;
class QWidget;

namespace quarv {

// A control that paints itself from skin sections into a cache.
class ISkinCachedControl {
 public:
  virtual ~ISkinCachedControl() = default;
  virtual void RebuildSkinCache() = 0;
};

namespace skinseam {

// The widget property that holds a skin section.
inline constexpr char kSectionProperty[] = "SkinSection";

// Sets the section property and attaches the skin adapter.
void Attach(QWidget* widget, const QString& section);
// The section property; empty when the widget is not skinned.
QString Section(const QWidget* widget);
// Clears the section property and detaches the adapter.
void Detach(QWidget* widget);
// The widget's skin cache rebuilt (ISkinCachedControl) and the widget repainted.
void Refresh(QWidget* widget);
bool IsBusy(const QWidget* form);
// Whether the skin in force paints the section.
bool HasSection(const QString& section);
// The section's look (0 normal, 1 hot, 2 down, 3 disabled); nothing when
// no skin paints it (test HasSection first to draw a fallback).
void PaintSection(QPainter& painter, const QRectF& rect, const QString& section, int state);
// Lets the open popup menus take the skin in force.
void RefreshPopupMenus();

}  // namespace skinseam

}  // namespace quarv
