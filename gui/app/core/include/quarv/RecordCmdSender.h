/*
 * Declares the requests for recording settings, for local and server recording, for live broadcast
 * and for stored videos. All of them return void, so a caller cannot learn from the call itself
 * whether a recording really began or ended.
 */
#pragma once

// Recording, live broadcast and recorded videos (see BaseCoreCmdSender.h).

#include <QString>

#include "quarv/BaseCoreCmdSender.h"

namespace quarv {

class TRecordCmdSender : public TBaseCoreCmdSender {
 public:
  using TBaseCoreCmdSender::TBaseCoreCmdSender;

  void GetRecordSettings();
  void SetRecordSettings(const QString& settingsXml);
  void StartLocalRecord();
  void StopLocalRecord();
  void StartServerRecord(const QString& recordId, const QString& recordName);
  // Takes no id, although the start does, so a caller cannot say here which recording is meant.
  void StopServerRecord();
  void StartLiveBroadcast(const QString& recordId, const QString& recordName);
  void StopLiveBroadcast();
  void DeleteVod(int64_t groupId, const QString& vodId);
  void GetVodSnapshot(int64_t groupId, const QString& vodId, const QString& url);
};

}  // namespace quarv
