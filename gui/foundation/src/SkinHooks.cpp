/*
 * Routes a widget's skin section to replaceable hooks kept in one shared table, and re-polishes
 * the widget through its Qt style when the matching hook is empty. Attach and Detach write the
 * section property before they call the hook, which can thus read the new state. SetHooks replaces
 * the whole table, so hooks left empty fall back again.
 */
#include "quarv/SkinHooks.h"

#include <QStyle>
#include <QVariant>
#include <QWidget>

namespace quarv::skinseam {

namespace {

TSkinHooks& Hooks() {
  static TSkinHooks hooks;
  return hooks;
}

// A style sheet selecting on the property sees a changed value only after a re-polish.
void Repolish(QWidget* widget) {
  widget->style()->unpolish(widget);
  widget->style()->polish(widget);
  widget->update();
}

}  // namespace

void SetHooks(TSkinHooks hooks) { Hooks() = std::move(hooks); }

void Attach(QWidget* widget, const QString& section) {
  if (!widget) return;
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
  // An invalid QVariant removes a dynamic property, after which Section returns an empty string.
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
  } else {
    Repolish(widget);
  }
}

bool IsBusy(const QWidget* form) { return Hooks().IsBusy ? Hooks().IsBusy(form) : false; }

}  // namespace quarv::skinseam
