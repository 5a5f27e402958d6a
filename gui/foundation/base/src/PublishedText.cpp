/*
 * Stores a text as a property of its owner and records the property's name in a list on the same
 * owner, so that NamesOf can find the texts from the object alone.
 */
#include "quarv/PublishedText.h"

#include <QVariant>

namespace quarv {

TPublishedText::TPublishedText(QObject* owner, const char* name, const QString& designed)
    : m_owner(owner), m_name(name) {
  m_owner->setProperty(name, designed);
  QStringList names = NamesOf(owner);
  const QString own = QString::fromLatin1(name);
  // Publishing a name twice keeps one entry, though the text is set to the new designed one.
  if (!names.contains(own)) names.append(own);
  m_owner->setProperty(kListProperty, names);
}

QString TPublishedText::Text() const { return m_owner->property(m_name).toString(); }

void TPublishedText::SetText(const QString& text) { m_owner->setProperty(m_name, text); }

QStringList TPublishedText::NamesOf(const QObject* object) {
  return object ? object->property(kListProperty).toStringList() : QStringList();
}

}  // namespace quarv
