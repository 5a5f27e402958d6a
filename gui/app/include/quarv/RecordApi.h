#pragma once

// The binding of the facade's recording and video-on-demand family (the
// frame is described in ImApi.h).

#include <QString>
#include <cstdint>

namespace quarv {

class TRecordApi {
 public:
  TRecordApi() = delete;

  static bool RegisterCallbacks();

  static void RecordGetRecordSettings();
  static void RecordSetRecordSettings(const QString& settingsXml);
  static void RecordStartLocalRecord();
  static void RecordStopLocalRecord();
  static void RecordStartServerRecord(const QString& recordId, const QString& recordName);
  static void RecordStopServerRecord();
  static void RecordStartLiveBroadcast(const QString& recordId, const QString& recordName);
  static void RecordStopLiveBroadcast();
  static void RecordEnumVods(int64_t confId);
  static void RecordDeleteVod(int64_t groupId, const QString& vodId);
  static void RecordGetVodSnapshot(int64_t groupId, const QString& vodId, const QString& url);
};

}  // namespace quarv
