/*
 * Holds plain data records for files, folders, documents, pages, videos and mail headers, along
 * with a typed list for most of them. The records have public fields with defaults and no reading
 * code of their own; the fields carry the attribute names of the XML, so renaming one changes what
 * is read. A list takes part in reading through CreateItem, which gets a child element's name and
 * returns a new item or null. Most lists pass that call to MakeItem in the shared template, and
 * GetItem then hands the items back under their own class.
 */
#pragma once

// Payloads of files, folders, documents, pages, recorded videos and e-mail
// headers, read from the modules' documents.
//
// GUI thread only.

#include "quarv/QuarvPersistent.h"

namespace quarv {

// A list whose items are of one class; nodeName empty: any child element.
template <class Item>
class TFadexListOf : public TQuarvObjectList {
 public:
  // The cast is unchecked, so a derived list must create and hold nothing but Item or its
  // subclasses.
  Item* GetItem(int index) const { return static_cast<Item*>(TQuarvObjectList::GetItem(index)); }

 protected:
  // A null accepted takes every element name; otherwise the match is exact and case-sensitive.
  // With "file", a child named "file" gives a new Item, while "File" or "folder" gives null.
  std::unique_ptr<TQuarvBase> MakeItem(const QString& nodeName, const char* accepted) const {
    if (accepted != nullptr && nodeName != QLatin1String(accepted)) return nullptr;
    return New<Item>();
  }
};

class TFadexFile : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  QString id;
  QString name;
  int encrypttype = 0;
  int64_t uploader = 0;
  int64_t time = 0;
  int64_t size = 0;
  QString url;
  QString GetXmlNodeName() const override { return QStringLiteral("file"); }
};

class TFadexFileList : public TFadexListOf<TFadexFile> {
  QUARV_RTTI_CLASS()

 public:
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override {
    return MakeItem(nodeName, "file");
  }
  QString GetXmlNodeName() const override { return QStringLiteral("filelist"); }
};

class TFadexCrowdFile : public TFadexFile {
  QUARV_RTTI_CLASS()
};

class TFadexCrowdFileList : public TFadexFileList {
  QUARV_RTTI_CLASS()

 public:
  // Unlike the base list, which takes "file" only, this one ignores the name and makes a crowd
  // file for any child.
  std::unique_ptr<TQuarvBase> CreateItem(const QString&) const override { return New<TFadexCrowdFile>(); }
  // Hides the base GetItem rather than overriding it: called through a TFadexFileList reference,
  // the same item comes back as TFadexFile.
  TFadexCrowdFile* GetItem(int index) const {
    return static_cast<TFadexCrowdFile*>(TQuarvObjectList::GetItem(index));
  }
};

class TFadexFolder : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  int64_t createtime = 0;
  int64_t creator = 0;
  int64_t id = 0;
  QString name;
};

class TFadexFolderList : public TFadexListOf<TFadexFolder> {
  QUARV_RTTI_CLASS()

 public:
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override {
    return MakeItem(nodeName, nullptr);
  }
};

class TFadexFileBox : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  int64_t id = 0;
  int64_t capacity = 0;
  int64_t usedspace = 0;
};

class TFadexDoc : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  QString id;
  QString name;
  int page = 0;
  int64_t size = 0;
  int64_t time = 0;
  QString url;
  // Shares the node name "file" with TFadexFile, so the name alone does not tell the two apart.
  QString GetXmlNodeName() const override { return QStringLiteral("file"); }
};

class TFadexDocList : public TFadexListOf<TFadexDoc> {
  QUARV_RTTI_CLASS()

 public:
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override {
    return MakeItem(nodeName, nullptr);
  }
};

class TFadexPage : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  int id = 0;
  QString GetXmlNodeName() const override { return QStringLiteral("page"); }
};

class TFadexPageList : public TFadexListOf<TFadexPage> {
  QUARV_RTTI_CLASS()

 public:
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override {
    return MakeItem(nodeName, nullptr);
  }
};

class TFadexVod : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  QString id;
  QString name;
  QString snapshoturl;
  // An int here, whereas the time of files and documents is 64-bit.
  int time = 0;
  QString url;
  int64_t userid = 0;
};

class TFadexVodList : public TFadexListOf<TFadexVod> {
  QUARV_RTTI_CLASS()

 public:
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override {
    return MakeItem(nodeName, nullptr);
  }
};

class TFadexEmail : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  QString subject;
  int64_t date = 0;
  QString fromemail;
  QString fromname;
};

class TFadexEmailList : public TFadexListOf<TFadexEmail> {
  QUARV_RTTI_CLASS()

 public:
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override {
    return MakeItem(nodeName, nullptr);
  }
};

}  // namespace quarv
