#pragma once

// The run-time translator. The GUI is designed in Chinese; every form, frame
// and translatable data object passes itself through the one global
// translator, which applies the language file "Languages/<code>/<name>.lng"
// of the shipped data folder (an INI file: [Language], [Common] and one
// section per class; keys such as "Caption", "btnOk.Caption",
// "lvUsers.Colums0.Caption"). In harvesting mode (under a debugger with
// "zh_cn") the same calls record every text they meet into the file.
//
// Forms are walked through QMetaObject: a form's own properties and those of
// every named object below it (keys are "<objectName>.<property>"; nested
// forms and frames translate themselves, and so does a control whose class
// declares Q_CLASSINFO("TranslatesItself", "1")), and the published texts of each
// (PublishedText.h, keyed by their names). Qt's caption properties go by the
// names the language files use: "text" of labels, buttons and actions,
// "title" of group boxes and menus and "windowTitle" of the form are
// "Caption"; "toolTip" is "Hint"; a tab page's caption (its tab's text) is
// "<page name>.Caption".
//
// Choosing a language also loads Qt's own translations for it (message box
// buttons, edit menus, common dialogs) from the system's Qt translations.
//
// GUI thread only; the translator takes no lock.

#include <QLocale>
#include <QString>
#include <QStringList>

#include "quarv/IniImage.h"
#include "quarv/QuarvPersistent.h"

class QComboBox;
class QObject;
class QTabWidget;

namespace quarv {

class TQuarvTranslator : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  TQuarvTranslator();
  ~TQuarvTranslator() override;

  QString FileName() const { return m_fileName; }
  // Loads the file (an empty name gives an empty image) and puts the three
  // [Language] values, with their defaults, back into the image.
  void SetFileName(const QString& fileName);
  QString LanguageName() const { return m_languageName; }
  QString LanguageShortName() const { return m_languageShortName; }
  bool ReadOnly() const { return m_readOnly; }
  void SetReadOnly(bool value) { m_readOnly = value; }
  bool RightToLeft() const { return m_rightToLeft; }

  // Each reads; in writable mode it then records what it met and saves.
  void TranslateForm(QObject* form);
  void TranslateObject(TRttiObject* object);
  void TranslateComboBox(QComboBox* comboBox, const TEnumInfo& type);
  void TranslateEnumNames(QStringList& list, const TEnumInfo& type);
  QString TranslateEnumName(const TEnumInfo& type, int value) const { return ReadEnumName(type, value); }
  // The text becomes the key's value when the file has the key.
  void TranslateText(const QString& key, QString& text, const QString& section);

  void ReadForm(QObject* form);
  void RecordForm(QObject* form);
  void ReadObject(TRttiObject* object);
  void RecordObject(TRttiObject* object);
  void ReadComboBox(QComboBox* comboBox, const TEnumInfo& type);
  void RecordComboBox(QComboBox* comboBox, const TEnumInfo& type);
  void ReadEnumNames(QStringList& list, const TEnumInfo& type);
  void RecordEnumNames(const QStringList& list, const TEnumInfo& type);
  // The [Common] text of the value's name, or the name itself.
  QString ReadEnumName(const TEnumInfo& type, int value) const;

  bool ReadValue(const QString& section, const QString& key, QString& value) const;
  // The value, or the key itself when absent.
  QString ReadText(const QString& key, const QString& section) const;
  // Writable mode and a non-empty value only.
  void WriteValue(const QString& section, const QString& key, const QString& value);
  // Copies from another language file every key that this one lacks.
  void MergeFile(const QString& fileName);
  // Writable mode with a file name only: [Language], [Common], then the other
  // sections alphabetically, keys sorted, as UTF-16 LE with a byte-order mark
  // and CR LF. A failure to write is ignored.
  void Save();

  // Keys and values in the file: CR "{#13}", LF "{#10}", "=" "{#61}", each
  // leading and trailing space "{#32}". Reading also turns the older "#13",
  // "#10", "#61", "#32" back, anywhere in the text.
  static QString EscapeText(const QString& text);
  static QString UnescapeText(const QString& text);

 private:
  void WalkComponent(QObject* component, const QString& prefix, const QString& section, bool record);
  void WalkTabPages(QTabWidget* tabs, const QString& section, bool record);

  QString m_fileName;
  QString m_languageName;
  QString m_languageShortName;
  bool m_readOnly = true;
  bool m_rightToLeft = false;
  int m_saving = 0;
  TIniImage m_image;
};

// A data object whose writable string properties are translated right after
// construction, from the section named after its class.
class TQuarvLangPersistent : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  void AfterConstruction() override;
};

// The global translator: no file and read-only until LoadLanguage.
TQuarvTranslator& Translator();
// The code of the language folder in use.
QString CurrentLanguageCode();

// The path of a language file under the shipped data folder; folder and file
// names match without regard to case.
QString LanguageFilePath(const QString& code, const QString& fileName);
// Chooses the language file: the given code, the user locale's
// "<language>_<COUNTRY>", Chinese of Singapore as "zh_cn" and of Hong Kong or
// Macao as "zh_tw", "en_us", "zh_cn", then the first listed language.
// Sets the current language code.
QString FindLanguageFile(const QString& code, const QString& fileName,
                         const QLocale& userLocale = QLocale::system());
// The file under the default code when it exists, else under "en_us" when it
// exists, else under "zh_cn" without a check.
QString GetFallbackLanguageFile(const QString& fileName, const QString& defaultCode);
// The current language's folder, with a trailing "/".
QString GetLanguageDir();
// "<folder>=<language name>" for each language folder holding the named file.
void GetLanguageList(QStringList& list, const QString& fileName);
// Selects and loads the language and Qt's translations for it; harvesting
// mode only with "zh_cn" when the services object says so (by default under
// a debugger), otherwise the fallback file fills the missing texts.
void LoadLanguage(const QString& code, const QString& fileName, const QString& defaultCode,
                  const QLocale& userLocale = QLocale::system());
// The locale a language folder names ("zh_cn" Chinese of China, "en_us"
// English of the United States).
QLocale LanguageLocale(const QString& code);
// Installs Qt's own translations for the language (replacing the previous
// ones); false when there are none or no application exists.
bool LoadQtTranslations(const QString& code);

}  // namespace quarv
