#pragma once

// Whether every text a user sees on a form reaches the translator. Harvest
// records the designed texts of every registered form and frame class
// (FormClassRegistry.h) into a language file; a probe file then gives each
// of those texts a marked value, the classes are made and shown again, and
// every text still shown without the mark was set where the translator
// cannot reach it (an unnamed component, a text that is no property, a text
// set after the form was translated). The GUI areas' tests use the same
// walk over the classes they register.
//
// GUI thread; the shipped data folder must be the temporary one given.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QWidget>
#include <memory>
#include <vector>

#include "GuiWindowCheck.h"
#include "TestSupport.h"
#include "quarv/FormClassRegistry.h"
#include "quarv/GuiServices.h"
#include "quarv/IniImage.h"
#include "quarv/QuarvTranslator.h"

namespace quarv::test {

// Values of the probe file start and end with these.
inline const QString kProbeOpen = QStringLiteral("«");
inline const QString kProbeClose = QStringLiteral("»");

using palvotest::IsWords;
using palvotest::ShownTexts;
using palvotest::TShownText;

// A registered class made for a look, and freed with its host.
struct TMadeForm {
  std::unique_ptr<QWidget> host;
  QWidget* form = nullptr;
};

inline TMadeForm MakeForm(const TFormClassEntry& entry) {
  TMadeForm made;
  made.host = std::make_unique<QWidget>();
  made.host->resize(640, 480);
  made.form = entry.Create(made.host.get());
  return made;
}

// Records the designed texts of every registered class into the Chinese
// language file under the data folder, and answers that file's image.
inline TIniImage Harvest(const QString& dataDir) {
  const QString file = dataDir + QStringLiteral("/Languages/zh_cn/Palvo.lng");
  QDir().mkpath(QFileInfo(file).absolutePath());
  WriteAll(file, QByteArray());
  TGuiServicesScope services;
  services->HarvestTexts = [] { return true; };
  LoadLanguage(QStringLiteral("zh_cn"), QStringLiteral("Palvo"), QStringLiteral("zh_cn"));
  EXPECT_FALSE(Translator().ReadOnly()) << "harvesting";
  for (const TFormClassEntry& entry : FormClasses()) MakeForm(entry);
  Translator().SetReadOnly(true);
  TIniImage image;
  image.LoadFromFile(file);
  return image;
}

// The probe language: every harvested value marked.
inline void WriteProbe(const TIniImage& harvested, const QString& file) {
  QString text;
  for (const QString& section : harvested.Sections()) {
    text += QStringLiteral("[%1]\r\n").arg(section);
    for (const QString& key : harvested.Keys(section)) {
      QString value = harvested.ReadString(section, key, QString());
      if (section != QLatin1String("Language")) value = kProbeOpen + value + kProbeClose;
      text += key + QLatin1Char('=') + value + QStringLiteral("\r\n");
    }
  }
  QDir().mkpath(QFileInfo(file).absolutePath());
  WriteAll(file, "\xEF\xBB\xBF" + text.toUtf8());
}

// The texts of the registered classes, made and shown under the language in
// force, that the language file did not give.
inline QStringList UnreachableTexts() {
  QStringList unreachable;
  for (const TFormClassEntry& entry : FormClasses()) {
    TMadeForm made = MakeForm(entry);
    made.host->show();
    made.form->show();
    QCoreApplication::processEvents();
    for (const TShownText& shown : ShownTexts(made.form)) {
      if (!shown.text.startsWith(kProbeOpen) || !shown.text.endsWith(kProbeClose)) {
        unreachable.append(QStringLiteral("%1: %2 = %3")
                               .arg(QString::fromLatin1(entry.Class->className()), shown.where, shown.text));
      }
    }
  }
  return unreachable;
}

}  // namespace quarv::test
