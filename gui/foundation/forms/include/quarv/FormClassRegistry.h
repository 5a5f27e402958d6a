#pragma once

// Every form and frame class of the GUI registers how to make one of
// itself for a look (an owner to put it in, nothing else), so that checks
// over all of them need no list of their own: the test that every designed
// text reaches the translator, and the screenshots. A class registers once,
// next to its constructor:
//
//   QUARV_REGISTER_FORM_CLASS(TInputQueryForm, [](QWidget* owner) { return
//   CreateForm<TInputQueryForm>(owner); })
//
// A factory may rely on the services object's entries (a frame that embeds
// the contact tree needs its factory there).
//
// Registration happens while the libraries load; reading afterwards.

#include <QMetaObject>
#include <QWidget>
#include <functional>
#include <vector>

namespace quarv {

struct TFormClassEntry {
  const QMetaObject* Class = nullptr;
  std::function<QWidget*(QWidget* owner)> Create;
};

// Registers a class; a second registration of the same class replaces the first.
bool RegisterFormClass(const QMetaObject& formClass, std::function<QWidget*(QWidget* owner)> create);
// The registered classes, in registration order.
const std::vector<TFormClassEntry>& FormClasses();

}  // namespace quarv

#define QUARV_REGISTER_FORM_CLASS(FormClass, ...)             \
  static const bool kRegistered##FormClass [[maybe_unused]] = \
      ::quarv::RegisterFormClass(FormClass::staticMetaObject, __VA_ARGS__)
