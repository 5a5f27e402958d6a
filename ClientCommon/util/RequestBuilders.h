#pragma once

// Shared builders of three recurring requests, so that every module fills
// them the same way:
//   - group-file requests to the database service (sent as bus message 189);
//   - the group-channel notice of a file change;
//   - the data-operation envelopes that open and close a conference video
//     stream (sent as bus message 101).
// The builders only compose; they send nothing. A serialising builder
// replaces out with the wire bytes, or leaves it untouched when it fails.
//
// Any thread; no state.

#include <cstdint>
#include <string>

#include "mediamessage.pb.h"
#include "message.pb.h"

// Replaces out only with the bytes of a complete message; otherwise logs
// what the message lacks, leaves out untouched and returns false.
bool SerializeComplete(const google::protobuf::Message& message, std::string& out);

// MDBMediaMessage {eDBMessageType 4, MGroupOperMessage {eGroupOperType 3,
// groupType, MGroupFileMessage {eMgrOperType, groupId, part}}}.

// Add (3): the file record gets sFileID, sFileName, nFileSize, sDownURL,
// nUpLoadUserID and eEncrypttype from the arguments.
void BuildAddGroupFileRequest(EGROUPTYPE groupType, int64_t groupId, int64_t uploaderId,
                              const std::string& fileId, const std::string& fileName, int64_t fileSize,
                              const std::string& downUrl, EENCRYPTTYPE encryptType, std::string& out);

// Add (3) of a file that the GUI describes with a file document
// (XmlToFileDescMessage); uploaderId and fileId replace the document's.
// False, out untouched, when the document does not parse.
bool BuildAddGroupFileFromXmlRequest(EGROUPTYPE groupType, int64_t groupId, int64_t uploaderId,
                                     const std::string& fileId, const char* fileXml, std::string& out);

// Delete (4) {sFileID}.
void BuildDeleteGroupFileRequest(const std::string& fileId, EGROUPTYPE groupType, int64_t groupId,
                                 std::string& out);

// Rename (5) {sFileID, sFileName = newName}.
void BuildRenameGroupFileRequest(const std::string& fileId, EGROUPTYPE groupType, int64_t groupId,
                                 const std::string& newName, std::string& out);

// List (10) with an empty, present list part.
void BuildGetGroupFilesRequest(EGROUPTYPE groupType, int64_t groupId, std::string& out);

// MGroupTransMessage {sMediaID = decimal groupId, eGroupTransType 3,
// mGroupFileMsg = file}. False, out untouched, when file lacks a required
// field.
bool BuildGroupFileNotice(int64_t groupId, const MGroupFileMessage& file, std::string& out);

// The same notice for the file part of a request built above. False, out
// untouched, when the bytes are not a complete database request holding a
// group-file part.
bool BuildGroupFileNoticeFromRequest(const std::string& request, int64_t groupId, std::string& out);

// Fills envelope: eType 5, eBusinessType 1, MDataOperMessage {eMediaOperType
// 3, eMediaType 1, nGroupID, mediaId appended to sMediaIDList}; the source
// record only when srcUserId is not 0, one destination record appended only
// when dstUserId is not 0.
void BuildOpenVideoEnvelope(const std::string& mediaId, int64_t srcUserId, int32_t srcServerId,
                            int64_t dstUserId, int32_t dstServerId, int64_t groupId, QuarvMessage& envelope);

// As above with eMediaOperType 2, and the source record and one destination
// record always, whatever the ids.
void BuildCloseVideoEnvelope(const std::string& mediaId, int64_t srcUserId, int32_t srcServerId,
                             int64_t dstUserId, int32_t dstServerId, int64_t groupId, QuarvMessage& envelope);

// One key-value pair of a data operation's mExtendList.
void SetExtendPair(MExtendMessage& extend, const std::string& key, const std::string& value);
