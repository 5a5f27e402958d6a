#pragma once

// CWBoardConfStrategy: a conference's shared boards — blank whiteboards,
// documents shared from a local file and documents from the user's space on
// the server. Each board gets a new media id (a UUID); the strategy tells
// the GUI (21022, 21024, 21023), asks the whiteboard module to open or close
// the board (154, 155, 156) and announces creation and destruction on the
// conference channel (118); boards announced by other members are opened
// the same way. Requests of other group types than 4 are not its own.
//
// Board folders: <work dir>/Users/<own id>/<conference id>/DocShare/<media
// id>/. Media ids of other members' boards come from the channel, so a
// media id that is not a plain file name (empty, ".", "..", holding "/",
// "\" or a control character, a leading ".") gets no folder and no board,
// and a folder is deleted only when its canonical path lies inside its
// conference's DocShare folder.
//
// Threads: the handlers and the strategy operations run on core pool 0;
// everything it sends is posted.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "GlobalController.h"
#include "HandlerTable.h"
#include "IConfStrategy.h"

namespace moterra {

// The board folder of mediaId in conference confId under workDir; nothing
// when mediaId is not a plain file name.
std::optional<std::filesystem::path> BoardFolder(const std::string& workDir, std::int64_t ownId,
                                                 std::int64_t confId, const std::string& mediaId);
// Deletes folder with its contents when its canonical path lies strictly
// inside the DocShare folder that is its parent; true when it did.
bool DeleteBoardFolder(const std::filesystem::path& folder);

}  // namespace moterra

class CWBoardConfStrategy : public CGlobalController, public IConfStrategy {
 public:
  CWBoardConfStrategy();
  ~CWBoardConfStrategy() override;

  void Initialize(CoreInterface* core) override;
  void Uninitialize() override;

  void OnRecvConfMediaMsg(const MConfTransMessage& message) override;
  void onEnterConf() override;
  void onExitConf(std::int64_t nConfGroupID) override;

  // Bus handlers, pool 0.
  int GroupCreateWBoard(std::int32_t nGroupType, std::int64_t nGroupID, std::int32_t nWBoardIndex);
  int GroupCreateDocShare(std::int32_t nGroupType, std::int64_t nGroupID, const char* szFileName,
                          bool bSaveToServer);
  int GroupCreatePersonalSpaceDoc(std::int32_t nGroupType, std::int64_t nGroupID, const char* szFileID,
                                  const char* szFileName, std::int64_t nFileSize, std::int32_t nPageCount,
                                  const char* szURL);
  int GroupDestroyWBoard(std::int32_t nGroupType, std::int64_t nGroupID, const char* szWBoardID);
  int CancelPrint(const char* szWBoardID);

  // The boards open in this client, in the order they were added.
  const std::vector<std::string>& WBMediaIDs() const { return m_WBMediaIDVec; }

 private:
  struct ShareDoc {
    std::string fileServerIP;
    int fileServerPort = 0;
    std::string fileName;
    std::string fileId;
    std::int32_t pageCount = 0;
    std::int64_t fileSize = 0;
    bool saveToServer = false;
    std::string url;
  };
  bool addWBMediaIDVec(const std::string& sMediaID);
  void delWBMediaIDVec(const std::string& sMediaID);
  // The board's folder, made; nothing for a media id that is no plain name.
  std::optional<std::string> MakeBoardFolder(std::int64_t nGroupID, const std::string& sMediaID);
  void OpenBoard(int kind, const std::string& folder, const std::string& sMediaID, bool bCreator);
  void OpenSharedDoc(std::int64_t nGroupID, const std::string& sMediaID, const ShareDoc& doc);
  void DestroyBoard(std::int64_t nGroupID, const std::string& sMediaID);
  void Announce(std::int64_t nGroupID, const std::string& bytes);
  void Post(int msgId, const std::string& params);

  CoreInterface* m_core = nullptr;
  std::vector<std::string> m_WBMediaIDVec;
  std::string m_sFileServerIP;
  int m_nFileServerPort = 0;
  Fundara::HandlerTable m_handlers;
};
