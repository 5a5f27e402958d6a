/*
 * Keeps one process-wide list of faces and answers lookups on it. The first FaceList() call builds
 * the list and runs LoadSysFaces, which reads an XML file from the faces folder, drops entries
 * whose picture does not load and marks the rest as SysFace. FindByFileName matches marked faces
 * only, and FindByToken decodes a token to a file name and goes through it.
 */
#include "quarv/FaceList.h"

#include <QFileInfo>

#include "quarv/PalvoLog.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvPaths.h"
#include "quarv/QuarvTranslator.h"

namespace quarv {

const TClassInfo& TFaceList::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TFaceList>(QStringLiteral("TFaceList"), &TQuarvObjectList::StaticClassInfo()).Build();
  return info;
}

std::unique_ptr<TQuarvBase> TFaceList::CreateItem(const QString&) const { return New<TFace>(); }

TFace* TFaceList::GetItem(int index) const { return static_cast<TFace*>(TQuarvObjectList::GetItem(index)); }

TFace* TFaceList::FindByFileName(const QString& fileName) const {
  for (int i = 0; i < GetCount(); ++i) {
    TFace* face = GetItem(i);
    if (face->SysFace && face->FileName().compare(fileName, Qt::CaseInsensitive) == 0) return face;
  }
  return nullptr;
}

// The first five characters are skipped without being compared. "a.gif", "1" and "2", joined by CR
// LF and Base64-encoded, give three lines and look up "a.gif"; any other line count gives null.
TFace* TFaceList::FindByToken(const QString& token) const {
  constexpr qsizetype kPrefixLength = 5;  // "TFace"
  const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
      token.mid(kPrefixLength).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return nullptr;
  QString text = QString::fromUtf8(*decoded);
  // Lines as a string list reads them: CR LF, CR or LF end a line; a break
  // at the end starts no further line.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
  const QStringList lines = text.split(QLatin1Char('\n'));
  if (lines.size() != 3) return nullptr;
  return FindByFileName(lines.first());
}

void TFaceList::LoadSysFaces() {
  const QString folder = TPalvofn::GetFacesFolder();
  const QString file = paths::ResolveCaseInsensitive(folder, QStringLiteral("SysFaces.xml"));
  if (!QFileInfo(file).isFile()) return;
  TFaceList loaded;
  try {
    loaded.LoadFromXmlFile(file);
  } catch (const std::exception& e) {
    PalvoLog().Log(this, QStringLiteral("LoadSysFaces"), lmtError, QString::fromUtf8(e.what()));
  }
  // From here the loop owns the faces: one whose picture fails is destroyed with its unique_ptr,
  // the others move into this list.
  std::vector<TQuarvBase*>& items = loaded.SetOwnsObjects(false);
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    std::unique_ptr<TFace> face(static_cast<TFace*>(*it));
    if (!face->LoadPicture(folder)) continue;
    QString caption = QFileInfo(face->FileName()).completeBaseName();
    Translator().TranslateText(QStringLiteral("SysFace_") + face->FileName(), caption,
                               QStringLiteral("Common"));
    face->Caption = caption;
    face->SysFace = true;
    Add(std::move(face));
  }
  // The pointers left here belong elsewhere or are already deleted, so they must be gone before
  // loaded is destroyed.
  items.clear();
}

TFaceList& FaceList() {
  // Never deleted, so the reference stays valid until the process ends. LoadSysFaces must not call
  // FaceList(), as that would re-enter this initialisation.
  static TFaceList* const list = [] {
    auto* created = new TFaceList();
    created->LoadSysFaces();
    return created;
  }();
  return *list;
}

}  // namespace quarv
