#pragma once

// The base of every options page: a frame that fills its owner, reads the
// stored settings into its controls (LoadOptions), writes them back
// (SaveOptions), validates its input (CheckOptions) and tells whether its
// controls differ from what is stored (IsModified). A page class is named by
// its TOptionsFrameClass, which carries its title and creates it, so that a
// navigator can show a page's button before the page exists.
//
// GUI thread only.

#include <QList>
#include <QString>
#include <memory>
#include <vector>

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

// The page classes of one category, in registration order. Two descriptors
// name the same class when they carry the same meta-object.
class TOptionsFrameClassList {
 public:
  int Count() const { return static_cast<int>(m_items.size()); }
  const TOptionsFrameClass* Items(int index) const { return m_items.at(static_cast<std::size_t>(index)); }
  int IndexOf(const TOptionsFrameClass* frameClass) const;
  void Add(const TOptionsFrameClass* frameClass) { m_items.push_back(frameClass); }

 private:
  std::vector<const TOptionsFrameClass*> m_items;
};

// A category: its caption (also its key), its page classes and one icon
// index per page class.
class TOptionsFrameClassCategory {
 public:
  QString Caption;
  TOptionsFrameClassList FrameClasses;
  QList<int> ImageIndexes;
};

// The categories in the order of their first registration. The options
// dialog and the user and crowd information dialogs each keep one.
class TOptionsFrameClassCategoryMgr {
 public:
  int Count() const { return static_cast<int>(m_items.size()); }
  TOptionsFrameClassCategory* Items(int index) const {
    return m_items.at(static_cast<std::size_t>(index)).get();
  }
  // Exact, case-sensitive; -1 when absent.
  int IndexOfCaption(const QString& caption) const;
  // Appends a new category when none has the caption.
  TOptionsFrameClassCategory* FindOrAdd(const QString& caption);
  bool HasFrameClass(const TOptionsFrameClass* frameClass) const;
  // A class already listed in the category is ignored: its first icon stays.
  void RegisterFrameClass(const QString& caption, int imageIndex, const TOptionsFrameClass* frameClass);

 private:
  std::vector<std::unique_ptr<TOptionsFrameClassCategory>> m_items;
};

}  // namespace quarv
