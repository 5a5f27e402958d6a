#pragma once

// What the file-box module reads: the database service's file-box answers
// (MDBMediaMessage of type 18) and the records of a box channel
// (MFileBoxTransMessage), each turned into the GUI events it gives, and for
// an answer that reports a change done, the record to relay on the box's
// channel. No state; kept apart from CKistra so that the tests and the fuzz
// target reach it without channels.
//
// Texts for the GUI: "filebox" (id, capacity, usedspace), "folder" (id,
// name, creator, createtime), "file" (FileDescMessageToXml), and lists as
// an "xml" root with one child per entry. Results: 0 when the server's
// bResult is true, 1 otherwise. nUserID of an event is this user's id, also
// for a change another user made. Any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mediamessage.pb.h"

namespace kistra {

inline constexpr int kMediaType = 16;  // EMEDIATYPE_FILEBOX
inline constexpr char kHeartBeatKey[] = "EMEDIATYPE_FILEBOX";
inline constexpr int kHeartBeatPeriod = 10;
inline constexpr int kHeartBeatMisses = 5;
inline constexpr int kFileMediaType = 3;  // EMEDIATYPE_FILE: where uploads go
inline constexpr int kBoxFileType = 9;    // FILETYPE_BOX

// One GUI event: its id and its parameter list text.
struct Event {
  int msgId = 0;
  std::string params;
};

struct AnswerEvents {
  std::vector<Event> events;
  // A change the server reports done, to pass on to the box's other
  // watchers: the box and the channel record.
  std::optional<std::int64_t> relayBox;
  MFileBoxTransMessage relay;
};

// A DB answer; nothing for another type than 18.
AnswerEvents EventsOfAnswer(const MDBMediaMessage& answer, std::int64_t ownId);
// A box channel record; nothing for a heartbeat or a box or list record.
std::vector<Event> EventsOfChannelRecord(const MFileBoxTransMessage& record, std::int64_t ownId);

}  // namespace kistra
