/*
 * Translates between plain numbers or strings and the values the user interface works with: API
 * result codes to error types, video filter indexes to names and back, and media session kinds to
 * session ids and back. The lookups run over constant tables and keep no state. Unknown input
 * never throws: it yields nullopt, an empty string, -1 or the audio kind, depending on the
 * function.
 */
#include "quarv/UIType.h"

#include <QUuid>
#include <array>
#include <utility>

namespace quarv {

namespace {

// Searched from the top and not sorted, so new codes may go anywhere, but a repeated code would be
// hidden by its first entry. The numbering has gaps, for example 205, and those codes have no
// error type.
constexpr std::pair<int, TFadexErrorTypeEnum> kResultErrorTypes[] = {
    {0, cetNoError},
    {10001, cetLogoutLoginAgain},
    {10002, cetLogoutModifyPassword},
    {10003, cetLogoutModifyResource},
    {10004, cetLogoutSelfOrgDeleted},
    {10005, cetLogoutOrgDisabled},
    {1, cetLoginInvalidPassword},
    {4, cetLoginOrgDisabled},
    {100, cetWBPrintError},
    {101, cetWBPrintHavePowerPoint},
    {102, cetWBPrintNoExistPowerPoint},
    {103, cetWBPrintNormalError},
    {104, cetWBPrintOpenPPTErr},
    {105, cetWBPrintWPSConflict},
    {106, cetWBPrintStartPowerPointErr},
    {107, cetWBPrintPPTInObjErr},
    {108, cetWBPrintPPTSaveErr},
    {109, cetWBPrintMediaInPPTErr},
    {110, cetWBPrintHasHiddenPage},
    {111, cetWBPrintExistsLoopPlayErr},
    {120, cetWBInsufficientDiskSpace},
    {200, cetConfNotExists},
    {201, cetConfInvalidPassword},
    {202, cetConfAlreadyLock},
    {203, cetConfKick},
    {204, cetConfConfOver},
    {206, cetConfServerDisconnect},
    {300, cetServerAuthFail},
    {301, cetServerConnFail},
    {400, cetFileCreateFail},
    {403, cetFileUploadFailRespond},
    {404, cetFileDownloadFailRespond},
    {405, cetFileWriteFail},
    {406, cetFileOpenFail},
    {407, cetFileReadFail},
    {408, cetFileWrongSize},
    {409, cetFileDisconnect},
    {410, cetFileRecvTimeout},
    {415, cetFileSizeZero},
    {500, cetGroupDeleted},
    {600, cetChatSendMessage},
    {700, cetAudioPlayStartError},
    {701, cetAudioPlayStopError},
    {702, cetAudioRecCreateError},
    {703, cetAudioRecWriteError},
    {704, cetAudioRecDevOpenError},
    {800, cetAudioVideoRefuseReasonRefuse},
    {801, cetAudioVideoRefuseReasonBusy},
    {900, cetSipCallNoAnswer},
    {901, cetSipCallUserBuzy},
    {902, cetSipCallUserNotFound},
    {903, cetSipCallUserUnregistered},
    {904, cetSipCallUnknown},
    {905, cetSipCallDevFailure},
    {1000, cetImCreateValidateCodeFailure},
    {1001, cetImSendValidateCodeFailure},
    {1003, cetImWrongPhoneNumber},
    {1004, cetImConnectRegserverFailure},
    {1005, cetImInvalidateCode},
    {1006, cetImRegisterFailure},
    {1007, cetImUpdatePwdFailure},
};

// The position is the filter's index, so reordering changes what a stored index means. A count
// below six would not compile, while a larger one would leave null names at the end.
constexpr std::array<const char*, kVideoFilterCount> kVideoFilterNames = {
    "DeInterLaceSmooth Filter", "Sharpness Filter",       "UpDown Filter", "Mirror Filter",
    "Colour Inversion",         "Black and White Filter",
};

// Indexed directly by kind. GetMediaSessionKind looks for the upper-case forms of the last two
// words, so a changed word must be changed there too.
constexpr const char* kMediaSessionWords[] = {"AudioChat", "ByVideo", "ByAppShare"};

}  // namespace

// Success is a found entry as well: 0 gives cetNoError, while nullopt means the code is not in the
// table.
std::optional<TFadexErrorTypeEnum> ApiResultToErrorType(int result) {
  for (const auto& [code, type] : kResultErrorTypes)
    if (code == result) return type;
  return std::nullopt;
}

// Accepts the -1 of GetVideoFilterIndex and returns an empty string for it.
QString GetVideoFilterName(int index) {
  if (index < 0 || index >= kVideoFilterCount) return QString();
  return QString::fromLatin1(kVideoFilterNames[static_cast<std::size_t>(index)]);
}

// The whole name must match, apart from case: "mirror filter" gives 3, "Mirror" gives -1.
int GetVideoFilterIndex(const QString& name) {
  for (int i = 0; i < kVideoFilterCount; ++i)
    if (name.compare(QLatin1String(kVideoFilterNames[static_cast<std::size_t>(i)]), Qt::CaseInsensitive) == 0)
      return i;
  return -1;
}

QString MakeMediaSessionId(int kind) {
  // A kind outside the range becomes audio, which also keeps the table index valid.
  const int word = kind >= kMediaSessionAudio && kind <= kMediaSessionAppShare ? kind : kMediaSessionAudio;
  // Only the UUID is upper-cased, so a video id reads "ByVideo{...}" with the word in mixed case.
  return QString::fromLatin1(kMediaSessionWords[word]) +
         QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

// Ignores case and finds the word anywhere in the id. The hexadecimal digits of a UUID cannot
// spell either word, and an id with neither, even an empty one, counts as audio.
int GetMediaSessionKind(const QString& sessionId) {
  const QString upper = sessionId.toUpper();
  if (upper.contains(QStringLiteral("BYVIDEO"))) return kMediaSessionVideo;
  if (upper.contains(QStringLiteral("BYAPPSHARE"))) return kMediaSessionAppShare;
  return kMediaSessionAudio;
}

}  // namespace quarv
