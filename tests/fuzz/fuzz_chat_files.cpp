// Fuzz target for the chat area's file panels (gui/chat/files). The first
// byte chooses the entry; entry 0 is the one-to-one file panel: the rest
// is an offer (8 bytes of size, little-endian and signed, so negative and
// huge sizes come too; a byte of line type; the name up to the first NUL,
// the download URL after it) added to a panel, painted at 120 and at 500
// pixels, and accepted into a temporary folder that already holds a few
// names. Besides "no crash, no leak": every save path lies directly inside
// the folder and names an entry that did not exist. Entry 1 is the crowd's
// shared files: the rest is a file-list report handed to a panel holding a
// running upload and a running download, laid out and painted at 120 and
// at 500 pixels; the running transfers are never dropped.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdint>
#include <cstring>
#include <utility>

#include "FuzzCheck.h"
#include "quarv/Crowd.h"
#include "quarv/CrowdFile.h"
#include "quarv/FileTransListBox.h"
#include "quarv/FileTransMsgs.h"
#include "quarv/IMCrowdShareFram.h"
#include "quarv/IMCrowdShareListBox.h"
#include "quarv/IMFileTransFram.h"
#include "quarv/PalvoApp.h"
#include "quarv/QuarvPaths.h"
#include "quarv/User.h"
#include "quarv/WindowContext.h"

namespace {

enum class Entry : std::uint8_t { FilePanel = 0, CrowdPanel = 1, Count };

// The names the folder holds before each accept.
const char* const kExisting[] = {"x.txt", "file", "_profile", "a", "b.txt"};

void EnsureApp() {
  if (QCoreApplication::instance()) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "fuzz_chat_files";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
  quarv::paths::SetShippedDataDir(QStringLiteral(PALVO_FUZZ_BIN_DIR));
  static quarv::TPalvoApp* const app = new quarv::TPalvoApp();
  (void)app;
}

quarv::TUser& Peer() {
  static quarv::TUser* const user = [] {
    auto* made = new quarv::TUser();
    made->SetUserID(7002);
    return made;
  }();
  return *user;
}

void FilePanel(const std::uint8_t* data, std::size_t size) {
  if (size < 9) return;
  std::int64_t bytes = 0;
  std::memcpy(&bytes, data, sizeof bytes);
  const int lineType = static_cast<std::int8_t>(data[8]);
  const QByteArray rest(reinterpret_cast<const char*>(data + 9), static_cast<qsizetype>(size - 9));
  const qsizetype nul = rest.indexOf('\0');
  const QString name = QString::fromUtf8(nul < 0 ? rest : rest.left(nul));
  const QString url = nul < 0 ? QString() : QString::fromUtf8(rest.mid(nul + 1));

  QTemporaryDir folder;
  palvo::fuzz::Check(folder.isValid(), "a temporary folder");
  for (const char* existing : kExisting)
    QFile(folder.filePath(QLatin1String(existing))).open(QIODevice::WriteOnly);
  const QString root = QDir(folder.path()).absolutePath();

  QWidget side;
  side.resize(500, 400);
  quarv::TIMFileTransFrame panel(&side, &Peer());
  quarv::TFileTransIMFileInviteMsg offer;
  offer.FromUserID = Peer().GetUserID();
  offer.FileID = QStringLiteral("fuzz-%1").arg(size);
  offer.FileName = name;
  offer.FileBytes = bytes;
  offer.DownloadURL = url;
  offer.LineType = lineType;
  panel.AddIncomingFile(offer);
  palvo::fuzz::Check(panel.ListBox()->RowCount() == 1, "the offer is a row");
  for (const int width : {120, 500}) {
    panel.resize(width, 300);
    panel.ListBox()->resize(width, 300);
    panel.ListBox()->viewport()->grab();
  }

  const QString savePath = quarv::TIMFileTransFrame::SavePathFor(root, name, offer.FileID);
  const QFileInfo saved(savePath);
  palvo::fuzz::Check(saved.absolutePath() == root, "the save path lies inside the folder");
  palvo::fuzz::Check(!saved.exists() && !saved.isSymLink(), "the save path names a new entry");
  palvo::fuzz::Check(saved.fileName() != QLatin1String(".") && saved.fileName() != QLatin1String(".."),
                     "the save path names a file");
  panel.AcceptFile(offer.FileID, savePath);
  const quarv::TIMFile* file = panel.ListBox()->Files().FindByFileID(offer.FileID);
  if (file != nullptr && file->Status == quarv::ftsDownloading)
    palvo::fuzz::Check(file->SaveFileName == savePath, "the accept used the save path");
  panel.ListBox()->viewport()->grab();
}

quarv::TCrowd& FuzzCrowd() {
  static quarv::TCrowd* const crowd = [] {
    auto* made = new quarv::TCrowd();
    made->SetCrowdID(9301);
    return made;
  }();
  return *crowd;
}

void CrowdPanel(const std::uint8_t* data, std::size_t size) {
  QWidget side;
  side.resize(500, 400);
  quarv::TIMCrowdShareFrame panel(&side, &FuzzCrowd());
  quarv::TIMCrowdShareListBox* list = panel.ListBox();
  // Two transfers that run while the report comes.
  for (const auto& [id, type] :
       {std::pair{"run-up", quarv::FILETRANSTYPE_UP}, std::pair{"run-down", quarv::FILETRANSTYPE_DOWN}}) {
    auto file = std::make_unique<quarv::TCrowdFile>();
    file->FileID = QLatin1String(id);
    file->FileName = QLatin1String(id);
    file->FileSize = 1000;
    file->BytesTransed = 400;
    file->TransType = type;
    file->Status = type == quarv::FILETRANSTYPE_UP ? quarv::ftsUploading : quarv::ftsDownloading;
    list->AddFile(std::move(file));
  }
  quarv::TFileTransGroupFilesReportMsg report;
  report.GroupType = quarv::gtCrowd;
  report.GroupID = FuzzCrowd().GetCrowdID();
  report.SetData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  quarv::WindowCtx().Bus().Send(report);
  for (const char* id : {"run-up", "run-down"}) {
    const quarv::TCrowdFile* file = list->Files().FindByFileID(QLatin1String(id));
    palvo::fuzz::Check(file != nullptr && file->IsBusy() && file->BytesTransed == 400,
                       "a running transfer survives a report");
  }
  for (const int width : {120, 500}) {
    panel.resize(width, 300);
    list->resize(width, 300);
    list->SelectOnly(list->FileAt(list->RowCount() - 1));
    list->viewport()->grab();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  EnsureApp();
  switch (static_cast<Entry>(data[0] % static_cast<std::uint8_t>(Entry::Count))) {
    case Entry::FilePanel:
      FilePanel(data + 1, size - 1);
      break;
    case Entry::CrowdPanel:
      CrowdPanel(data + 1, size - 1);
      break;
    case Entry::Count:
      break;
  }
  return 0;
}
