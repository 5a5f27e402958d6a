#pragma once

// Types and tables the GUI shares: the group types, the user-visible error
// kinds and the API result codes that map onto them, the video filter
// names, the identifiers of one-to-one media sessions and the small
// enumerations of devices and transfers. The user status is the
// foundation's (quarv/UserStatus.h).
//
// Any thread.

#include <QString>
#include <optional>

#include "quarv/QuarvRtti.h"
#include "quarv/UserStatus.h"

namespace quarv {

// The kinds of group every binding, sender, model class and window names.
// The facade, the modules and the GUI bus's messages carry them as these
// same integers; a value from outside may be any integer, so code compares
// it with the names and never assumes it is one of them.
enum TGroupType : int {
  // No group: a one-to-one chat, a user's row of the recent conversations.
  gtNone = 0,
  gtPubGroup = 1,
  gtFriendGroup = 2,
  gtCrowd = 3,
  gtConf = 4,
  gtDiscussion = 5,
  // The users the server reports outside any group of mine (the IP cameras
  // among them).
  gtOtherUsers = 100,
};
// A group type as the facade and the bus's messages carry it.
constexpr TGroupType GroupTypeOf(int value) { return static_cast<TGroupType>(value); }

QUARV_ENUM(EFILETRANSTYPE, FILETRANSTYPE_UNKNOWN, FILETRANSTYPE_UP, FILETRANSTYPE_DOWN)
QUARV_ENUM(TCamTypeEnum, ctNone, ctSonyD31, ctSonyD70, ctSonyD100, ctPelcoD, ctPelcoP, ctCanonC50i, ctELMO,
           ctTAC20P)
QUARV_ENUM(TCamCommEnum, ccNone, ccCom1, ccCom2, ccCom3, ccCom4)

QUARV_ENUM(TFadexErrorTypeEnum, cetNoError, cetLogoutLoginAgain, cetLogoutModifyPassword,
           cetLogoutModifyResource, cetLogoutSelfOrgDeleted, cetLogoutOrgDisabled, cetLoginInvalidPassword,
           cetLoginOrgDisabled, cetWBPrintError, cetWBPrintHavePowerPoint, cetWBPrintNoExistPowerPoint,
           cetWBPrintNormalError, cetWBPrintOpenPPTErr, cetWBPrintWPSConflict, cetWBPrintStartPowerPointErr,
           cetWBPrintPPTInObjErr, cetWBPrintPPTSaveErr, cetWBPrintMediaInPPTErr, cetWBPrintHasHiddenPage,
           cetWBPrintExistsLoopPlayErr, cetWBInsufficientDiskSpace, cetConfNotExists, cetConfInvalidPassword,
           cetConfAlreadyLock, cetConfKick, cetConfConfOver, cetConfServerDisconnect, cetServerAuthFail,
           cetServerConnFail, cetFileCreateFail, cetFileUploadFailRespond, cetFileDownloadFailRespond,
           cetFileWriteFail, cetFileOpenFail, cetFileReadFail, cetFileWrongSize, cetFileDisconnect,
           cetFileRecvTimeout, cetFileSizeZero, cetGroupDeleted, cetChatSendMessage, cetAudioPlayStartError,
           cetAudioPlayStopError, cetAudioRecCreateError, cetAudioRecWriteError, cetAudioRecDevOpenError,
           cetAudioVideoRefuseReasonRefuse, cetAudioVideoRefuseReasonBusy, cetSipCallNoAnswer,
           cetSipCallUserBuzy, cetSipCallUserNotFound, cetSipCallUserUnregistered, cetSipCallUnknown,
           cetSipCallDevFailure, cetImCreateValidateCodeFailure, cetImSendValidateCodeFailure,
           cetImWrongPhoneNumber, cetImConnectRegserverFailure, cetImInvalidateCode, cetImRegisterFailure,
           cetImUpdatePwdFailure)

// The error kind of an API result code; none for a code outside the table
// (codes come from the network: an unknown one is no error kind, and never
// "no error").
std::optional<TFadexErrorTypeEnum> ApiResultToErrorType(int result);

// The video filters of a device's "preprocess" entries.
inline constexpr int kVideoFilterCount = 6;
// The filter's name; empty outside 0 to 5.
QString GetVideoFilterName(int index);
// The index of a name, compared without regard to case; -1 for any other name.
int GetVideoFilterIndex(const QString& name);

// Identifiers of one-to-one sessions: the kind word and a new GUID in its
// registry form ("{...}", upper-case digits).
inline constexpr int kMediaSessionAudio = 0;
inline constexpr int kMediaSessionVideo = 1;
inline constexpr int kMediaSessionAppShare = 2;
QString MakeMediaSessionId(int kind);
// 1 when the identifier holds "BYVIDEO" (any case), else 2 for "BYAPPSHARE",
// else 0.
int GetMediaSessionKind(const QString& sessionId);

}  // namespace quarv
