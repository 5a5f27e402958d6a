#pragma once

// A window's part for one cabinet, as the file cabinet window will play it:
// the cabinet object, its base information asked for and stored when it
// arrives, and a list frame over it.
//
// GUI thread only.

#include <QVBoxLayout>
#include <QWidget>

#include "quarv/CmdSenders.h"
#include "quarv/FileBoxMsgs.h"
#include "quarv/FileCabFileListFram.h"
#include "quarv/FileCabObject.h"
#include "quarv/FileCabTypes.h"
#include "quarv/WindowContext.h"

namespace quarv::filecabtest {

class TFileCabTestHost : public QWidget {
 public:
  TFileCabTestHost(TFileCabKind kind, int64_t ownerId, int64_t cabId, const QString& rootName) {
    m_cab.FileCabType = static_cast<int>(kind);
    m_cab.DestObjectID = ownerId;
    m_cab.FileCabID = cabId;
    // The window stores the figures before the frame hears the report.
    WindowCtx().Bus().AddListener<TFileCabBaseInfoReportMsg>(this, [this](TFileCabBaseInfoReportMsg& msg) {
      if (msg.FileCabType == m_cab.FileCabType && msg.DestObjectID == m_cab.DestObjectID)
        m_cab.LoadFromXml(msg.FileCabXml);
    });
    WindowCtx().CmdSenders().FileCab().GetBaseInfo(static_cast<int>(kind), ownerId);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Frame = CreateFrame<TFileCabFileListFrame>(this, false, rootName, &m_cab);
    layout->addWidget(Frame);
    resize(760, 360);
  }
  ~TFileCabTestHost() override {
    WindowCtx().Bus().RemoveListener(this);
    delete Frame;
  }

  const TFileCabObject& Cab() const { return m_cab; }
  TFileCabFileListFrame* Frame = nullptr;

 private:
  TFileCabObject m_cab;
};

}  // namespace quarv::filecabtest
