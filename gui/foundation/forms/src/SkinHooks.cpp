/*
 * Passes skin requests for widgets to the hooks in GuiServices().Skin, with a fallback where a
 * hook is empty. Attach stores the section name as a property on the widget, Section reads it back
 * and Detach clears it; without hooks, a style sheet can select on that property.
 */
#include "quarv/SkinHooks.h"

#include <QStyle>
#include <QVariant>
#include <QWidget>

#include "quarv/GuiServices.h"

namespace quarv::skinseam {

namespace {

const TSkinHooks& Hooks() { return GuiServices().Skin; }

// A style sheet selecting on the property sees a changed value only after a re-polish.
void Repolish(QWidget* widget) {
  widget->style()->unpolish(widget);
  widget->style()->polish(widget);
  widget->update();
}

}  // namespace

void Attach(QWidget* widget, const QString& section) {
  if (!widget) return;
  // Set before the hook runs, so a hook that calls Section sees the new name.
  widget->setProperty(kSectionProperty, section);
  if (Hooks().Attach) {
    Hooks().Attach(widget, section);
  } else {
    Repolish(widget);
  }
}

QString Section(const QWidget* widget) {
  return widget ? widget->property(kSectionProperty).toString() : QString();
}

void Detach(QWidget* widget) {
  if (!widget) return;
  widget->setProperty(kSectionProperty, QVariant());
  if (Hooks().Detach) {
    Hooks().Detach(widget);
  } else {
    Repolish(widget);
  }
}

void Refresh(QWidget* widget) {
  if (!widget) return;
  if (Hooks().Refresh) {
    Hooks().Refresh(widget);
    return;
  }
  // The cache is rebuilt before the re-polish, so the repaint requested there finds it up to date.
  if (auto* cached = dynamic_cast<ISkinCachedControl*>(widget)) cached->RebuildSkinCache();
  Repolish(widget);
}

bool IsBusy(const QWidget* form) { return Hooks().IsBusy ? Hooks().IsBusy(form) : false; }

bool HasSection(const QString& section) { return Hooks().HasSection && Hooks().HasSection(section); }

void PaintSection(QPainter& painter, const QRectF& rect, const QString& section, int state) {
  if (Hooks().PaintSection) Hooks().PaintSection(painter, rect, section, state);
}

void RefreshPopupMenus() {
  if (Hooks().RefreshPopupMenus) Hooks().RefreshPopupMenus();
}

}  // namespace quarv::skinseam
