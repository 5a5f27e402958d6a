#pragma once

// What the stand-in saw of the conference module, in short words a test
// compares: the frames of a conference-status connection ("apply 800",
// "release 800", "beat", "enter <user>", "exit <user>", "leave <user>",
// "layout <n>", "voice <0|1>", "video", "setting", "all"), the user's
// connection that applied a conference, and the conference operations of
// the user's signalling envelopes ("ECONFOPERTYPE_ENTER 800").

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "ProtoUtil.h"
#include "StandinClient.h"
#include "mediamessage.pb.h"
#include "message.pb.h"

namespace e2e::conf {

inline std::string Word(const MConfTransMessage& m) {
  const std::string user = std::to_string(m.mconfmembermsg().msrcmeetusermsg().muserbasemsg().nuserid());
  switch (m.econftype()) {
    case CONFMSGTYPE_HEARTBEAT:
      return "beat";
    case CONFMSGTYPE_MEMBER:
      switch (m.mconfmembermsg().econfopertype()) {
        case ECONFOPERTYPE_ENTER:
          return "enter " + user;
        case ECONFOPERTYPE_EXIT:
          return "exit " + user;
        case ECONFOPERTYPE_LEAVE:
          return "leave " + user;
        default:
          return "member " + std::to_string(m.mconfmembermsg().econfopertype());
      }
    case CONFMSGTYPE_DESC:
      if (m.mconfdescmsg().has_nlayout()) return "layout " + std::to_string(m.mconfdescmsg().nlayout());
      return std::string("voice ") + (m.mconfdescmsg().bvoiceactivation() ? "1" : "0");
    case CONFMSGTYPE_USERVIDEO:
      return "video";
    case CONFMSGTYPE_VIDEOSETTING:
      return "setting";
    case CONFMSGTYPE_NOTIFYALLMESSAGE:
      return "all";
    default:
      return "type " + std::to_string(m.econftype());
  }
}

// Words listed in skip are left out (what a timer or another module sends
// at its own pace).
inline std::vector<std::string> Words(standin::StandinProcess& server, int connection,
                                      const std::vector<std::string>& skip = {}) {
  std::vector<std::string> words;
  for (const standin::ReceivedFrame& frame : server.Received(connection)) {
    MConfTransMessage m;
    if (!palvo::proto::Parse(frame.data, m)) {
      words.push_back("?");
    } else if (m.has_mroutertablemsg()) {
      const bool apply = m.mroutertablemsg().eroutertype() == EROUTERTYPE_APPLY;
      for (const std::string& id : m.mroutertablemsg().smediaidlist())
        words.push_back((apply ? "apply " : "release ") + id);
    } else {
      words.push_back(Word(m));
    }
  }
  words.erase(std::remove_if(words.begin(), words.end(),
                             [&](const std::string& word) {
                               return std::find(skip.begin(), skip.end(), word) != skip.end();
                             }),
              words.end());
  return words;
}

// The user's open conference-status connection that applied the conference
// (other than `other`); -1 when there is none.
inline int ChannelOf(standin::StandinProcess& server, std::int64_t user, std::int64_t conference,
                     int other = -1) {
  for (const auto& c : server.Connections("confstatus"))
    if (c.open && c.userId == user && c.id != other)
      for (const std::string& id : server.MediaIds(c.id))
        if (id == std::to_string(conference)) return c.id;
  return -1;
}

// Polls until the connection's words (those not in skip) end with tail.
inline bool WaitWords(standin::StandinProcess& server, int connection, const std::vector<std::string>& tail,
                      const std::vector<std::string>& skip = {}) {
  return server.WaitConnections("confstatus", [&](const auto&) {
    const std::vector<std::string> words = Words(server, connection, skip);
    return words.size() >= tail.size() && std::equal(tail.rbegin(), tail.rend(), words.rbegin());
  });
}

inline std::vector<std::string> ConfEnvelopes(standin::StandinProcess& server, std::int64_t user) {
  std::vector<std::string> out;
  for (const auto& c : server.Connections("signalling")) {
    if (c.userId != user) continue;
    for (const standin::ReceivedFrame& frame : server.Received(c.id)) {
      QuarvMessage envelope;
      if (!envelope.ParsePartialFromString(frame.data) || envelope.etype() != EMESSAGETYPE_CONF) continue;
      const MConferenceMessage& conference = envelope.mconferencemsg();
      if (conference.econftype() == CONFMSGTYPE_DESC) {
        out.push_back("subject " + std::to_string(conference.mconfdescmsg().ngroupid()) + " " +
                      conference.mconfdescmsg().ssubject());
        continue;
      }
      const MConfMemberMessage& member = conference.mconfmembermsg();
      out.push_back(ECONFOPERTYPE_Name(member.econfopertype()) + " " +
                    std::to_string(member.mconfdescmsg().ngroupid()));
    }
  }
  return out;
}

}  // namespace e2e::conf
