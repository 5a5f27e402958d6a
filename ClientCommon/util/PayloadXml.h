#pragma once

// Writers of the small XML documents in which modules describe users, groups,
// files and servers to the GUI, and the reader of the file document that the
// GUI sends back with a request.
//
// Each writer turns one protocol message into attributes of an element that
// the caller owns and has named ("user", "file", "crowd", ...); list
// documents are built by adding one child per entry and writing each. A
// writer sets an attribute only when its source field is present (except
// where noted), never removes one, and never fails. Values are copied as
// they are (texts are UTF-8) or written as decimal texts; enumerations and
// booleans as their number. Escaping happens when the document is written.
//
// No writer puts a password into a document: the user's sPassword and the
// SIP account's sPwd stay out, whatever the message holds.
//
// Any thread; no state.

#include <cstdint>
#include <string>

#include "def.pb.h"
#include "mediamessage.pb.h"
#include "xml/Element.h"

// Short user form: id, accounttype, uetype, nickname.
void UserBaseMessageToXml(const MUserBaseMessage& message, judo::Element& element);

// Full user form: the short form, then every listed user attribute; id is
// written always (0 when the message has none). nServerID is not written.
void UserBaseMessageToFullXml(const MUserBaseMessage& message, judo::Element& element);

// Sets id to the decimal text of the id.
void SetIdAttribute(judo::Element& element, int64_t id);

// File form: id, name, size, url, uploader, time, encrypttype, page.
void FileDescMessageToXml(const MFileDescMessage& message, judo::Element& element);

// "<file .../>" in the file form, and "<filelist>" with one "file" child per
// record in their order.
std::string FileXml(const MFileDescMessage& file);
std::string FileListXml(const google::protobuf::RepeatedPtrField<MFileDescMessage>& files);

// Group form: name, id, and the creator's id and nickname.
void GroupBaseMessageToXml(const MGroupBaseMessage& message, judo::Element& element);

// Crowd form: the group form of its base part, then authtype, size,
// announcement and summary.
void CrowdGroupMessageToXml(const MCrowdGroupMessage& message, judo::Element& element);

// Server form: id and name, both always (a missing name gives '').
void ServerMessageToXml(const MServerMessage& message, judo::Element& element);

// Reads a file document (any root name) into message. Sets only the fields
// whose attribute is present: sFileID (id), sFileName (name), nFileSize
// (size), sDownURL (url), nUpLoadUserID (uploader), nUpLoadTime (time); a
// number that cannot be read gives 0. eEncrypttype is always set: from
// encrypttype when that names a known type, else 1 (none). page is not read.
// False, with the message untouched and one error logged, when the text is
// not a complete XML document (a null text reads as empty).
bool XmlToFileDescMessage(const char* text, MFileDescMessage& message);
