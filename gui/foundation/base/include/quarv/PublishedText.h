#pragma once

// A published text of a form, frame or control: a message or caption that
// code shows (a refusal, a hint set later, a placeholder), translated by the
// language file like the captions of the components. The text lives as a
// dynamic property of its owner, named after the member, and the owner
// lists its published texts, so the translator reaches it under the key of
// its name in the owner's section ("ResSelUsersTooMuchFmt").
//
//   QUARV_PUBLISHED_TEXT(ResSelUsersTooMuchFmt, QStringLiteral("最多可以选择 %d 位联系人。"));
//
// declares one in a QObject class; read it where it is shown (Text()).
//
// GUI thread only.

#include <QObject>
#include <QString>
#include <QStringList>

namespace quarv {

class TPublishedText {
 public:
  // The dynamic property of the owner that lists its published texts.
  static constexpr char kListProperty[] = "quarvPublishedTexts";

  TPublishedText(QObject* owner, const char* name, const QString& designed);
  TPublishedText(const TPublishedText&) = delete;
  TPublishedText& operator=(const TPublishedText&) = delete;

  QString Text() const;
  void SetText(const QString& text);
  const char* Name() const { return m_name; }

  // The names of an object's published texts.
  static QStringList NamesOf(const QObject* object);

 private:
  QObject* m_owner;
  const char* m_name;
};

}  // namespace quarv

#define QUARV_PUBLISHED_TEXT(name, designed) \
  ::quarv::TPublishedText name { this, #name, designed }
