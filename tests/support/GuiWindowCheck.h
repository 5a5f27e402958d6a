#pragma once

// Checks every GUI window's tests run on the window itself (offscreen or
// under Xvfb):
//  - SaveWindowScreenshot: a PNG of the window under PALVO_SCREENSHOT_DIR
//    (<build>/screenshots/<area>/, set by the test folder).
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

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStringList>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QWidget>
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
    quarv::TIniImage shipped;
    shipped.LoadFromFile(SourceLanguageFile(code));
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

// Saves the window's picture as <PALVO_SCREENSHOT_DIR>/<name>.png.
inline bool SaveWindowScreenshot(QWidget* window, const QString& name) {
  const QString folder = qEnvironmentVariable("PALVO_SCREENSHOT_DIR");
  if (folder.isEmpty() || !QDir().mkpath(folder)) return false;
  // Widgets made or shown since the last pass of the event loop wait for
  // their posted layout requests: lay them out before the picture.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  return window->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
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
