/*
 * Answers file-box requests by editing a copy of the request: Answer picks the operation, File and
 * Folder apply changes to the box concerned, and the result flag and new box figures go into the
 * copy. A box holds folders by id and files by id, each file paired with the id of its folder. Its
 * used size has to move together with its files, and Fill reports it, so Fill runs after the
 * change.
 */
#include "FileBoxStore.h"

#include <ctime>

namespace standin {

void FileBoxStore::Fill(std::int64_t id, MBoxMessage& out) {
  out.set_nboxid(id);
  out.set_ncapacity(kCapacity);
  out.set_nusecapacity(BoxOf(id).used);
}

// Fields that no case touches go back as the caller sent them. refuse affects only file and folder
// changes; queries are still answered.
MFileBoxMessage FileBoxStore::Answer(const MFileBoxMessage& request, std::int64_t user, bool refuse) {
  MFileBoxMessage answer = request;
  switch (request.efileboxoper()) {
    case EFILEBOXOPER_BOXMESSAGE: {
      MGetBoxMessage* get = answer.mutable_mgetboxmsg();
      if (get->has_muserboxmsg())
        Fill(get->muserboxmsg().nuserid(), *get->mutable_muserboxmsg()->mutable_mboxmsg());
      if (get->has_mgroupboxmsg())
        Fill(get->mgroupboxmsg().ngroupid(), *get->mutable_mgroupboxmsg()->mutable_mboxmsg());
      if (get->has_morgboxmsg())
        Fill(get->morgboxmsg().norgid(), *get->mutable_morgboxmsg()->mutable_mboxmsg());
      break;
    }
    case EFILEBOXOPER_BOXFILEMESSAGE: {
      MGetBoxFileMessage* list = answer.mutable_mgetboxfilemsg();
      Box& box = BoxOf(list->nboxid());
      // Lists one level only: folders whose parent is the requested id, then the files placed
      // directly in it.
      for (const auto& [id, folder] : box.folders)
        if (folder.nfolderpid() == list->nfolderid()) *list->add_mfolderdescmsglist() = folder;
      for (const auto& [id, file] : box.files)
        if (file.first == list->nfolderid()) *list->add_mfiledescmsglist() = file.second;
      break;
    }
    case EFILEBOXOPER_FILE: {
      MBoxFileMessage* m = answer.mutable_mboxfilemsg();
      // The short circuit matters: a refused request never reaches File, so the answer says false
      // and the box stays as it was.
      m->set_bresult(!refuse && File(*m));
      break;
    }
    case EFILEBOXOPER_FOLDER: {
      MFolderMessage* m = answer.mutable_mfoldermsg();
      m->set_bresult(!refuse && Folder(*m, user));
      break;
    }
    // Other operations are echoed back unchanged.
    default:
      break;
  }
  return answer;
}

// Each case checks its conditions before it changes a file, so false means that no file was added,
// removed or altered.
bool FileBoxStore::File(MBoxFileMessage& m) {
  switch (m.emgropertype()) {
    case EMGROPERTYPE_ADD: {
      MAddBoxFileMessage* add = m.mutable_maddboxfilemsg();
      Box& box = BoxOf(add->mboxmsg().nboxid());
      MFileDescMessage& file = *add->mutable_mfiledescmsg();
      // An id already in the box is rejected rather than overwritten; replacing the entry would
      // count both sizes in used.
      if (file.sfileid().empty() || box.files.count(file.sfileid()) > 0) return false;
      // The server keeps when a file arrived, whatever the uploader sent.
      if (file.nuploadtime() == 0) file.set_nuploadtime(static_cast<std::int64_t>(std::time(nullptr)));
      // Stored after the upload time is filled in, so the box and the answer, which share this
      // descriptor, agree on it.
      box.files[file.sfileid()] = {add->nfolderid(), file};
      box.used += file.nfilesize();
      Fill(add->mboxmsg().nboxid(), *add->mutable_mboxmsg());
      return true;
    }
    case EMGROPERTYPE_DEL: {
      MDelBoxFileMessage* del = m.mutable_mdelboxfilemsg();
      Box& box = BoxOf(del->mboxmsg().nboxid());
      auto it = box.files.find(del->mfiledescmsg().sfileid());
      if (it == box.files.end()) return false;
      // The size comes from the stored descriptor, not from the request, and has to be read before
      // erase invalidates the iterator.
      box.used -= it->second.second.nfilesize();
      box.files.erase(it);
      Fill(del->mboxmsg().nboxid(), *del->mutable_mboxmsg());
      return true;
    }
    case EMGROPERTYPE_RENAME: {
      const MRenameBoxFileMessage& rename = m.mrenameboxfilemsg();
      auto& files = BoxOf(rename.nboxid()).files;
      auto it = files.find(rename.sfileid());
      if (it == files.end()) return false;
      it->second.second.set_sfilename(rename.snewname());
      return true;
    }
    case EMGROPERTYPE_MOVE: {
      const MMoveBoxFileMessage& move = m.mmoveboxfilemsg();
      auto& files = BoxOf(move.nboxid()).files;
      auto it = files.find(move.sfileid());
      // The caller must name the folder the file is in now; a request based on an outdated listing
      // fails. The used size is untouched because the file stays in its box.
      if (it == files.end() || it->second.first != move.nfromfolderid()) return false;
      it->second.first = move.ntofolderid();
      return true;
    }
    case EMGROPERTYPE_COPY: {
      MShareBoxFileMessage* copy = m.mutable_mshareboxfilemsg();
      auto& from = BoxOf(copy->nfromboxid()).files;
      auto it = from.find(copy->sfromfileid());
      const std::string newId = copy->mtofiledescmsg().sfileid();
      Box& to = BoxOf(copy->stoboxmsg().nboxid());
      // The new id must be unused in the target box only, so the same id may exist in other boxes.
      if (it == from.end() || newId.empty() || to.files.count(newId) > 0) return false;
      // The copy keeps the source's descriptor apart from its id. A file of size 10 adds 10 to the
      // target box and leaves the source box's figure alone.
      MFileDescMessage file = it->second.second;
      file.set_sfileid(newId);
      to.files[newId] = {copy->ntofolderid(), file};
      to.used += file.nfilesize();
      *copy->mutable_mtofiledescmsg() = file;
      Fill(copy->stoboxmsg().nboxid(), *copy->mutable_stoboxmsg());
      return true;
    }
    default:
      return false;
  }
}

// As in File, false means that no folder or file was changed. user matters only for a new folder,
// as its creator.
bool FileBoxStore::Folder(MFolderMessage& m, std::int64_t user) {
  switch (m.emgropertype()) {
    case EMGROPERTYPE_CREATE: {
      MCreateFolderMessage* create = m.mutable_mcreatefoldermsg();
      MFolderDescMessage* folder = create->mutable_mfolderdescmsg();
      // Id, creator and time are set here, replacing whatever the request held; the caller learns
      // the new id from the answer.
      folder->set_nfolderid(m_nextFolder++);
      folder->set_ncreateuserid(user);
      folder->set_ncreatetime(static_cast<std::int64_t>(std::time(nullptr)));
      BoxOf(create->nboxid()).folders[folder->nfolderid()] = *folder;
      return true;
    }
    case EMGROPERTYPE_DESTROY: {
      MDestroyFolderMessage* destroy = m.mutable_mdestroyfoldermsg();
      Box& box = BoxOf(destroy->mboxmsg().nboxid());
      if (box.folders.erase(destroy->nfolderid()) == 0) return false;
      // Files directly in the folder go with it, and their sizes are given back: with used at 30
      // and files of 10 and 5 inside, 15 remains. erase returns the next iterator, so the loop
      // advances by itself only when it keeps a file.
      for (auto it = box.files.begin(); it != box.files.end();) {
        if (it->second.first != destroy->nfolderid()) {
          ++it;
          continue;
        }
        box.used -= it->second.second.nfilesize();
        it = box.files.erase(it);
      }
      Fill(destroy->mboxmsg().nboxid(), *destroy->mutable_mboxmsg());
      return true;
    }
    case EMGROPERTYPE_RENAME: {
      const MRenameFolderMessage& rename = m.mrenamefoldermsg();
      auto& folders = BoxOf(rename.nboxid()).folders;
      auto it = folders.find(rename.nfolderid());
      if (it == folders.end()) return false;
      it->second.set_sfoldername(rename.snewname());
      return true;
    }
    case EMGROPERTYPE_MOVE: {
      const MMoveFolderMessage& move = m.mmovefoldermsg();
      auto& folders = BoxOf(move.nboxid()).folders;
      auto it = folders.find(move.nfolderid());
      // As with files, the stated current parent must match. Only the parent id changes, so the
      // folder's contents come along without being touched.
      if (it == folders.end() || it->second.nfolderpid() != move.nfromfolderid()) return false;
      it->second.set_nfolderpid(move.ntofolderid());
      return true;
    }
    default:
      return false;
  }
}

}  // namespace standin
