/*
 * Declares static whiteboard calls: creating and destroying boards, listing and deleting server
 * documents, and working on a board's pages and data items. Boards are created for a group, given
 * by type and id, while page and data calls address a board by its string id. The creating calls
 * return nothing, so a new board's id is not available from the call itself.
 */
#pragma once

// The binding of the facade's whiteboard family (the frame is described in
// ImApi.h). Data blocks go to the facade and come back unchanged, by length;
// Booleans are logged as "True" or "False".

#include <QString>
#include <cstdint>

#include "quarv/UIType.h"

namespace quarv {

class TWBoardApi {
 public:
  // Prevents instances: the class only groups static functions and holds no state.
  TWBoardApi() = delete;

  // The result matters to the caller, because the requests below return void and so report no
  // status.
  static bool RegisterCallbacks();

  static void WBoardCreateBlank(TGroupType groupType, int64_t groupId, int wBoardIndex);
  static void WBoardCreateDocShare(TGroupType groupType, int64_t groupId, const QString& fileName,
                                   bool saveToServer);
  // fileSize is 64 bits wide, so a document larger than 2,147,483,647 bytes still fits.
  static void WBoardCreateFromServerDoc(TGroupType groupType, int64_t groupId, const QString& fileId,
                                        const QString& fileName, int64_t fileSize, int pageCount,
                                        const QString& url);
  static void WBoardDestroy(TGroupType groupType, int64_t groupId, const QString& wBoardId);
  static void WBoardEnumServerDocs();
  static void WBoardDeleteServerDoc(const QString& docId);
  static void WBoardActivePage(int64_t userId, const QString& wBoardId, int pageId, int subIndex,
                               bool notifyRemote);
  static void WBoardAddData(const QString& wBoardId, int pageId, const QString& dataId,
                            const char* dataXmlAddr, int dataLen, bool needReturn);
  static void WBoardAppendData(const QString& wBoardId, int pageId, const QString& dataId,
                               const char* dataXmlAddr, int dataLen, bool needReturn);
  static void WBoardChangeData(const QString& wBoardId, int pageId, const QString& dataId,
                               const char* dataXmlAddr, int dataLen, bool needReturn);
  static void WBoardDeleteData(const QString& wBoardId, int pageId, const QString& dataId);
  static void WBoardChangePlace(const QString& wBoardId, int pageId, const QString& placeXml);
  static void WBoardDownloadPageBackground(const QString& wBoardId, int pageId);
  static void WBoardCancelPrint(const QString& wBoardId);
};

}  // namespace quarv
