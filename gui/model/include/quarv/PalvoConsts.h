#pragma once

// The string tables: every message, caption and format text that the GUI's
// code (not its forms) shows. Five tables, each a translatable object whose
// published properties are its texts: TAppStr (general texts), TConfStr
// (conferences), TImStr (instant messaging), TCaptionStr (window captions)
// and TSMSStr (SMS). Each text starts as its Chinese default
// (PalvoConstsTexts.h); right after construction the language file replaces
// the texts it holds in the section named after the class, keyed by the
// text's name. Texts whose names end in "Fmt" are formats whose
// placeholders take their arguments in the order the text shows.
//
// Each accessor creates (and so translates) its table on the first call;
// ResetStringTables drops them so that the next call reads the language in
// force (after a change of language, and in tests).
//
// GUI thread only.

#include <QString>

#include "quarv/PalvoConstsTexts.h"
#include "quarv/QuarvTranslator.h"

namespace quarv {

#define QUARV_DECLARE_STRING_TABLE_TEXT(name, text) QString name = QStringLiteral(text);

class TAppStr : public TQuarvLangPersistent {
  QUARV_RTTI_CLASS()

 public:
  QUARV_APP_STR_TEXTS(QUARV_DECLARE_STRING_TABLE_TEXT)

  // The first character of PasswordString; "*" when that text is empty.
  QChar GetPasswordChar() const;
};

class TConfStr : public TQuarvLangPersistent {
  QUARV_RTTI_CLASS()

 public:
  QUARV_CONF_STR_TEXTS(QUARV_DECLARE_STRING_TABLE_TEXT)
};

class TImStr : public TQuarvLangPersistent {
  QUARV_RTTI_CLASS()

 public:
  QUARV_IM_STR_TEXTS(QUARV_DECLARE_STRING_TABLE_TEXT)

  // The hint of a contact row's action button, by the button's ordinal
  // (phone, SMS, e-mail, text chat, video chat, voice call, join
  // conference); empty for any other value.
  QString GetDestObjectButtonHint(int button) const;
};

class TCaptionStr : public TQuarvLangPersistent {
  QUARV_RTTI_CLASS()

 public:
  QUARV_CAPTION_STR_TEXTS(QUARV_DECLARE_STRING_TABLE_TEXT)
};

class TSMSStr : public TQuarvLangPersistent {
  QUARV_RTTI_CLASS()

 public:
  QUARV_SMS_STR_TEXTS(QUARV_DECLARE_STRING_TABLE_TEXT)
};

#undef QUARV_DECLARE_STRING_TABLE_TEXT

const TAppStr& AppStr();
const TConfStr& ConfStr();
const TImStr& ImStr();
const TCaptionStr& CaptionStr();
const TSMSStr& SMSStr();
void ResetStringTables();

}  // namespace quarv
