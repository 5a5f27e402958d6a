/*
 * Provides the program's texts as five tables, one object per area. The list macros name the
 * texts, and the macros here turn each list into class information with one field per text. The
 * accessors create a table on its first use and then return the same object until
 * ResetStringTables drops them all.
 */
#include "quarv/PalvoConsts.h"

#include <memory>

namespace quarv {

// Expanded once for each text in a list; the text argument is not needed here. For an entry named
// OpenFile in TAppStr it yields a field "OpenFile" bound to TAppStr::OpenFile. Class is the alias
// declared in the function below.
#define QUARV_PUBLISH_STRING_TABLE_TEXT(name, text) .Field(QStringLiteral(#name), &Class::name)

#define QUARV_STRING_TABLE_INFO(ClassName, TEXTS)                                                          \
  const TClassInfo& ClassName::StaticClassInfo() {                                                         \
    using Class = ClassName;                                                                               \
    static const TClassInfo info =                                                                         \
        TClassInfoBuilder<ClassName>(QStringLiteral(#ClassName), &TQuarvLangPersistent::StaticClassInfo()) \
            TEXTS(QUARV_PUBLISH_STRING_TABLE_TEXT)                                                         \
                .Build();                                                                                  \
    return info;                                                                                           \
  }

QUARV_STRING_TABLE_INFO(TAppStr, QUARV_APP_STR_TEXTS)
QUARV_STRING_TABLE_INFO(TConfStr, QUARV_CONF_STR_TEXTS)
QUARV_STRING_TABLE_INFO(TImStr, QUARV_IM_STR_TEXTS)
QUARV_STRING_TABLE_INFO(TCaptionStr, QUARV_CAPTION_STR_TEXTS)
QUARV_STRING_TABLE_INFO(TSMSStr, QUARV_SMS_STR_TEXTS)

QChar TAppStr::GetPasswordChar() const {
  // Only the first character of the text counts, and an empty text falls back to an asterisk.
  return PasswordString.isEmpty() ? QLatin1Char('*') : PasswordString.at(0);
}

QString TImStr::GetDestObjectButtonHint(int button) const {
  switch (button) {
    case 0:
      return DestObjectButtonHintPhone;
    case 1:
      return DestObjectButtonHintSMS;
    case 2:
      return DestObjectButtonHintEmail;
    case 3:
      return DestObjectButtonHintTextChat;
    case 4:
      return DestObjectButtonHintVideoChat;
    case 5:
      return DestObjectButtonHintAudioChat;
    case 6:
      return DestObjectButtonHintJoinConf;
    default:
      return QString();
  }
}

namespace {

struct TStringTables {
  std::unique_ptr<TAppStr> app;
  std::unique_ptr<TConfStr> conf;
  std::unique_ptr<TImStr> im;
  std::unique_ptr<TCaptionStr> caption;
  std::unique_ptr<TSMSStr> sms;
};

TStringTables& Tables() {
  static TStringTables tables;
  return tables;
}

template <class T>
const T& Table(std::unique_ptr<T>& slot) {
  if (!slot) slot = New<T>();
  return *slot;
}

}  // namespace

const TAppStr& AppStr() { return Table(Tables().app); }
const TConfStr& ConfStr() { return Table(Tables().conf); }
const TImStr& ImStr() { return Table(Tables().im); }
const TCaptionStr& CaptionStr() { return Table(Tables().caption); }
const TSMSStr& SMSStr() { return Table(Tables().sms); }

// Destroys the tables, so a reference taken from AppStr() or its siblings dangles afterwards. Call
// the accessor again rather than keeping a reference across a reset; it builds a new table.
void ResetStringTables() { Tables() = TStringTables{}; }

}  // namespace quarv
