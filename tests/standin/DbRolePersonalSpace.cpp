// The database's personal space: the documents each user kept there after
// sharing them (DbRole.h says what each request does).

#include <algorithm>
#include <ctime>

#include "DbRole.h"

namespace standin {

using dbrole::Send;

// Only a get request is answered. Adding and deleting change the list silently, so a client sees
// the effect with its next get.
void DbRole::AnswerPersonalSpace(Server& server, Connection& c, const MPersonalSpaceDocMessage& request) {
  // One user's space is never read or changed by another.
  if (request.nuserid() != c.userId) return;
  // The first request of a user creates an empty list, so a get then answers with no documents.
  std::vector<MFileDescMessage>& docs = m_personalSpace[c.userId];
  // Each document is looked up afresh, because adding or erasing can invalidate earlier iterators.
  auto byId = [&docs](const std::string& id) {
    return std::find_if(docs.begin(), docs.end(),
                        [&id](const MFileDescMessage& d) { return d.sfileid() == id; });
  };
  switch (request.emgropertype()) {
    case EMGROPERTYPE_GET: {
      MDBMediaMessage answer;
      answer.set_edbmessagetype(EDBMSGTYPE_PERSONALSPACEDOC);
      MPersonalSpaceDocMessage& out = *answer.mutable_mpersonalspacedocmsg();
      out.set_emgropertype(EMGROPERTYPE_GET);
      out.set_nuserid(c.userId);
      for (const MFileDescMessage& doc : docs) *out.add_mfiledescmsglist() = doc;
      Send(server, c, answer);
      return;
    }
    case EMGROPERTYPE_ADD:
      // Works on a copy, since the uploader and perhaps the time are filled in.
      for (MFileDescMessage doc : request.mfiledescmsglist()) {
        if (doc.sfileid().empty()) continue;
        doc.set_nuploaduserid(c.userId);
        if (!doc.has_nuploadtime()) doc.set_nuploadtime(static_cast<std::int64_t>(std::time(nullptr)));
        // A known id is replaced in place and keeps its position, unlike in the crowd files.
        const auto kept = byId(doc.sfileid());
        if (kept != docs.end())
          *kept = doc;
        else
          docs.push_back(doc);
      }
      return;
    case EMGROPERTYPE_DEL:
      for (const MFileDescMessage& doc : request.mfiledescmsglist()) {
        const auto kept = byId(doc.sfileid());
        // Ids that are not kept are passed over.
        if (kept != docs.end()) docs.erase(kept);
      }
      return;
    default:
      return;
  }
}

}  // namespace standin
