#pragma once

// Checks every GUI window's tests run on the window itself (offscreen or
// under Xvfb):
//  - SaveWindowScreenshot: a PNG of the window under PALVO_SCREENSHOT_DIR
//    (<build>/screenshots/<area>/, set by the test folder), which fails
//    (with the reason) when the window looks broken (WindowFaults): its
//    picture is one colour (nothing drawn, or collapsed to nothing), a
//    visible child lies outside it, or, for a form, its caption is empty
//    or a class name ("BaseDialogForm").
//  - MissingLanguageKeys: the window's texts, recorded through the
//    translator's recording path into a scratch file (the window's own
//    section and those of the forms and frames inside it), each need a key
//    in both shipped language files of the source tree.
//  - HanTexts: with English in force, the window's own captions, labels,
//    buttons, menu items, hints and placeholders hold no Han character
//    (user data such as names in lists and edits is not the window's own).
//  - TShippedLanguageScope: the shipped language file of a code in force
//    for a scope, the translator's earlier file back afterwards.
//
// GUI thread only.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QStringList>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QWidget>
#include <map>
#include <vector>

#include "quarv/IniImage.h"
#include "quarv/PublishedText.h"
#include "quarv/QuarvTranslator.h"

namespace palvotest {

struct TShownText {
  QString where;  // "<object name>.<property>"
  QString text;
};

// A text a language would translate: it holds a letter.
inline bool IsWords(const QString& text) {
  for (const QChar c : text) {
    if (c.isLetter()) return true;
  }
  return false;
}

inline bool HoldsHan(const QString& text) {
  for (const QChar c : text) {
    if (c.script() == QChar::Script_Han) return true;
  }
  return false;
}

// The texts shown by the widget and everything below it: captions, titles,
// hints, placeholders, tab captions and published texts.
inline std::vector<TShownText> ShownTexts(QObject* root) {
  std::vector<TShownText> texts;
  auto add = [&](QObject* object, const QString& property, const QString& text) {
    if (IsWords(text)) texts.push_back({object->objectName() + QLatin1Char('.') + property, text});
  };
  QList<QObject*> objects = root->findChildren<QObject*>();
  objects.prepend(root);
  for (QObject* object : objects) {
    if (object->objectName().startsWith(QLatin1String("qt_"))) continue;
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget && widget->isWindow() && !qobject_cast<QMenu*>(widget))
      add(object, QStringLiteral("windowTitle"), widget->windowTitle());
    if (auto* label = qobject_cast<QLabel*>(object)) add(object, QStringLiteral("text"), label->text());
    if (auto* button = qobject_cast<QAbstractButton*>(object))
      add(object, QStringLiteral("text"), button->text());
    if (auto* action = qobject_cast<QAction*>(object); action && !action->isSeparator()) {
      add(object, QStringLiteral("text"), action->text());
    }
    if (auto* group = qobject_cast<QGroupBox*>(object)) add(object, QStringLiteral("title"), group->title());
    if (auto* menu = qobject_cast<QMenu*>(object)) add(object, QStringLiteral("title"), menu->title());
    if (auto* edit = qobject_cast<QLineEdit*>(object))
      add(object, QStringLiteral("placeholderText"), edit->placeholderText());
    if (auto* tabs = qobject_cast<QTabWidget*>(object)) {
      for (int i = 0; i < tabs->count(); ++i) add(object, QStringLiteral("tab%1").arg(i), tabs->tabText(i));
    }
    if (widget) add(object, QStringLiteral("toolTip"), widget->toolTip());
    for (const QString& name : quarv::TPublishedText::NamesOf(object)) {
      add(object, name, object->property(name.toLatin1().constData()).toString());
    }
  }
  return texts;
}

// "<where> = <text>" of each shown text holding a Han character.
inline QStringList HanTexts(QWidget* window) {
  QStringList found;
  for (const TShownText& shown : ShownTexts(window)) {
    if (HoldsHan(shown.text)) found << shown.where + QStringLiteral(" = ") + shown.text;
  }
  return found;
}

// The shipped language file of the source tree.
inline QString SourceLanguageFile(const QString& code) {
  return qEnvironmentVariable("PALVO_SOURCE_DIR") + QStringLiteral("/data/Languages/") + code +
         QStringLiteral("/Palvo.lng");
}

// The shipped language file of a code, read once per program: the source
// tree's files do not change while tests run, and reading both anew for
// every window was most of a walk over every form.
inline const quarv::TIniImage& ShippedLanguage(const QString& code) {
  static std::map<QString, quarv::TIniImage> files;
  const auto [at, added] = files.try_emplace(code);
  if (added) at->second.LoadFromFile(SourceLanguageFile(code));
  return at->second;
}

// "<code>: [<section>] <key>" of each recorded key of the window that a
// shipped language file lacks; one entry "cannot record" when the scratch
// file could not be written.
inline QStringList MissingLanguageKeys(QWidget* window) {
  QTemporaryDir scratch;
  const QString file = scratch.filePath(QStringLiteral("Recorded.lng"));
  {
    quarv::TQuarvTranslator recorder;
    recorder.SetFileName(file);
    recorder.SetReadOnly(false);
    QList<QObject*> forms{window};
    for (QObject* child : window->findChildren<QObject*>()) {
      if (child->inherits("quarv::TBaseForm") || child->inherits("quarv::TBaseFrame") ||
          child->inherits("TBaseForm") || child->inherits("TBaseFrame")) {
        forms << child;
      }
    }
    for (QObject* form : forms) recorder.RecordForm(form);
    recorder.Save();
  }
  quarv::TIniImage recorded;
  if (!recorded.LoadFromFile(file)) return {QStringLiteral("cannot record")};
  QStringList missing;
  for (const QString& code : {QStringLiteral("en_us"), QStringLiteral("zh_cn")}) {
    const quarv::TIniImage& shipped = ShippedLanguage(code);
    for (const QString& section : recorded.Sections()) {
      if (section == QLatin1String("Language")) continue;
      for (const QString& key : recorded.Keys(section)) {
        if (!shipped.ValueExists(section, key))
          missing << QStringLiteral("%1: [%2] %3").arg(code, section, key);
      }
    }
  }
  return missing;
}

