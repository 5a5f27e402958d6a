/*
 * Builds a subclass's outline on demand and keeps it until the object's properties are replaced.
 */
#include "quarv/BasePathMeta.h"

namespace quarv {

const TClassInfo& TBasePathMeta::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TBasePathMeta>(QStringLiteral("TBasePathMeta"), &TBaseMeta::StaticClassInfo())
          .Build();
  return info;
}

const QPainterPath& TBasePathMeta::GetPath() {
  if (!m_hasPath) {
    // BuildPath adds to what it is given, so it must start empty.
    m_path = QPainterPath();
    BuildPath(m_path);
    // Set last, so a BuildPath that throws leaves no partial outline marked as kept.
    m_hasPath = true;
  }
  return m_path;
}

void TBasePathMeta::ClearPath() {
  m_path = QPainterPath();
  m_hasPath = false;
}

void TBasePathMeta::Assign(const TRttiObject* source) {
  TBaseMeta::Assign(source);
  ClearPath();
}

void TBasePathMeta::LoadFromXmlNode(const TXmlNode* node) {
  TBaseMeta::LoadFromXmlNode(node);
  ClearPath();
}

}  // namespace quarv
