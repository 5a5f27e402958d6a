/*
 * Turns file box messages into client events, each a message id paired with a parameter string
 * built by ParamXml. EventsOfAnswer handles database answers and EventsOfChannelRecord handles
 * records from a channel. Both hand file and folder changes to FileEvents and FolderEvents, so the
 * same change gives the same kind of events by either route. For a change that succeeded,
 * EventsOfAnswer also fills a relay record and the id of the box it belongs to. No state is kept
 * between calls.
 */
#include "FileBoxEvents.h"

#include "hubrix/MessageIds.h"
#include "util/ParamXml.h"
#include "util/PayloadXml.h"
#include "xml/Element.h"

namespace kistra {

namespace {

namespace msg = hubrix::msg;

// Maps success to 0 and failure to 1, the reverse of the usual bool conversion. The file and
// folder result events carry this code as their last parameter.
int Result(bool ok) { return ok ? 0 : 1; }

std::string BoxElement(const MBoxMessage& box) {
  judo::Element element("filebox");
  element.PutAttrib("id", std::to_string(box.nboxid()));
  element.PutAttrib("capacity", std::to_string(box.ncapacity()));
  element.PutAttrib("usedspace", std::to_string(box.nusecapacity()));
  return element.ToString();
}

// Fills an element owned by the caller, so a single folder and a folder in a listing get the same
// attributes. The parent folder id is not among them, so a caller that needs it must pass it
// separately.
void FolderToXml(const MFolderDescMessage& folder, judo::Element& element) {
  element.PutAttrib("id", std::to_string(folder.nfolderid()));
  element.PutAttrib("name", folder.sfoldername());
  element.PutAttrib("creator", std::to_string(folder.ncreateuserid()));
  element.PutAttrib("createtime", std::to_string(folder.ncreatetime()));
}

std::string FolderElement(const MFolderDescMessage& folder) {
  judo::Element element("folder");
  FolderToXml(folder, element);
  return element.ToString();
}

std::string FileElement(const MFileDescMessage& file) {
  judo::Element element("file");
  FileDescMessageToXml(file, element);
  return element.ToString();
}

// The box id is sent twice, as a parameter of its own and as an attribute inside the element.
// Neither the caller's own id nor a result code is included.
Event BoxModified(const MBoxMessage& box) {
  return {msg::kOnFileBoxModify, ParamXml().AddLongLong(box.nboxid()).AddString(BoxElement(box)).ToString()};
}

// The events of a file operation; box receives the box it changed.
std::vector<Event> FileEvents(const MBoxFileMessage& m, std::int64_t ownId, std::int64_t& box) {
  // A failed operation still produces its events. Only the code changes, and callers must look at
  // bresult themselves if they treat failure differently.
  const int result = Result(m.bresult());
  std::vector<Event> out;
  // The operation type decides which submessage is read. Parameters are added without names, so
  // the order of the Add calls is what tells the values apart and must stay fixed for each message
  // id.
  switch (m.emgropertype()) {
    case EMGROPERTYPE_ADD: {
      const MAddBoxFileMessage& add = m.maddboxfilemsg();
      box = add.mboxmsg().nboxid();
      out.push_back({msg::kOnFileBoxUploadFileResult, ParamXml()
                                                          .AddLongLong(ownId)
                                                          .AddLongLong(box)
                                                          .AddLongLong(add.nfolderid())
                                                          .AddString(FileElement(add.mfiledescmsg()))
                                                          .AddInt(result)
                                                          .ToString()});
      out.push_back(BoxModified(add.mboxmsg()));
      break;
    }
    case EMGROPERTYPE_DEL: {
      const MDelBoxFileMessage& del = m.mdelboxfilemsg();
      box = del.mboxmsg().nboxid();
      // The file is named by its id alone here, while the add event carries a full file element.
      out.push_back({msg::kOnFileBoxDeleteFileResult, ParamXml()
                                                          .AddLongLong(ownId)
                                                          .AddLongLong(box)
                                                          .AddLongLong(del.nfolderid())
                                                          .AddString(del.mfiledescmsg().sfileid())
                                                          .AddInt(result)
                                                          .ToString()});
      out.push_back(BoxModified(del.mboxmsg()));
      break;
    }
    case EMGROPERTYPE_RENAME: {
      const MRenameBoxFileMessage& rename = m.mrenameboxfilemsg();
      box = rename.nboxid();
      out.push_back({msg::kOnFileBoxRenameFileResult, ParamXml()
                                                          .AddLongLong(ownId)
                                                          .AddLongLong(box)
                                                          .AddLongLong(rename.nfolderid())
                                                          .AddString(rename.sfileid())
                                                          .AddString(rename.snewname())
                                                          .AddInt(result)
                                                          .ToString()});
      break;
    }
    case EMGROPERTYPE_MOVE: {
      const MMoveBoxFileMessage& move = m.mmoveboxfilemsg();
      box = move.nboxid();
      // The source folder comes before the target folder, and one box id covers both.
      out.push_back({msg::kOnFileBoxMoveFileResult, ParamXml()
                                                        .AddLongLong(ownId)
                                                        .AddLongLong(box)
                                                        .AddLongLong(move.nfromfolderid())
                                                        .AddLongLong(move.ntofolderid())
                                                        .AddString(move.sfileid())
                                                        .AddInt(result)
                                                        .ToString()});
      break;
    }
    case EMGROPERTYPE_COPY: {
      const MShareBoxFileMessage& copy = m.mshareboxfilemsg();
      // The copied file appears in the destination box.
      box = copy.stoboxmsg().nboxid();
      // Unlike the other file events, this one does not start with ownId. The source triple comes
      // first, then the destination triple. Copying file a from box 1, folder 2 to box 5, folder 6
      // as file b gives 1, 2, a, 5, 6, b, 0 on success, and box is set to 5.
      out.push_back({msg::kOnFileBoxCopyFileResult, ParamXml()
                                                        .AddLongLong(copy.nfromboxid())
                                                        .AddLongLong(copy.nfromfolderid())
                                                        .AddString(copy.sfromfileid())
                                                        .AddLongLong(box)
                                                        .AddLongLong(copy.ntofolderid())
                                                        .AddString(copy.mtofiledescmsg().sfileid())
                                                        .AddInt(result)
                                                        .ToString()});
      break;
    }
    // An unhandled operation gives an empty list and leaves box unwritten, so callers initialise
    // it and test for emptiness before using it.
    default:
      break;
  }
  return out;
}

// The events of a folder operation; box receives the box it changed.
std::vector<Event> FolderEvents(const MFolderMessage& m, std::int64_t ownId, std::int64_t& box) {
  const int result = Result(m.bresult());
  std::vector<Event> out;
  switch (m.emgropertype()) {
    case EMGROPERTYPE_CREATE: {
      const MCreateFolderMessage& create = m.mcreatefoldermsg();
      box = create.nboxid();
      // The parent folder id goes in as its own parameter because FolderElement leaves it out.
      out.push_back({msg::kOnFileBoxCreateFolderResult, ParamXml()
                                                            .AddLongLong(ownId)
                                                            .AddLongLong(box)
                                                            .AddLongLong(create.mfolderdescmsg().nfolderpid())
                                                            .AddString(FolderElement(create.mfolderdescmsg()))
                                                            .AddInt(result)
                                                            .ToString()});
      break;
    }
    case EMGROPERTYPE_DESTROY: {
      const MDestroyFolderMessage& destroy = m.mdestroyfoldermsg();
      box = destroy.mboxmsg().nboxid();
      out.push_back({msg::kOnFileBoxDeleteFolderResult, ParamXml()
                                                            .AddLongLong(ownId)
                                                            .AddLongLong(box)
                                                            .AddLongLong(destroy.nfolderid())
                                                            .AddInt(result)
                                                            .ToString()});
      out.push_back(BoxModified(destroy.mboxmsg()));
      break;
    }
    case EMGROPERTYPE_RENAME: {
      const MRenameFolderMessage& rename = m.mrenamefoldermsg();
      box = rename.nboxid();
      out.push_back({msg::kOnFileBoxRenameFolderResult, ParamXml()
                                                            .AddLongLong(ownId)
                                                            .AddLongLong(box)
                                                            .AddLongLong(rename.nfolderid())
                                                            .AddString(rename.snewname())
                                                            .AddInt(result)
                                                            .ToString()});
      break;
    }
    case EMGROPERTYPE_MOVE: {
      const MMoveFolderMessage& move = m.mmovefoldermsg();
      box = move.nboxid();
      // Both parent folders come before the moved folder itself. Moving folder 9 from folder 3 to
      // folder 4 adds 3, 4, 9 after the box id.
      out.push_back({msg::kOnFileBoxMoveFolderResult, ParamXml()
                                                          .AddLongLong(ownId)
                                                          .AddLongLong(box)
                                                          .AddLongLong(move.nfromfolderid())
                                                          .AddLongLong(move.ntofolderid())
                                                          .AddLongLong(move.nfolderid())
                                                          .AddInt(result)
                                                          .ToString()});
      break;
    }
    default:
      break;
  }
  return out;
}

}  // namespace

// Queries about a box or its contents yield one event and no relay. File and folder changes yield
// their events and, on success, the relay data too.
AnswerEvents EventsOfAnswer(const MDBMediaMessage& answer, std::int64_t ownId) {
  AnswerEvents out;
  // Both the type and the presence of the payload are checked, because a protobuf getter on an
  // absent submessage returns a default message instead of failing.
  if (answer.edbmessagetype() != EDBMSGTYPE_FILEBOX || !answer.has_mfileboxmsg()) return out;
  const MFileBoxMessage& box = answer.mfileboxmsg();
  switch (box.efileboxoper()) {
    case EFILEBOXOPER_BOXMESSAGE: {
      const MGetBoxMessage& get = box.mgetboxmsg();
      std::int64_t owner = 0;
      // Points into answer, so nothing is copied or owned. Each case that reaches the event below
      // sets it, and the default case returns first, so it is not null when dereferenced.
      const MBoxMessage* found = nullptr;
      switch (get.egetboxoper()) {
        case EGETBOXOPER_USER:
          owner = get.muserboxmsg().nuserid();
          found = &get.muserboxmsg().mboxmsg();
          break;
        case EGETBOXOPER_GROUP:
          owner = get.mgroupboxmsg().ngroupid();
          found = &get.mgroupboxmsg().mboxmsg();
          break;
        case EGETBOXOPER_ORG:
          owner = get.morgboxmsg().norgid();
          found = &get.morgboxmsg().mboxmsg();
          break;
        default:
          return out;
      }
      // The operation value goes first because it tells whether the owner id that follows is a
      // user, a group or an organisation.
      out.events.push_back(
          {msg::kOnFileBoxBaseInfoReport,
           ParamXml().AddInt(get.egetboxoper()).AddLongLong(owner).AddString(BoxElement(*found)).ToString()});
      return out;
    }
    case EFILEBOXOPER_BOXFILEMESSAGE: {
      const MGetBoxFileMessage& list = box.mgetboxfilemsg();
      // Folders and files are built as two separate documents, each with its own root, and passed
      // as two parameters. With an empty list the parameter is still added, so the positions do
      // not shift.
      judo::Element folders("xml");
      for (const MFolderDescMessage& folder : list.mfolderdescmsglist())
        FolderToXml(folder, *folders.AddElement("folder"));
      judo::Element files("xml");
      for (const MFileDescMessage& file : list.mfiledescmsglist())
        FileDescMessageToXml(file, *files.AddElement("file"));
      out.events.push_back({msg::kOnFileBoxEnumFiles, ParamXml()
                                                          .AddLongLong(list.nboxid())
                                                          .AddLongLong(list.nfolderid())
                                                          .AddString(folders.ToString())
                                                          .AddString(files.ToString())
                                                          .ToString()});
      return out;
    }
    case EFILEBOXOPER_FILE: {
      std::int64_t changed = 0;
      out.events = FileEvents(box.mboxfilemsg(), ownId, changed);
      // Failure is reported through the events with result 1 but is not relayed. The emptiness
      // test also stops an unhandled operation, for which changed would still be 0, from being
      // relayed to box 0.
      if (out.events.empty() || !box.mboxfilemsg().bresult()) return out;
      out.relayBox = changed;
      // The operation and the matching submessage are set together, since EventsOfChannelRecord
      // requires both before it produces events.
      out.relay.set_efileboxoper(EFILEBOXOPER_FILE);
      *out.relay.mutable_mboxfilemsg() = box.mboxfilemsg();
      break;
    }
    case EFILEBOXOPER_FOLDER: {
      std::int64_t changed = 0;
      out.events = FolderEvents(box.mfoldermsg(), ownId, changed);
      // Same rule as for files: events are returned either way, and only a successful, recognised
      // change goes on to fill the relay.
      if (out.events.empty() || !box.mfoldermsg().bresult()) return out;
      out.relayBox = changed;
      out.relay.set_efileboxoper(EFILEBOXOPER_FOLDER);
      *out.relay.mutable_mfoldermsg() = box.mfoldermsg();
      break;
    }
    default:
      return out;
  }
  // Only the file and folder cases break out of the switch, and both have set relayBox by then. A
  // new case that reaches this line must set it as well. Box 42 gives the media id "42".
  out.relay.set_smediaid(std::to_string(*out.relayBox));
  return out;
}

// The events carry the ownId given by the caller, and nothing in the record replaces it. No relay
// is built here, so a received record is not passed on again.
std::vector<Event> EventsOfChannelRecord(const MFileBoxTransMessage& record, std::int64_t ownId) {
  // Heartbeats yield no events, whatever else the record holds.
  if (record.bheartbeat()) return {};
  // Needed only as the out argument. The box id is already among the event parameters, so the
  // value is dropped.
  std::int64_t changed = 0;
  if (record.efileboxoper() == EFILEBOXOPER_FILE && record.has_mboxfilemsg())
    return FileEvents(record.mboxfilemsg(), ownId, changed);
  if (record.efileboxoper() == EFILEBOXOPER_FOLDER && record.has_mfoldermsg())
    return FolderEvents(record.mfoldermsg(), ownId, changed);
  // Reached when the operation is of another kind or its submessage is absent.
  return {};
}

}  // namespace kistra
