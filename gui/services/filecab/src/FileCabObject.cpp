/*
 * Keeps a cabinet's id, capacity and used space, and refreshes them from a file box's XML text.
 * The XML is first read into a temporary box, whose values are then copied over.
 */
#include "quarv/FileCabObject.h"

#include "quarv/FadexFile.h"
#include "quarv/PalvoLog.h"

namespace quarv {

const TClassInfo& TFileCabObject::StaticClassInfo() {
  static const TClassInfo info = TClassInfoBuilder<TFileCabObject>(QStringLiteral("TFileCabObject"),
                                                                   &TQuarvPersistent::StaticClassInfo())
                                     .Field(QStringLiteral("Capacity"), &TFileCabObject::Capacity)
                                     .Field(QStringLiteral("DestObjectID"), &TFileCabObject::DestObjectID)
                                     .Field(QStringLiteral("FileCabID"), &TFileCabObject::FileCabID)
                                     .Field(QStringLiteral("UsedSpace"), &TFileCabObject::UsedSpace)
                                     .Build();
  return info;
}

// DestObjectID and FileCabType are left alone, so the pair that TFileCabObjectList searches by
// survives a reload.
void TFileCabObject::AssignFromFadexFileBox(const TFadexFileBox& box) {
  FileCabID = box.id;
  Capacity = box.capacity;
  UsedSpace = box.usedspace;
}

bool TFileCabObject::LoadFromXml(const QString& text) {
  // Parsing into a local box means an exception leaves the object's earlier values whole; the
  // caller just gets false.
  TFadexFileBox box;
  try {
    box.LoadFromXmlText(text);
  } catch (const std::exception& error) {
    PalvoLog().Log(this, QStringLiteral("LoadFromXml"), lmtWarning, QString::fromUtf8(error.what()));
    return false;
  }
  AssignFromFadexFileBox(box);
  return true;
}

}  // namespace quarv
