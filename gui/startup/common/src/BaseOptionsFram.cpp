/*
 * Places a settings page inside its owner and keeps a registry of page classes grouped by caption.
 * Registration finds or creates the category, then extends its class list and icon list together.
 * Lookups are linear scans, and the registry stores descriptor pointers without owning them, so
 * descriptors must outlive it.
 */
#include "quarv/BaseOptionsFram.h"

#include "quarv/DockLayout.h"
#include "quarv/SkinObject.h"

namespace quarv {

TBaseOptionsFrame::TBaseOptionsFrame(QWidget* owner) : TBaseFrame(owner) {
  resize(521, 320);
  if (owner == nullptr) return;
  if (TDockLayout* dock = TDockLayout::Of(owner)) {
    dock->Dock(this, TControlAlign::alClient);
  } else if (QLayout* layout = owner->layout()) {
    layout->addWidget(this);
  } else {
    // With no layout the owner's size is copied once; nothing here follows later resizes.
    setGeometry(owner->rect());
  }
  // Inside a shown window the show event comes now, before the page is built.
  ShowWhileBuilding();
}

TBaseOptionsFrame::~TBaseOptionsFrame() = default;

bool TBaseOptionsFrame::CheckOptions(QWidget*& focusControl, QString& message) {
  focusControl = nullptr;
  message.clear();
  return true;
}

int TOptionsFrameClassList::IndexOf(const TOptionsFrameClass* frameClass) const {
  if (frameClass == nullptr) return -1;
  for (std::size_t i = 0; i < m_items.size(); ++i) {
    // The meta-object test also matches a second descriptor of the same class; it dereferences
    // stored entries, so they must not be null.
    if (m_items[i] == frameClass || m_items[i]->metaObject == frameClass->metaObject)
      return static_cast<int>(i);
  }
  return -1;
}

int TOptionsFrameClassCategoryMgr::IndexOfCaption(const QString& caption) const {
  for (std::size_t i = 0; i < m_items.size(); ++i) {
    if (m_items[i]->Caption == caption) return static_cast<int>(i);
  }
  return -1;
}

TOptionsFrameClassCategory* TOptionsFrameClassCategoryMgr::FindOrAdd(const QString& caption) {
  const int index = IndexOfCaption(caption);
  if (index >= 0) return Items(index);
  auto category = std::make_unique<TOptionsFrameClassCategory>();
  category->Caption = caption;
  // Each category is a separate heap object, so pointers returned earlier survive growth of the
  // vector.
  m_items.push_back(std::move(category));
  return m_items.back().get();
}

bool TOptionsFrameClassCategoryMgr::HasFrameClass(const TOptionsFrameClass* frameClass) const {
  for (const auto& category : m_items) {
    if (category->FrameClasses.IndexOf(frameClass) >= 0) return true;
  }
  return false;
}

void TOptionsFrameClassCategoryMgr::RegisterFrameClass(const QString& caption, int imageIndex,
                                                       const TOptionsFrameClass* frameClass) {
  TOptionsFrameClassCategory* category = FindOrAdd(caption);
  // The category already exists here, so a null class still leaves its caption registered.
  if (frameClass == nullptr || category->FrameClasses.IndexOf(frameClass) >= 0) return;
  category->FrameClasses.Add(frameClass);
  // Appended in step with the class: icon i belongs to class i.
  category->ImageIndexes.append(imageIndex);
}

bool TBaseOptionsFrame::CheckOptionsAndShow(QWidget* owner) {
  // Stays null when an override reports only a message; focus then does not move.
  QWidget* focus = nullptr;
  QString message;
  if (CheckOptions(focus, message)) return true;
  SkinObject().ShowInfo(owner, message);
  if (focus != nullptr) focus->setFocus();
  return false;
}

}  // namespace quarv
