#pragma once

// What the file manager's tests share: the conference tools' fixture with
// the window on an owner standing in for the conference window, the files
// report and events as the file-transfer module posts them, the file
// dialogs answered, the requests named.
//
// GUI thread only.

#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "ConfToolsTest.h"
#include "quarv/ConfFileClasses.h"
#include "quarv/ConfFileMgrFrm.h"
#include "quarv/FileTransMsgs.h"
#include "quarv/ImMsgs.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/TntOrderListView.h"
#include "util/ParamXml.h"

namespace quarv::conftoolstest {

struct ConfFileRow {
  QString id;
  QString name;
  int64_t size;
  int64_t uploader = kBobId;
  int64_t time = kNow;
  int encrypttype = 1;
};

inline QString ConfFileXml(const ConfFileRow& r) {
  return QStringLiteral(
             "<file id=\"%1\" name=\"%2\" encrypttype=\"%3\" uploader=\"%4\" time=\"%5\" size=\"%6\" "
             "url=\"http://127.0.0.1/f/%1\"/>")
      .arg(r.id.toHtmlEscaped(), r.name.toHtmlEscaped())
      .arg(r.encrypttype)
      .arg(r.uploader)
      .arg(r.time)
      .arg(r.size);
}

class ConfFilesTest : public ConfToolsTest {
 protected:
  void SetUp() override {
    ConfToolsTest::SetUp();
    const auto boxes = m_services->RunDialog;
    m_services->RunDialog = [this, boxes](QDialog& dialog) {
      if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
        ++fileDialogs;
        return fileAnswer ? fileAnswer(*files) : static_cast<int>(QDialog::Rejected);
      }
      return boxes(dialog);
    };
    m_services->RunPopupMenu = [this](QMenu* menu, const QPoint&) {
      menus.push_back(menu);
      shownMenu.clear();
      for (QAction* action : menu->actions())
        if (action->isVisible() && !action->isSeparator()) shownMenu << action->objectName();
    };
    owner = std::make_unique<QWidget>();
  }

  void TearDown() override {
    owner.reset();
    ConfToolsTest::TearDown();
  }

  // The window with the files reported by the module.
  TConfFileMgrForm& Open(const std::vector<ConfFileRow>& rows) {
    form = CreateForm<TConfFileMgrForm>(owner.get());
    form->resize(TConfFileMgrForm::kClientWidth, TConfFileMgrForm::kClientHeight);
    form->show();
    Report(kConfId, rows);
    Paint();
    return *form;
  }

  static void Report(int64_t confId, const std::vector<ConfFileRow>& rows) {
    QString xml = QStringLiteral("<xml>");
    for (const ConfFileRow& r : rows) xml += ConfFileXml(r);
    const QByteArray data = (xml + QStringLiteral("</xml>")).toUtf8();
    TFileTransGroupFilesReportMsg msg;
    msg.GroupType = gtConf;
    msg.GroupID = confId;
    msg.SetData(data.constData(), data.size());
    WindowCtx().Bus().Send(msg);
  }

  // Paints the rows now: the hot rectangles are the painted ones.
  void Paint() {
    form->lvFiles->viewport()->repaint();
    QCoreApplication::processEvents();
  }

  TConfFileList& Files() { return ConfState().FileList(); }
  TConfFile* File(const QString& id) { return Files().FindByFileID(id); }

  void CheckOnly(std::initializer_list<const char*> ids) {
    Files().CheckOnly(nullptr);
    for (const char* id : ids) File(QString::fromUtf8(id))->Checked = true;
    form->UpdateActions();
  }

  // The point in the middle of the file's element, in the viewport.
  QPoint Centre(const QString& id, QRect TConfFileRowHits::*element) {
    Paint();
    const TConfFileRowHits* hits = form->RowHits(File(id));
    EXPECT_NE(hits, nullptr) << id.toStdString();
    return hits != nullptr ? (hits->*element).center() : QPoint();
  }

  void Click(const QPoint& at) { QTest::mouseClick(form->lvFiles->viewport(), Qt::LeftButton, {}, at); }

  QStringList Sent(const std::function<void()>& action) {
    return appcoretest::RequestTexts(
        Recorder(), action,
        {"FileTransUploadFile", "FileTransUploadFileFromServer", "FileTransDownloadFile",
         "FileTransEnumGroupFiles", "FileTransDeleteGroupFile", "FileTransRenameGroupFile",
         "FileTransPauseUploadFile", "FileTransResumeUploadFile", "FileTransPauseDownloadFile",
         "FileTransResumeDownloadFile", "FileTransCloseSendFile", "FileTransCloseRecvFile",
         "FileBoxUploadServerFile", "FileBoxGetBaseInfo", "FileBoxEnumFiles"});
  }

  // The open dialog answers the files, the save dialog and the folder
  // dialog the path.
  void AnswerFiles(const QStringList& chosen) {
    fileAnswer = [chosen](QFileDialog& dialog) {
      if (chosen.size() == 1) {
        dialog.selectFile(chosen.front());
      } else {
        dialog.setDirectory(QFileInfo(chosen.front()).path());
        QStringList quoted;
        for (const QString& f : chosen)
          quoted << QLatin1Char('"') + QFileInfo(f).fileName() + QLatin1Char('"');
        dialog.selectFile(quoted.join(QLatin1Char(' ')));
      }
      return static_cast<int>(QDialog::Accepted);
    };
  }

  QString LocalFile(const QString& name, int64_t size) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.resize(size);
    return path;
  }

  // Runs the step once the form of class T runs its modal loop.
  template <class T>
  static void WhenOpen(std::function<void(T&)> step) {
    QTimer::singleShot(0, [step] {
      T* open = TQuarvVclfn::FindForm<T>();
      ASSERT_NE(open, nullptr);
      step(*open);
    });
  }

  void Begin(const QString& id, int transType, int64_t size) {
    TFileTransBeginMsg msg;
    msg.FileID = id;
    msg.TransType = transType;
    msg.FileSize = size;
    WindowCtx().Bus().Send(msg);
  }

  void Progress(const QString& id, int64_t bytes) {
    TFileTransProgressMsg msg;
    msg.FileID = id;
    msg.BytesTransed = bytes;
    WindowCtx().Bus().Send(msg);
  }

  void GoOffline() {
    InjectAndWait<TImServerDisconnectedMsg>(hubrix::msg::kOnImDisconnected, ::ParamXml().ToString());
  }

  std::unique_ptr<QWidget> owner;
  TConfFileMgrForm* form = nullptr;
  QTemporaryDir dir;
  std::function<int(QFileDialog&)> fileAnswer;
  int fileDialogs = 0;
  // The visible entries of the menu shown last.
  QStringList shownMenu;
};

}  // namespace quarv::conftoolstest
