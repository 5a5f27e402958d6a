#pragma once

// Whiteboards and document shares (see BaseCoreCmdSender.h). A document
// shared locally (document-share type 2) has a whiteboard of its own that
// the server never sees: operations on it post the events the facade would
// have raised instead of calling it, so the views treat it like any other.
//
// SendData and DeleteData take calls from any thread (a canvas's stroke
// worker calls them directly); the rest is GUI thread only.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "quarv/BaseCoreCmdSender.h"

namespace quarv {

class TWBoardCmdSender : public TBaseCoreCmdSender {
 public:
  using TBaseCoreCmdSender::TBaseCoreCmdSender;

  // Data operations of SendData.
  static constexpr int kAddData = 0;
  static constexpr int kAppendData = 1;
  static constexpr int kChangeData = 2;

  // Nothing for an empty whiteboard id or page 0.
  void ActivePage(const QString& wBoardId, int pageId, int subIndex, int64_t userId, bool notifyRemote);
  void ChangePlace(const QString& wBoardId, int pageId, const QString& placeXml);
  void DestroyWBoard(TGroupType groupType, const QString& wBoardId, int64_t groupId);
  // Any thread.
  void DeleteData(const QString& wBoardId, int pageId, const QStringList& dataIds);
  // Any thread.
  void SendData(const QString& wBoardId, int pageId, bool needReturn, int operation, const QByteArray& data,
                const QString& dataId);
  // Remembers the id among the canceled prints first.
  void CancelPrint(const QString& wBoardId);
  // Type 1 asks the server; type 2 makes the local share; others nothing.
  void CreateDocShare(TGroupType groupType, const QString& fileName, bool saveToServer, int docShareType,
                      int64_t groupId);

  void CreateBlank(TGroupType groupType, int64_t groupId, int wBoardIndex);
  void CreateFromServerDoc(TGroupType groupType, int64_t groupId, const QString& fileId,
                           const QString& fileName, int64_t fileSize, int pageCount, const QString& url);
  void DeleteServerDoc(const QString& docId);
  void DownloadPageBackground(const QString& wBoardId, int pageId);
  void EnumServerDocs();

 private:
  bool IsLocal(const QString& wBoardId) const;
};

}  // namespace quarv
