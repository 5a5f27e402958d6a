// Fuzz target for the language-file reader (gui/foundation): the INI image
// and the translator that reads it.
//
// Besides "no crash, no leak", it checks that a file the translator saves
// (UTF-16 with its byte-order mark) reads back with every section, key and
// value the input gave, and nothing else but the three [Language] values the
// translator always writes; and that every value reads the same through the
// translator as through the image, unescaped.

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>

#include "FuzzCheck.h"
#include "quarv/IniImage.h"
#include "quarv/QuarvTranslator.h"

namespace quarv {

QUARV_ENUM(TFuzzLanguageEnum, fleFirst, fleSecond)

namespace {

using palvo::fuzz::Check;

// A data object the translator fills from the section named after its class.
class TFuzzCaptions : public TQuarvPersistent {
  QUARV_RTTI_CLASS()
 public:
  QString m_caption;
  QString m_hint;
};

const TClassInfo& TFuzzCaptions::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TFuzzCaptions>(QStringLiteral("TFuzzCaptions"), &TQuarvPersistent::StaticClassInfo())
          .Field(QStringLiteral("Caption"), &TFuzzCaptions::m_caption)
          .Field(QStringLiteral("Hint"), &TFuzzCaptions::m_hint)
          .Build();
  return info;
}

bool IsLanguageValue(const QString& section, const QString& key) {
  if (section.compare(QLatin1String("Language"), Qt::CaseInsensitive) != 0) return false;
  for (const char* name : {"Name", "ShortName", "RightToLeft"}) {
    if (key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  Check(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size(),
        "cannot write the input file");
}

}  // namespace
}  // namespace quarv

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quarv;
  static QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("fuzz.lng"));
  const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  WriteFile(path, input);

  TIniImage image;
  image.LoadFromText(TIniImage::DecodeText(input));

  {
    TQuarvTranslator translator;
    translator.SetFileName(path);
    for (const QString& section : image.Sections()) {
      for (const QString& key : image.Keys(section)) {
        QString value;
        // Keys are looked up in their escaped form: only keys that are
        // their own escaped form can be asked for.
        if (TQuarvTranslator::EscapeText(key) != key) continue;
        Check(translator.ReadValue(section, key, value), "a key of the file is not found");
        if (!IsLanguageValue(section, key)) {
          Check(value == TQuarvTranslator::UnescapeText(image.ReadString(section, key, QString())),
                "the translator reads another value than the file holds");
        }
      }
    }
    TFuzzCaptions captions;
    translator.ReadObject(&captions);
    QStringList names{QStringLiteral("fleFirst"), QStringLiteral("fleSecond")};
    translator.ReadEnumNames(names, QuarvEnumInfo(fleFirst));
    QString text = QStringLiteral("text");
    translator.TranslateText(QStringLiteral("Caption"), text, QStringLiteral("Common"));
    translator.SetReadOnly(false);
    translator.Save();
    translator.SetReadOnly(true);
  }

  TIniImage saved;
  Check(saved.LoadFromFile(path), "the saved file cannot be read");
  for (const QString& section : image.Sections()) {
    for (const QString& key : image.Keys(section)) {
      if (IsLanguageValue(section, key)) continue;
      Check(saved.ValueExists(section, key), "a key is lost on saving");
      Check(saved.ReadString(section, key, QString()) == image.ReadString(section, key, QString()),
            "a value changes on saving");
    }
  }
  for (const QString& section : saved.Sections()) {
    for (const QString& key : saved.Keys(section)) {
      Check(IsLanguageValue(section, key) || image.ValueExists(section, key), "saving adds a key");
    }
  }
  return 0;
}
