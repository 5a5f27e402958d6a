/*
 * Holds the field tables through which the shared persistence code reaches files, folders, file
 * boxes, documents, pages, recordings and mails. Three macros write a StaticClassInfo for each
 * class, and a list type gets an empty table that only links it to its parent. The crowd variants
 * add no fields: they take TFadexFile and TFadexFileList as parents.
 */
#include "quarv/FadexFile.h"

namespace quarv {

// Opens a function body and a builder expression that stay open until PALVO_FADEX_END; between the
// two only PALVO_FADEX_FIELD lines may stand. The table is built once, on the first call, and asks
// for the parent's table first.
#define PALVO_FADEX_INFO(Class, Parent)        \
  const TClassInfo& Class::StaticClassInfo() { \
    static const TClassInfo info =             \
        TClassInfoBuilder<Class>(QStringLiteral(#Class), &Parent::StaticClassInfo())
// The member name itself becomes the field's text name, so renaming a member also renames its
// stored field.
#define PALVO_FADEX_FIELD(Class, Name) .Field(QStringLiteral(#Name), &Class::Name)
#define PALVO_FADEX_END \
  .Build();             \
  return info;          \
  }

PALVO_FADEX_INFO(TFadexFile, TQuarvPersistent)
PALVO_FADEX_FIELD(TFadexFile, id)
PALVO_FADEX_FIELD(TFadexFile, name)
PALVO_FADEX_FIELD(TFadexFile, encrypttype)
PALVO_FADEX_FIELD(TFadexFile, uploader)
PALVO_FADEX_FIELD(TFadexFile, time)
PALVO_FADEX_FIELD(TFadexFile, size)
PALVO_FADEX_FIELD(TFadexFile, url)
PALVO_FADEX_END

PALVO_FADEX_INFO(TFadexFileList, TQuarvObjectList)
PALVO_FADEX_END
PALVO_FADEX_INFO(TFadexCrowdFile, TFadexFile)
PALVO_FADEX_END
PALVO_FADEX_INFO(TFadexCrowdFileList, TFadexFileList)
PALVO_FADEX_END

PALVO_FADEX_INFO(TFadexFolder, TQuarvPersistent)
PALVO_FADEX_FIELD(TFadexFolder, createtime)
PALVO_FADEX_FIELD(TFadexFolder, creator)
PALVO_FADEX_FIELD(TFadexFolder, id)
PALVO_FADEX_FIELD(TFadexFolder, name)
PALVO_FADEX_END
PALVO_FADEX_INFO(TFadexFolderList, TQuarvObjectList)
PALVO_FADEX_END

PALVO_FADEX_INFO(TFadexFileBox, TQuarvPersistent)
PALVO_FADEX_FIELD(TFadexFileBox, id)
PALVO_FADEX_FIELD(TFadexFileBox, capacity)
PALVO_FADEX_FIELD(TFadexFileBox, usedspace)
PALVO_FADEX_END

PALVO_FADEX_INFO(TFadexDoc, TQuarvPersistent)
PALVO_FADEX_FIELD(TFadexDoc, id)
PALVO_FADEX_FIELD(TFadexDoc, name)
PALVO_FADEX_FIELD(TFadexDoc, page)
PALVO_FADEX_FIELD(TFadexDoc, size)
PALVO_FADEX_FIELD(TFadexDoc, time)
PALVO_FADEX_FIELD(TFadexDoc, url)
PALVO_FADEX_END
PALVO_FADEX_INFO(TFadexDocList, TQuarvObjectList)
PALVO_FADEX_END

PALVO_FADEX_INFO(TFadexPage, TQuarvPersistent)
PALVO_FADEX_FIELD(TFadexPage, id)
PALVO_FADEX_END
PALVO_FADEX_INFO(TFadexPageList, TQuarvObjectList)
PALVO_FADEX_END

PALVO_FADEX_INFO(TFadexVod, TQuarvPersistent)
PALVO_FADEX_FIELD(TFadexVod, id)
PALVO_FADEX_FIELD(TFadexVod, name)
PALVO_FADEX_FIELD(TFadexVod, snapshoturl)
PALVO_FADEX_FIELD(TFadexVod, time)
PALVO_FADEX_FIELD(TFadexVod, url)
PALVO_FADEX_FIELD(TFadexVod, userid)
PALVO_FADEX_END
PALVO_FADEX_INFO(TFadexVodList, TQuarvObjectList)
PALVO_FADEX_END

PALVO_FADEX_INFO(TFadexEmail, TQuarvPersistent)
PALVO_FADEX_FIELD(TFadexEmail, subject)
PALVO_FADEX_FIELD(TFadexEmail, date)
PALVO_FADEX_FIELD(TFadexEmail, fromemail)
PALVO_FADEX_FIELD(TFadexEmail, fromname)
PALVO_FADEX_END
PALVO_FADEX_INFO(TFadexEmailList, TQuarvObjectList)
PALVO_FADEX_END

}  // namespace quarv
