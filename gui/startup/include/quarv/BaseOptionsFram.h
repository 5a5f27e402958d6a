#pragma once

// The base of every options page: a frame that fills its owner, reads the
// stored settings into its controls (LoadOptions), writes them back
// (SaveOptions), validates its input (CheckOptions) and tells whether its
// controls differ from what is stored (IsModified). A page class is named by
// its TOptionsFrameClass, which carries its title and creates it, so that a
// navigator can show a page's button before the page exists.
//
// GUI thread only.

#include <QString>

#include "quarv/BaseFram.h"

class QMetaObject;

namespace quarv {

class TBaseOptionsFrame : public TBaseFrame {
  Q_OBJECT

 public:
  // An owner widget becomes the parent; the page then fills its client area
  // and is visible.
  explicit TBaseOptionsFrame(QWidget* owner = nullptr);
  ~TBaseOptionsFrame() override;

  virtual void LoadOptions() {}
  virtual void SaveOptions() {}
  // False names the control to focus and the message to show.
  virtual bool CheckOptions(QWidget*& focusControl, QString& message);
  // CheckOptions; on False its message in an information box owned by the
  // window, then its control focused.
  bool CheckOptionsAndShow(QWidget* owner);
  virtual bool IsModified() const { return false; }
};

// A page class: its identity (the address of its descriptor), its title and
// its factory. Every page class T declares `static QString GetTitle();`.
struct TOptionsFrameClass {
  const QMetaObject* metaObject;
  QString (*getTitle)();
  TBaseOptionsFrame* (*create)(QWidget* owner);
};

template <class T>
const TOptionsFrameClass* OptionsFrameClassOf() {
  static const TOptionsFrameClass descriptor{
      &T::staticMetaObject, &T::GetTitle,
      [](QWidget* owner) -> TBaseOptionsFrame* { return CreateFrame<T>(owner); }};
  return &descriptor;
}

}  // namespace quarv
