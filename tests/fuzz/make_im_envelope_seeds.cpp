// Writes the seed corpus of fuzz_im_envelopes: the envelopes of whole
// sessions of a logged-in client with the peer kPeers[0], each medium with
// the GUI accepting and refusing, and all of them in one input.
//
//   make_im_envelope_seeds tests/fuzz/corpus/im_envelopes

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "AppShareIMStrategy.h"
#include "ImEnvelopeSeeds.h"
#include "MediaEnvelopes.h"
#include "UserCmdSerializer.h"

namespace {

using mediatest::DataOper;
using mediatest::FileOper;
using namespace imseeds;

constexpr std::int64_t kPeer = kPeers[0];

// Invitation, open and close of one medium, as the server sends them.
std::vector<QuarvMessage> Session(EMEDIATYPE type, const std::vector<std::string>& mediaIds) {
  std::vector<QuarvMessage> envelopes;
  // The three envelopes share the same media ids, so the open and the close refer to what the
  // invitation named.
  for (EMEDIAOPERTYPE operation : {EMEDIAOPER_INVITE, EMEDIAOPER_OPEN, EMEDIAOPER_CLOSE})
    envelopes.push_back(DataOper(operation, type, kPeer, kOwn, mediaIds));
  return envelopes;
}

std::vector<QuarvMessage> FileSession() {
  // The offered name holds a path step rather than a bare file name. The open and the cancel start
  // as copies of this envelope and so begin with the same fields.
  QuarvMessage offer = FileOper(EMEDIAOPER_INVITE, kPeer, kOwn, "f1", "f1", "../notes.txt", FILETYPE_ONLINE);
  QuarvMessage open = offer;
  open.mutable_mdataopermsg()->set_emediaopertype(EMEDIAOPER_OPEN);
  // The indexed setter replaces an existing entry and does not append, so it relies on FileOper
  // having put at least one id in the list. The cancel is copied from the offer and keeps the
  // offer's id.
  open.mutable_mdataopermsg()->set_smediaidlist(0, "m-f1");
  QuarvMessage cancel = offer;
  cancel.mutable_mdataopermsg()->set_emediaopertype(EMEDIAOPER_CANCEL);
  return {offer, open, cancel};
}

// The peer shares its screen (host kPeer) or asks to see this client's (host kOwn).
std::vector<QuarvMessage> AppShareSession(std::int64_t host) {
  QuarvMessage invite;
  CUserCmdSerializer::BuildInviteDataOper("share1", invite, EMEDIATYPE_APPSHARE, kPeer, kServer, kOwn,
                                          kServer, 0, BT_IM);
  // The sender is kPeer in both kinds of session; this entry, the host id as decimal text, is what
  // tells them apart.
  CUserCmdSerializer::SetExtend(*invite.mutable_mdataopermsg()->add_mextendlist(), parlix::appshare::kHostKey,
                                std::to_string(host));
  // Copied only after the host entry is added, so the close starts out with that entry too.
  QuarvMessage close = invite;
  CUserCmdSerializer::SetCloseOper(close);
  return {invite, close};
}

// The peer asks to watch this client's screen inside a share, without the GUI.
std::vector<QuarvMessage> ScreenWatch() {
  std::vector<QuarvMessage> envelopes = AppShareSession(kOwn);
  // Drops the close, so that the share has not been ended when the watch request arrives.
  envelopes.pop_back();
  QuarvMessage watch =
      DataOper(EMEDIAOPER_INVITE, EMEDIATYPE_VIDEO, kPeer, kOwn, {"9:screen-9#12"}, "AppShare", "1");
  envelopes.push_back(watch);
  envelopes.push_back(
      DataOper(EMEDIAOPER_OPEN, EMEDIATYPE_VIDEO, kPeer, kOwn, {"9:screen-9#12"}, "AppShare", "1"));
  return envelopes;
}

std::vector<QuarvMessage> Others() {
  QuarvMessage status = DataOper(EMEDIAOPER_OPEN, EMEDIATYPE_IMSTATUS, kPeer, kOwn, {"12", "13"});
  status.set_eresult(QUARV_SUCCESS);
  MIpAddrMessage* address = status.mutable_mdataopermsg()->add_mipaddrmsglist();
  address->set_sip("127.0.0.1");
  address->set_nport(9108);
  QuarvMessage logout = palvo::proto::MakeEnvelope(EMESSAGETYPE_LOGIN, BT_IM);
  logout.mutable_mloginmsg()->set_eloginopertype(ELOGINOPERTYPE_LOGOUT);
  QuarvMessage friends = palvo::proto::MakeEnvelope(EMESSAGETYPE_MANAGERFRIENDS, BT_IM);
  // The logout stays last, so the other envelopes are read before it.
  return {DataOper(EMEDIAOPER_INVITE, EMEDIATYPE_CHAT, kPeer, kOwn, {"12_9"}), status, friends, logout};
}

// The two vectors must be different ones: growing the target could invalidate the iterators into
// the source.
void Append(std::vector<QuarvMessage>& to, const std::vector<QuarvMessage>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  // "others" comes last because it ends with the logout; in the combined input no session then
  // follows a logout.
  const std::vector<std::pair<std::string, std::vector<QuarvMessage>>> sessions = {
      {"audio", Session(EMEDIATYPE_AUDIO, {"12_9"})},
      {"video", Session(EMEDIATYPE_VIDEO, {"12:camA#9", "9:cam0#12"})},
      {"file", FileSession()},
      {"appshare_peer_hosts", AppShareSession(kPeer)},
      {"appshare_own_screen", AppShareSession(kOwn)},
      {"screen_watch", ScreenWatch()},
      {"others", Others()},
  };
  std::vector<QuarvMessage> all;
  for (const auto& [name, envelopes] : sessions) {
    // Done once per session, outside the loop over the answers, so the combined input holds each
    // session once.
    Append(all, envelopes);
    // The same envelopes are written twice and only the answers byte differs: 0x0f has its low
    // four bits set, 0 has none. The first pair spells out its type so that the second can be
    // given in plain braces.
    for (const auto& [suffix, answers] :
         {std::pair<const char*, std::uint8_t>{"accepted", 0x0f}, {"refused", 0}}) {
      // The corpus folder must exist already, as ofstream creates files but no folders. Seven
      // sessions give fourteen files here, such as audio_accepted and audio_refused.
      std::ofstream(std::string(argv[1]) + "/" + name + "_" + suffix, std::ios::binary)
          << JoinEnvelopes(answers, envelopes);
    }
  }
  std::ofstream(std::string(argv[1]) + "/all_accepted", std::ios::binary) << JoinEnvelopes(0x0f, all);
  return 0;
}
