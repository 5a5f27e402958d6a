#pragma once

// What the file cabinet's tests share: the service windows' fixture with
// helpers that write content-report payloads as the file-box module does
// and send the cabinet's reports on the GUI bus.
//
// GUI thread only.

#include <QTimer>
#include <functional>

#include "ServicesTest.h"
#include "quarv/AllDataList.h"
#include "quarv/FileBoxMsgs.h"
#include "quarv/FileCabFile.h"
#include "quarv/FileCabFolder.h"
#include "quarv/FileCabObject.h"
#include "quarv/PubGroup.h"
#include "quarv/WindowContext.h"

namespace quarv::filecabtest {

using servicestest::kMyId;
using servicestest::ServicesTest;

inline constexpr int64_t kBobId = 9102;
inline constexpr int64_t kCabID = 77;

struct FolderRow {
  int64_t id;
  QString name;
  int64_t creator = kMyId;
  int64_t createtime = 1700000000;
};

struct FileRow {
  QString id;
  QString name;
  int64_t size;
  int64_t uploader = kMyId;
  int64_t time = 1700000000;
  int encrypttype = 1;
};

inline QString Escaped(const QString& text) { return text.toHtmlEscaped(); }

inline QByteArray FoldersXml(const std::vector<FolderRow>& rows) {
  QString xml = QStringLiteral("<xml>");
  for (const FolderRow& r : rows)
    xml += QStringLiteral("<folder id=\"%1\" name=\"%2\" creator=\"%3\" createtime=\"%4\"/>")
               .arg(r.id)
               .arg(Escaped(r.name))
               .arg(r.creator)
               .arg(r.createtime);
  return (xml + QStringLiteral("</xml>")).toUtf8();
}

inline QByteArray FilesXml(const std::vector<FileRow>& rows) {
  QString xml = QStringLiteral("<xml>");
  for (const FileRow& r : rows)
    xml += QStringLiteral(
               "<file id=\"%1\" name=\"%2\" encrypttype=\"%3\" uploader=\"%4\" time=\"%5\" size=\"%6\" "
               "url=\"http://127.0.0.1/f/%1\"/>")
               .arg(Escaped(r.id), Escaped(r.name))
               .arg(r.encrypttype)
               .arg(r.uploader)
               .arg(r.time)
               .arg(r.size);
  return (xml + QStringLiteral("</xml>")).toUtf8();
}

inline void Load(TFileCabFolder& folder, const std::vector<FolderRow>& folders,
                 const std::vector<FileRow>& files) {
  const QByteArray a = FoldersXml(folders);
  const QByteArray b = FilesXml(files);
  ASSERT_TRUE(folder.LoadContent(a.constData(), a.size(), b.constData(), b.size()));
}

// A content report as the file-box binding posts it, sent at once.
inline void SendContent(int64_t cabId, int64_t folderId, const std::vector<FolderRow>& folders,
                        const std::vector<FileRow>& files) {
  TFileCabFolderContentReportMsg msg;
  msg.FileCabID = cabId;
  msg.FolderID = folderId;
  const QByteArray a = FoldersXml(folders);
  const QByteArray b = FilesXml(files);
  msg.SetFoldersXml(a.constData(), a.size());
  msg.SetFilesXml(b.constData(), b.size());
  WindowCtx().Bus().Send(msg);
}

// The names of a folder's entries in list order.
inline QStringList Names(const TFileCabFolder& folder) {
  QStringList names;
  for (int i = 0; i < folder.ChildList.GetCount(); ++i) names << folder.ChildList.GetItem(i)->Name;
  return names;
}

// Runs the step once the dialog of class T runs its modal loop.
template <class T>
void WhenOpen(std::function<void(T&)> step) {
  QTimer::singleShot(0, [step] {
    T* form = TQuarvVclfn::FindForm<T>();
    ASSERT_NE(form, nullptr);
    step(*form);
  });
}

class FileCabTest : public ServicesTest {
 protected:
  TUser* bob = nullptr;
  // My first top-level public group: the company.
  void JoinCompany(int64_t groupId) {
    auto group = std::make_unique<TPubGroup>();
    group->ID = groupId;
    group->Name = QStringLiteral("Kovela");
    std::unique_ptr<TQuarvBase> base = std::move(group);
    m_app->MyPubGroups().Add(m_app->AllPubGroups().GetItem(m_app->AllPubGroups().Insert(base)));
  }
  void SetUp() override {
    ServicesTest::SetUp();
    bob = appcoretest::NewRegisteredUser(*m_app, kBobId, QStringLiteral("Bob"));
  }
};

}  // namespace quarv::filecabtest
