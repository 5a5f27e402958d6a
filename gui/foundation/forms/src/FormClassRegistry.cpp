/*
 * Keeps the list of form classes with the functions that create them.
 */
#include "quarv/FormClassRegistry.h"

namespace quarv {

namespace {

// A local static exists from its first use, so registrations made during static initialisation
// find a constructed list.
std::vector<TFormClassEntry>& Entries() {
  static std::vector<TFormClassEntry> entries;
  return entries;
}

}  // namespace

bool RegisterFormClass(const QMetaObject& formClass, std::function<QWidget*(QWidget* owner)> create) {
  for (TFormClassEntry& entry : Entries()) {
    // Registering a class again replaces its creator and adds no second entry.
    if (entry.Class == &formClass) {
      entry.Create = std::move(create);
      return true;
    }
  }
  Entries().push_back({&formClass, std::move(create)});
  return true;
}

const std::vector<TFormClassEntry>& FormClasses() { return Entries(); }

}  // namespace quarv