// Whether the caption is a class name of the window or of one of its bases,
// with or without the leading "T" ("TBaseDialogForm", "BaseDialogForm").
inline bool IsClassNameCaption(const QWidget* window, const QString& caption) {
  for (const QMetaObject* meta = window->metaObject(); meta != nullptr; meta = meta->superClass()) {
    QString name = QString::fromLatin1(meta->className());
    name = name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
    if (caption == name) return true;
    if (name.startsWith(QLatin1Char('T')) && caption == name.mid(1)) return true;
  }
  return false;
}

// What looks broken in the window's picture and layout; empty when nothing.
inline QStringList WindowFaults(QWidget* window, const QImage& picture) {
  QStringList faults;
  const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
  bool oneColour = true;
  const QRgb first = image.isNull() ? 0 : image.pixel(0, 0);
  for (int y = 0; y < image.height() && oneColour; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width() && oneColour; ++x) oneColour = line[x] == first;
  }
  if (oneColour)
    faults << QStringLiteral("the picture is one colour (%1 x %2)").arg(image.width()).arg(image.height());
  // Children of a scroll area's viewport may lie anywhere on its canvas.
  const QRect bounds = window->rect();
  for (QWidget* child : window->findChildren<QWidget*>()) {
    if (!child->isVisibleTo(window) || child->isWindow()) continue;
    bool scrolled = false;
    for (QWidget* up = child->parentWidget(); up != nullptr && up != window; up = up->parentWidget()) {
      if (auto* area = qobject_cast<QAbstractScrollArea*>(up->parentWidget());
          area != nullptr && area->viewport() == up) {
        scrolled = true;
        break;
      }
    }
    if (scrolled) continue;
    const QRect at(child->mapTo(window, QPoint(0, 0)), child->size());
    if (!child->size().isEmpty() && !bounds.contains(at)) {
      faults << QStringLiteral("%1 (%2) lies outside the window: %3,%4 %5 x %6 in %7 x %8")
                    .arg(child->objectName(), QString::fromLatin1(child->metaObject()->className()))
                    .arg(at.x())
                    .arg(at.y())
                    .arg(at.width())
                    .arg(at.height())
                    .arg(bounds.width())
                    .arg(bounds.height());
    }
  }
  // Forms are windows with a caption of their own.
  if (window->isWindow() && window->inherits("QDialog")) {
    const QString caption = window->windowTitle();
    if (caption.trimmed().isEmpty())
      faults << QStringLiteral("the caption is empty");
    else if (IsClassNameCaption(window, caption))
      faults << QStringLiteral("the caption is a class name: ") + caption;
  }
  return faults;
}

// Saves the window's picture as <PALVO_SCREENSHOT_DIR>/<name>.png; fails
// when it cannot, or when the window looks broken (WindowFaults), the
// picture saved all the same so that it can be looked at.
inline ::testing::AssertionResult SaveWindowScreenshot(QWidget* window, const QString& name) {
  const QString folder = qEnvironmentVariable("PALVO_SCREENSHOT_DIR");
  if (folder.isEmpty() || !QDir().mkpath(folder))
    return ::testing::AssertionFailure() << "no screenshot folder (PALVO_SCREENSHOT_DIR)";
  // Widgets made or shown since the last pass of the event loop wait for
  // their posted layout requests: lay them out before the picture.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  const QPixmap picture = window->grab();
  const QString file = folder + QLatin1Char('/') + name + QStringLiteral(".png");
  // A name may hold folders of its own ("forms/Default-en_us/TAboutForm").
  QDir().mkpath(QFileInfo(file).absolutePath());
  if (!picture.save(file)) return ::testing::AssertionFailure() << "cannot write " << file.toStdString();
  const QStringList faults = WindowFaults(window, picture.toImage());
  if (!faults.isEmpty())
    return ::testing::AssertionFailure()
           << name.toStdString() << ": " << faults.join(QStringLiteral("; ")).toStdString();
  return ::testing::AssertionSuccess();
}

// The source tree's language file of the code in the global translator
// (read-only) until the scope ends.
class TShippedLanguageScope {
 public:
  explicit TShippedLanguageScope(const QString& code)
      : m_fileName(quarv::Translator().FileName()), m_readOnly(quarv::Translator().ReadOnly()) {
    quarv::Translator().SetReadOnly(true);
    quarv::Translator().SetFileName(SourceLanguageFile(code));
  }
  ~TShippedLanguageScope() {
    quarv::Translator().SetFileName(m_fileName);
    quarv::Translator().SetReadOnly(m_readOnly);
  }
  TShippedLanguageScope(const TShippedLanguageScope&) = delete;
  TShippedLanguageScope& operator=(const TShippedLanguageScope&) = delete;

 private:
  QString m_fileName;
  bool m_readOnly;
};

}  // namespace palvotest
