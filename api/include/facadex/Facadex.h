/*
 * Defines the C boundary between a GUI and the client core, split into seventeen feature families.
 * Control goes down as plain calls, and results come back through function pointers that the GUI
 * hands over in one record per family. The working order is to initialise, register, make
 * requests, and stop the core last. Struct layouts, parameter lists and exported names together
 * form a binary contract, so the GUI and the library must be built from matching declarations. The
 * number beside a slot is the id of the event that calls it.
 */
#ifndef FACADEX_FACADEX_H
#define FACADEX_FACADEX_H

/*
 * Facadex: the flat C API through which the GUI drives the client.
 *
 * Start-up: call InitializeFacadex once, with the per-user data folder; it
 * loads the core (libHubrix.so from this library's own folder) and starts it.
 * Then register the 17 callback records, then make requests. Until a call of
 * InitializeFacadex has loaded the core, requests are dropped (and logged) and
 * registrations return false.
 *
 * Requests return nothing: each one becomes one bus message, queued for the
 * controller modules before the call returns, and its outcome arrives as an
 * event through the callbacks. The five Im configuration queries are the
 * exception: they are answered on the caller's thread before they return.
 * Every export may be called from any thread.
 *
 * Arguments: text is UTF-8; a null text counts as an empty one. Ids of users,
 * groups, conferences, file boxes and folders are 64-bit. A buffer argument
 * (pointer and byte count) is copied before the call returns.
 *
 * Callback records: set cbSize to sizeof the record and fill the slots you
 * want (null slots are ignored); a record with another cbSize is refused and
 * registers nothing. The record is read during the call only. Registering a
 * family again replaces its callbacks.
 *
 * Callback threads: callbacks run on the core's threads, not the GUI's. Posted
 * events run on the core's callback thread, one at a time in posting order;
 * the audio level reports (20406, 20407) and the video bit-rate report (20513)
 * run on the pools of the modules that post them; events that a module sends
 * synchronously (20112, 20113, 20410, 20411, 20412, 20507, 20605, 21107,
 * 21601) run on that module's thread. Texts and buffers handed to a callback
 * are valid only during the call: copy what you keep, and hand the work to
 * your own thread.
 */

#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* This GCC and Clang attribute keeps a symbol exported even when the library is built with
   -fvisibility=hidden. Together with extern "C", which turns off C++ name mangling, it lets a
   loader find a function by its plain name, as in dlsym(handle, "ImLogin"). A new function
   declared without the macro drops out of the export table in a hidden-visibility build, and its
   callers no longer link. */
#define FACADEX_API __attribute__((visibility("default")))

/* Check the result here, because the request functions return void and cannot tell their caller
   that they were dropped. A registration made too early does show up as false and has to be
   repeated once the core is loaded. */
FACADEX_API bool InitializeFacadex(const char* szDataPath);
/* The end of the process: the core's pools stop (no callback and no request
 * handler starts any more), a handler still running gets at most 2 s, and a
 * connect still waiting in a module ends. True when every worker ended in
 * time (also before InitializeFacadex: nothing runs); false when one was
 * left running. End the process right after it. */
FACADEX_API bool StopFacadex(void);

/* ---- Im ---- */
typedef void (*Im_OnImConnectResult)(int nResult);
/* None of the Im callback types has a parameter for the GUI's own object. A C++ GUI therefore
   registers a free function or a static member and finds its window or model through state of its
   own. A non-static member function or a capturing lambda does not convert to these pointer types. */
typedef void (*Im_OnImDisconnected)(void);
/* The user id and the server time are long long so that they stay 64 bits wide on every target.
   Plain long is 32 bits on 32-bit Linux, and a handler declared that way would read the later
   arguments from the wrong place. */
typedef void (*Im_OnImLogin)(long long nUserID, int nStatus, long long nServerTime, const char* szDBID,
                             int nResult);
typedef void (*Im_OnImLogout)(int nErrorCode);
typedef void (*Im_OnImUserStatusReport)(long long nUserID, int nUEType, int nNewStatus,
                                        const char* szStatusDesc);
typedef void (*Im_OnImUserBaseInfoReport)(long long nUserID, const char* szUserXml);
typedef void (*Im_OnImSearchUsersResult)(const char* szUsersXml);
/* Has the same parameter types as Im_OnImUserBaseInfoReport, so the compiler accepts either
   handler in either slot. One receives an XML text and the other a bare name, so assign the slots
   by field name rather than by position. */
typedef void (*Im_OnImChangeFriendMemoNameResult)(long long nUserID, const char* szNewMemoName);
/* The avatar type comes before the user id here. The other Im callbacks that carry a user id put
   it first. */
typedef void (*Im_OnImUserAvatarReport)(int nAvatarType, long long nUserID, const char* szAvatarName);
typedef void (*Im_OnImOfflineStart)(void);
typedef void (*Im_OnImOfflineEnd)(void);
typedef void (*Im_OnImPhoneFriendCreateResult)(const char* szPhoneFriendXml, int nResult);
typedef void (*Im_OnImSysNoticeReport)(long long nNoticeID, int nNoticeType, const char* szNoticeTitle,
                                       const char* szNoticeUrl, long long nIssueTime);
typedef void (*Im_OnImUserDestroyed)(long long nUserID);
/* Takes a single int, like the connect, logout, phone registration and password callbacks. The
   type alone cannot catch a handler placed in the wrong one of these slots. */
typedef void (*Im_OnImUserCreateValidateCode)(int nResult);
typedef void (*Im_OnImRegisterPhoneUser)(int nResult);
typedef void (*Im_OnImUpdateUserPwd)(int nResult);

/* The library and the GUI must agree on the order of the slots, which is the order of declaration
   and not of event numbers. The cbSize check catches only a change of length: after a slot is
   added, a GUI built with the older header is refused. Swapping two slots or changing a callback's
   parameters leaves sizeof as it was, passes the check and ends in the wrong function or wrong
   arguments, so rebuild both sides after such a change. */
typedef struct ImCallbacks {
  /* On a 64-bit target 4 bytes of padding follow this int, so the size is 8 + 17 slots * 8 = 144.
     On a 32-bit target it is 4 + 17 * 4 = 72, which is why a literal number must not be used.
     Clear the whole record first, for example with ImCallbacks cb = {0}, because a slot left unset
     would hold a stray address instead of null. */
  int cbSize;                                                       /* sizeof(ImCallbacks) */
  Im_OnImConnectResult OnImConnectResult;                           /* 20012 */
  Im_OnImDisconnected OnImDisconnected;                             /* 20001 */
  Im_OnImLogin OnImLogin;                                           /* 20003 */
  Im_OnImLogout OnImLogout;                                         /* 20004 */
  Im_OnImUserStatusReport OnImUserStatusReport;                     /* 20007 */
  Im_OnImUserBaseInfoReport OnImUserBaseInfoReport;                 /* 20008 */
  Im_OnImSearchUsersResult OnImSearchUsersResult;                   /* 20009 */
  Im_OnImChangeFriendMemoNameResult OnImChangeFriendMemoNameResult; /* 20016 */
  Im_OnImUserAvatarReport OnImUserAvatarReport;                     /* 20010 */
  /* This event and 20018 are both posted, so their handlers do not overlap and they run in posting
     order. State the two share needs a lock only when another thread, such as the GUI's, also
     touches it. */
  Im_OnImOfflineStart OnImOfflineStart;                             /* 20017 */
  Im_OnImOfflineEnd OnImOfflineEnd;                                 /* 20018 */
  /* The number lies among those of the Sip record, which has 20701 to 20704 and 20706 to 20712.
     The range of an event number therefore does not tell which family's record receives it; look
     for the slot itself. */
  Im_OnImPhoneFriendCreateResult OnImPhoneFriendCreateResult;       /* 20705 */
  Im_OnImSysNoticeReport OnImSysNoticeReport;                       /* 21201 */
  Im_OnImUserDestroyed OnImUserDestroyed;                           /* 21202 */
  Im_OnImUserCreateValidateCode OnImUserCreateValidateCode;         /* 20019 */
  Im_OnImRegisterPhoneUser OnImRegisterPhoneUser;                   /* 20020 */
  Im_OnImUpdateUserPwd OnImUpdateUserPwd;                           /* 20021 */
} ImCallbacks;

/* The record may be a local variable, since it is read only during the call. The functions it
   points to must stay loaded for as long as events can arrive, so do not point a slot at code in a
   plugin that may be unloaded while the core is running. */
FACADEX_API bool ImRegisterCallbacks(const ImCallbacks* pCallbacks);

/* Configuration queries, answered on the caller's thread. */
/* Whether the configuration lists a module of the type (1 update, 2 conference, 3 video, 4 audio,
   5 chat, 6 whiteboard, 7 file transfer, 8 avatars, 9 SMS); false when nobody answers. */
FACADEX_API bool ImGetHasModule(int nType);
/* Stores the signalling server's address, then its port. */
FACADEX_API void ImSetServerAddressAndPort(const char* szServerAddress, int nPort);
/* Fills szServerAddress (nAddressSize bytes, the text and its terminating zero) with the signalling
   server's address and *pPort with its port (0 when nobody answers). */
FACADEX_API void ImGetServerAddressAndPort(char* szServerAddress, int nAddressSize, int* pPort);
/* Fill szUrl (nUrlSize bytes, the text and its terminating zero) with the web address of the
 * forgotten-password or change-password page. */
FACADEX_API void ImGetForgetPasswordUrl(char* szUrl, int nUrlSize);
/* The size is in bytes, not characters, and includes the terminating zero: an address of 30 bytes
   needs nUrlSize of at least 31. Pass sizeof only for a real array; for a pointer it gives the
   size of the pointer, 8 on a 64-bit target, and not that of the buffer. */
FACADEX_API void ImGetChangePasswordUrl(char* szUrl, int nUrlSize);

/* Requests. */
FACADEX_API void ImLogin(const char* szUser, const char* szPassword, int nOnlineStatus, int nUEType,
                         const char* szUIID, bool bAnonymous);
/* The logout is only queued when this returns. StopFacadex lets no further request handler start,
   so calling it straight afterwards can leave the logout unhandled. Wait for event 20004 first,
   with a time limit of the GUI's own. */
FACADEX_API void ImLogout(void);
FACADEX_API void ImChangeMyStatus(int nStatus, const char* szStatusDesc);
FACADEX_API void ImGetUserBaseInfo(long long nUserID);
/* The last argument is a count and not an end index: after a page of 20 that began at index 0, the
   next page is 20, 20. Event 20009 brings only an XML text, with no keyword or index as arguments,
   so a GUI with several searches under way cannot match answers to requests by the arguments. */
FACADEX_API void ImSearchUsers(const char* szKeyword, int nFromIndex, int nCount);
FACADEX_API void ImChangeMyBaseInfo(const char* szUserXml);
FACADEX_API void ImChangeSystemAvatar(const char* szAvatarName);
/* The bytes at pAvatarAddr may be freed or overwritten as soon as the call returns. The length is
   a signed int, at most 2147483647, so a size_t length needs a range check before it is narrowed. */
FACADEX_API void ImChangeCustomAvatar(const void* pAvatarAddr, int nAvatarLen, const char* szFileExt);
FACADEX_API void ImChangeFriendMemoName(long long nUserID, const char* szNewMemoName);
FACADEX_API void ImCreatePhoneFriend(const char* szPhoneFriendXml);
FACADEX_API void ImDeletePhoneFriend(long long nPhoneFriendUserID);
FACADEX_API void ImUpdatePhoneFriend(long long nPhoneFriendUserID, const char* szPhoneFriendXml);
FACADEX_API void ImCreateValidateCode(const char* szPhoneNumber);
/* The code travels as an int, so leading zeros are lost: a user who types 0042 sends 42. Parse the
   input as decimal, because strtol with base 0 would read 0042 as octal and give 34. */
FACADEX_API void ImRegisterPhoneUser(const char* szPhoneNumber, int nValidateCode);
/* The old password comes first. Both arguments are plain texts, so the compiler does not notice
   when they are swapped. */
FACADEX_API void ImUpdateUserPwd(const char* szOldPassword, const char* szNewPassword);

/* ---- Conf ---- */
typedef void (*Conf_OnConfEnter)(long long nConfID, long long nTime, const char* szConfXml, int nResult);
typedef void (*Conf_OnConfEnterEnd)(long long nConfID);
typedef void (*Conf_OnConfMemberEnter)(long long nConfID, long long nUserID, long long nTime,
                                       const char* szUserXml);
/* The time is second and the user third, the reverse of Conf_OnConfMemberEnter. All of them are
   long long, so a handler body copied from the enter case compiles and takes the time for a user
   id. For conference 7, user 42 and time 1000, enter receives (7, 42, 1000, xml) and exit receives
   (7, 1000, 42). */
typedef void (*Conf_OnConfMemberExit)(long long nConfID, long long nTime, long long nUserID);
typedef void (*Conf_OnConfKicked)(int nReason);
typedef void (*Conf_OnConfNotify)(const char* szConfXml, const char* szSrcUserXml);
typedef void (*Conf_OnConfMuted)(void);
typedef void (*Conf_OnConfChairChanged)(long long nConfID, long long nNewChairID);
typedef void (*Conf_OnConfPermissionApply)(long long nUserID, int nPermissionType);
/* Starts with the same user and type as the apply callback and adds the status. Read
   nPermissionStatus before changing anything on screen, because the arrival of the event does not
   by itself say which state was set. */
typedef void (*Conf_OnConfPermissionGranted)(long long nUserID, int nPermissionType, int nPermissionStatus);
typedef void (*Conf_OnConfSyncVideoOpened)(const char* szVideosXml);
typedef void (*Conf_OnConfSyncVideoPositionChanged)(long long nDstUserID, const char* szDeviceID,
                                                    const char* szPositionXml);
/* Brings the user and the device but no group id, although the ConfCancelSyncVideo request takes
   one. A GUI that files its videos by group has to find the group from the user and device pair. */
typedef void (*Conf_OnConfSyncVideoCanceled)(long long nUserID, const char* szDeviceID);
typedef void (*Conf_OnConfSyncVideoToMobileOpened)(const char* szVideosXml);
typedef void (*Conf_OnConfSyncVideoToMobileCanceled)(long long nUserID, const char* szDeviceID);
typedef void (*Conf_OnConfServerConnected)(void);
typedef void (*Conf_OnConfServerDisconnected)(void);

/* Has 17 slots, as many as ImCallbacks, so both records have the same size. The cbSize check
   cannot tell one from the other; only the parameter type of the register function does, and a
   pointer cast would defeat it. */
typedef struct ConfCallbacks {
  int cbSize;                                                           /* sizeof(ConfCallbacks) */
  Conf_OnConfEnter OnConfEnter;                                         /* 20101 */
  Conf_OnConfEnterEnd OnConfEnterEnd;                                   /* 20115 */
  Conf_OnConfMemberEnter OnConfMemberEnter;                             /* 20102 */
  Conf_OnConfMemberExit OnConfMemberExit;                               /* 20103 */
  Conf_OnConfKicked OnConfKicked;                                       /* 20104 */
  Conf_OnConfNotify OnConfNotify;                                       /* 20105 */
  Conf_OnConfMuted OnConfMuted;                                         /* 20108 */
  Conf_OnConfChairChanged OnConfChairChanged;                           /* 20114 */
  Conf_OnConfPermissionApply OnConfPermissionApply;                     /* 20106 */
  Conf_OnConfPermissionGranted OnConfPermissionGranted;                 /* 20107 */
  Conf_OnConfSyncVideoOpened OnConfSyncVideoOpened;                     /* 20109 */
  Conf_OnConfSyncVideoPositionChanged OnConfSyncVideoPositionChanged;   /* 20111 */
  Conf_OnConfSyncVideoCanceled OnConfSyncVideoCanceled;                 /* 20110 */
  /* Sent on the module's thread, as is 20113, while 20109 to 20111 are posted to the callback
     thread. Handlers of the two kinds can run at the same moment and in either order, so state
     they share needs a lock. */
  Conf_OnConfSyncVideoToMobileOpened OnConfSyncVideoToMobileOpened;     /* 20112 */
  Conf_OnConfSyncVideoToMobileCanceled OnConfSyncVideoToMobileCanceled; /* 20113 */
  Conf_OnConfServerConnected OnConfServerConnected;                     /* 20118 */
  /* The numbers run against the order of the slots here: 20118 is the connected event and 20117
     the disconnected one. Both callbacks take no arguments, so a mix-up compiles and turns the
     connection display upside down. */
  Conf_OnConfServerDisconnected OnConfServerDisconnected;               /* 20117 */
} ConfCallbacks;

FACADEX_API bool ConfRegisterCallbacks(const ConfCallbacks* pCallbacks);
FACADEX_API void ConfEnter(long long nConfID);
FACADEX_API void ConfKickUser(long long nUserID);
FACADEX_API void ConfExit(long long nConfID);
FACADEX_API void ConfApplyPermission(int nType);
/* Names the user whose permission changes. ConfApplyPermission and ConfReleasePermission take only
   a type, so a caller cannot use them on behalf of another user. */
FACADEX_API void ConfGrantPermission(long long nUserID, int nType, int nStatus);
FACADEX_API void ConfReleasePermission(int nType);
FACADEX_API void ConfMute(void);
FACADEX_API void ConfOpenSyncVideo(long long nGroupID, const char* szVideosXml);
/* The first id is a user, with no group in the list. The neighbouring open and cancel requests
   begin with a group id of the same type, so a call copied from one of them compiles with the
   wrong id in first place. */
FACADEX_API void ConfChangeSyncVideoPosition(long long nUserID, const char* szDeviceID,
                                             const char* szPositionXml);
FACADEX_API void ConfCancelSyncVideo(long long nGroupID, long long nUserID, const char* szDeviceID);
FACADEX_API void ConfOpenSyncVideoToMobile(long long nGroupID, const char* szVideosXml);
FACADEX_API void ConfCancelSyncVideoToMobile(long long nGroupID, long long nUserID, const char* szDeviceID);
FACADEX_API void ConfResume(const char* szConfXml, const char* szUsersXml);
FACADEX_API void ConfChangeChair(long long nGroupID, long long nNewChairUserID);
FACADEX_API void ConfEnumMembers(long long nGroupID);
/* The user id comes before the group id, the reverse of ConfCancelSyncVideo and ConfChangeChair.
   Both are long long, so check the order at every call. */
FACADEX_API void ConfQuickEnter(int nUEType, const char* szUser, long long nUserID, long long nGroupID,
                                int nUserRole);

/* ---- Audio ---- */
typedef void (*Audio_OnAudioEnumDevices)(const char* szDevicesXml);
/* The five chat callbacks, from invite to closed, share one parameter list, and the session id is
   what ties an event to a chat. A GUI with more than one chat needs a table keyed by a copy of
   szSessionID, as the pointer is dead after the call. */
typedef void (*Audio_OnAudioChatInvite)(const char* szSessionID, long long nFromUserID);
typedef void (*Audio_OnAudioChatAccepted)(const char* szSessionID, long long nFromUserID);
typedef void (*Audio_OnAudioChatRefused)(const char* szSessionID, long long nFromUserID);
typedef void (*Audio_OnAudioChating)(const char* szSessionID, long long nFromUserID);
typedef void (*Audio_OnAudioChatClosed)(const char* szSessionID, long long nFromUserID);
typedef void (*Audio_OnAudioMicMaxVolume)(int nVolume);
typedef void (*Audio_OnAudioMicCurrentLevel)(int nLevel);
typedef void (*Audio_OnAudioMicMute)(long long nGroupID, long long nUserID, bool bMute);
typedef void (*Audio_OnAudioSpeakerMaxVolume)(long long nGroupID, long long nUserID, int nVolume);
/* Gives the user but no group, while the speaker volume and mute callbacks give both. When one
   user is present in several groups, the level cannot be assigned to one of them from the
   arguments. */
typedef void (*Audio_OnAudioSpeakerCurrentLevel)(long long nUserID, int nLevel);
typedef void (*Audio_OnAudioSpeakerMute)(long long nGroupID, long long nUserID, bool bMute);
typedef void (*Audio_OnAudioRecordStart)(const char* szFileID, int nResult);
typedef void (*Audio_OnAudioRecordStop)(const char* szFileID, const char* szFileName, int nResult);
/* Carries a file name and an nCustomData, as AudioStartPlay does. Giving each play its own number,
   say 1 and 2, lets the GUI tell two plays of the same file apart, which the name alone cannot do. */
typedef void (*Audio_OnAudioPlayStart)(const char* szFileName, int nCustomData, int nResult);
typedef void (*Audio_OnAudioPlayStop)(const char* szFileName, int nCustomData, int nResult);
typedef void (*Audio_OnAudioVoiceActiveDetect)(long long nUserID);
/* The three flags stand in the same order as in AudioSetProperties. All are bool, so only the
   position tells them apart, and a new flag placed anywhere but at the end would shift the meaning
   of existing handlers. */
typedef void (*Audio_OnAudioGetProperties)(bool AGC, bool AEC, bool NS);

/* Holds 18 slots, which makes 8 + 18 * 8 = 152 bytes on a 64-bit target. Its callbacks reach the
   GUI from three kinds of thread: posted events, level reports from module pools, and the volume
   and mute events sent on a module's own thread. State shared between slots therefore needs a lock
   even if the GUI thread never touches it. */
typedef struct AudioCallbacks {
  int cbSize;                                                  /* sizeof(AudioCallbacks) */
  Audio_OnAudioEnumDevices OnAudioEnumDevices;                 /* 20408 */
  Audio_OnAudioChatInvite OnAudioChatInvite;                   /* 20401 */
  Audio_OnAudioChatAccepted OnAudioChatAccepted;               /* 20402 */
  Audio_OnAudioChatRefused OnAudioChatRefused;                 /* 20403 */
  Audio_OnAudioChating OnAudioChating;                         /* 20405 */
  Audio_OnAudioChatClosed OnAudioChatClosed;                   /* 20404 */
  Audio_OnAudioMicMaxVolume OnAudioMicMaxVolume;               /* 20409 */
  /* Level reports run on a pool, so one can overlap another callback, and a later value may be
     handled before an earlier one. Store the newest value and return quickly; a handler that waits
     for the GUI thread keeps a pool thread busy. */
  Audio_OnAudioMicCurrentLevel OnAudioMicCurrentLevel;         /* 20406 */
  /* The module sends this event synchronously and goes on only after the handler returns. Waiting
     here for the GUI thread can lock up both sides if that thread is itself waiting for the
     module, so pass the values on and return. */
  Audio_OnAudioMicMute OnAudioMicMute;                         /* 20411 */
  Audio_OnAudioSpeakerMaxVolume OnAudioSpeakerMaxVolume;       /* 20410 */
  Audio_OnAudioSpeakerCurrentLevel OnAudioSpeakerCurrentLevel; /* 20407 */
  Audio_OnAudioSpeakerMute OnAudioSpeakerMute;                 /* 20412 */
  Audio_OnAudioRecordStart OnAudioRecordStart;                 /* 20414 */
  Audio_OnAudioRecordStop OnAudioRecordStop;                   /* 20415 */
  Audio_OnAudioPlayStart OnAudioPlayStart;                     /* 20416 */
  Audio_OnAudioPlayStop OnAudioPlayStop;                       /* 20417 */
  Audio_OnAudioVoiceActiveDetect OnAudioVoiceActiveDetect;     /* 20413 */
  Audio_OnAudioGetProperties OnAudioGetProperties;             /* 20418 */
} AudioCallbacks;

FACADEX_API bool AudioRegisterCallbacks(const AudioCallbacks* pCallbacks);
/* The caller makes up the session id, since no function returns one. The same text has to go into
   each later call about this chat, and two chats open at once need different texts. */
FACADEX_API void AudioInviteChat(const char* szSessionID, long long nDstUserID);
FACADEX_API void AudioAcceptChat(const char* szSessionID, long long nUserID);
FACADEX_API void AudioRefuseChat(const char* szSessionID, long long nUserID);
FACADEX_API void AudioCloseChat(const char* szSessionID, long long nDstUserID);
FACADEX_API void AudioCancelChat(const char* szSessionID, long long nDstUserID);
/* The flag is the wanted state and not a toggle: true asks for mute and false for sound. Repeating
   a call with the same value asks for the same state again. */
FACADEX_API void AudioMuteSpeaker(long long nGroupID, long long nUserID, bool bMute);
FACADEX_API void AudioMuteMic(long long nGroupID, long long nUserID, bool bMute);
FACADEX_API void AudioSetSpeakerMaxVolume(long long nGroupID, long long nUserID, int nVolume);
FACADEX_API void AudioEnumDevices(void);
/* The input device comes first and the output device second, as in AudioTestDevice. Both are
   texts, so a swap compiles. */
FACADEX_API void AudioSetDefaultDevice(const char* szDeviceIn, const char* szDeviceOut);
FACADEX_API void AudioTestDevice(const char* szDeviceIDIn, const char* szDeviceIDOut);
FACADEX_API void AudioSetMicMaxVolume(int nVolume);
FACADEX_API void AudioStartRecord(const char* szRecordID);
FACADEX_API void AudioStopRecord(const char* szRecordID);
FACADEX_API void AudioStartPlay(const char* szFileName, int nCustomData);
FACADEX_API void AudioStopPlay(void);
/* Sets all three flags at once, so changing one needs the current values of the other two. Call
   AudioGetProperties, wait for event 20418, then send the full set. If the report is (true, false,
   true) and only the second flag is to change, pass (true, true, true). */
FACADEX_API void AudioSetProperties(bool AGC, bool AEC, bool NS);
FACADEX_API void AudioGetProperties(void);

/* ---- Video ---- */
typedef void (*Video_OnVideoEnumDevices)(const char* szDevicesXml, int nCustomData);
typedef void (*Video_OnVideoUserDevices)(long long nUserID, const char* szVideosXml);
/* The five video chat callbacks match their audio counterparts but add a device id. As in the
   audio family they share one parameter list, so a handler in the wrong slot goes unnoticed by the
   compiler. */
typedef void (*Video_OnVideoChatInvite)(const char* szSessionID, long long nFromUserID,
                                        const char* szDeviceID);
typedef void (*Video_OnVideoChatAccepted)(const char* szSessionID, long long nFromUserID,
                                          const char* szDeviceID);
typedef void (*Video_OnVideoChatRefused)(const char* szSessionID, long long nFromUserID,
                                         const char* szDeviceID);
typedef void (*Video_OnVideoChating)(const char* szSessionID, long long nFromUserID, const char* szDeviceID);
typedef void (*Video_OnVideoChatClosed)(const char* szSessionID, long long nFromUserID,
                                        const char* szDeviceID);
/* nCustomData: the value a request passed as nCustomData, handed back as a pointer-sized value. */
typedef void (*Video_OnVideoWindowSet)(const char* szDeviceID, void* nCustomData, void* nViewWindow);
/* The custom value is a number in pointer clothing and not an address, so it must not be
   dereferenced. An nCustomData of 7 in the request arrives as (void*)7, and
   (int)(intptr_t)nCustomData gives 7 again. The step through intptr_t is needed because C++
   rejects a direct cast from a 64-bit pointer to int. */
typedef void (*Video_OnVideoSizeReport)(void* nCustomData, int nVideoWidth, int nVideoHeight);
typedef void (*Video_OnVideoRenderTypeReport)(void* nCustomData, int nRenderType);
typedef void (*Video_OnVideoBitRateReport)(void* nCustomData, int nKbps);
typedef void (*Video_OnVideoCaptureError)(const char* szDeviceID, int nError);
/* The device id and nTextType together say which text the report is about, and
   VideoGetTextSettings takes the same pair. The enabled state is an int here, not a bool. */
typedef void (*Video_OnVideoTextSettingsReport)(const char* szDeviceID, int nTextType, const char* szText,
                                                int nEnabled, const char* szParamsXml);
typedef void (*Video_OnVideoCamCtrlPresetsReport)(const char* szDeviceID, const char* szPresetsXml);
typedef void (*Video_OnVideoCamCtrlCommandsReport)(int nCamType, const char* szCommands);
/* Brings back the port-like nComm value and a result, but neither the device id nor the camera
   type that VideoCamCtrlSetType takes. A GUI that sets up several devices has to remember which
   one it gave each nComm. */
typedef void (*Video_OnVideoCamCtrlSetTypeResult)(int nComm, int nResult);

/* Holds 16 slots, 8 + 16 * 8 = 136 bytes on a 64-bit target. The slots are grouped by subject and
   the numbers jump, as from 20508 to 20525 to 20514, so sorting the fields by number would break
   every GUI already built. */
typedef struct VideoCallbacks {
  int cbSize;                                                      /* sizeof(VideoCallbacks) */
  Video_OnVideoEnumDevices OnVideoEnumDevices;                     /* 20501 */
  Video_OnVideoUserDevices OnVideoUserDevices;                     /* 20502 */
  Video_OnVideoChatInvite OnVideoChatInvite;                       /* 20503 */
  Video_OnVideoChatAccepted OnVideoChatAccepted;                   /* 20504 */
  Video_OnVideoChatRefused OnVideoChatRefused;                     /* 20505 */
  Video_OnVideoChating OnVideoChating;                             /* 20506 */
  /* Sent on the module's thread, while 20503 to 20506 are posted. The close can therefore reach
     the GUI before an event that was posted earlier for the same session, such as 20506. A handler
     has to cope with an event for a session it has already removed, and must not create the
     session anew. */
  Video_OnVideoChatClosed OnVideoChatClosed;                       /* 20507 */
  Video_OnVideoWindowSet OnVideoWindowSet;                         /* 20508 */
  Video_OnVideoSizeReport OnVideoSizeReport;                       /* 20525 */
  Video_OnVideoRenderTypeReport OnVideoRenderTypeReport;           /* 20514 */
  /* Runs on a pool thread, apart from the size and render type reports, which are posted. It can
     arrive while another handler is closing the same view, so look the custom value up under a
     lock and ignore one that is no longer known. */
  Video_OnVideoBitRateReport OnVideoBitRateReport;                 /* 20513 */
  Video_OnVideoCaptureError OnVideoCaptureError;                   /* 20522 */
  Video_OnVideoTextSettingsReport OnVideoTextSettingsReport;       /* 20515 */
  Video_OnVideoCamCtrlPresetsReport OnVideoCamCtrlPresetsReport;   /* 20519 */
  Video_OnVideoCamCtrlCommandsReport OnVideoCamCtrlCommandsReport; /* 20520 */
  Video_OnVideoCamCtrlSetTypeResult OnVideoCamCtrlSetTypeResult;   /* 20521 */
} VideoCallbacks;

FACADEX_API bool VideoRegisterCallbacks(const VideoCallbacks* pCallbacks);
/* Event 20501 gives this value back as an int, unlike the window, size, render type and bit-rate
   callbacks, which pass a pointer-sized one. It needs no conversion in the handler. */
FACADEX_API void VideoEnumDevices(int nCustomData);
FACADEX_API void VideoSetDefaultDevice(const char* szDeviceID);
FACADEX_API void VideoInviteChat(const char* szSessionID, long long nUserID, const char* szDeviceID);
FACADEX_API void VideoAcceptChat(const char* szSessionID, long long nUserID, const char* szDeviceID);
FACADEX_API void VideoRefuseChat(const char* szSessionID, long long nUserID, const char* szDeviceID);
FACADEX_API void VideoCloseChat(const char* szSessionID, long long nUserID, const char* szDeviceID);
FACADEX_API void VideoCancelChat(const char* szSessionID, long long nUserID, const char* szDeviceID);
/* VideoCloseDevice takes the same six arguments, so keep them for as long as the video is open.
   VideoSnapshot, VideoSetVideoFilter and VideoSetRenderType name their video by nCustomData alone,
   so give each open video a number of its own; with two videos numbered 3, such a request would be
   ambiguous. */
FACADEX_API void VideoOpenDevice(int nGroupType, long long nGroupID, int nVideoType, long long nUserID,
                                 const char* szDeviceID, int nCustomData);
FACADEX_API void VideoCloseDevice(int nGroupType, long long nGroupID, int nVideoType, long long nUserID,
                                  const char* szDeviceID, int nCustomData);
FACADEX_API void VideoSetDefaultRenderType(int nRenderType);
/* Four ints follow the device id in the order width, height, frame rate, bit rate. For a 640 by
   480 picture at 15 frames the call begins with (id, 640, 480, 15). The compiler does not notice a
   swap, and VideoSetRemoteCapParam keeps the same order. */
FACADEX_API void VideoSetLocalCapParam(const char* szDeviceID, int nVideoWidth, int nVideoHeight,
                                       int nFrameRate, int nBitRate);
FACADEX_API void VideoSetRemoteCapParam(const char* szDeviceID, int nVideoWidth, int nVideoHeight,
                                        int nFrameRate, int nBitRate);
FACADEX_API void VideoSetVideoFilter(int nCustomData, const char* szFilterName, int nValue);
FACADEX_API void VideoSnapshot(int nCustomData, const char* szFileName);
FACADEX_API void VideoEnableDevice(const char* szDeviceID, int nInUse);
FACADEX_API void VideoCamCtrlGetCommands(int nCamType);
FACADEX_API void VideoCamCtrlGetPresets(const char* szDeviceID);
FACADEX_API void VideoCamCtrlSetType(const char* szDeviceID, int nCamType, int nCamComm);
/* The command and its parameter are separate ints, in that order. The text from event 20520 is
   given per camera type and not per device, so a GUI needs to know the type of a device before it
   can choose a command for it. */
FACADEX_API void VideoCamCtrlSendCommand(const char* szDeviceID, int nCommand, int nCommandParam);
FACADEX_API void VideoCamCtrlSetPreset(const char* szDeviceID, int nPresetNum, const char* szPreset);
FACADEX_API void VideoCamCtrlSetRemotePtz(const char* szDeviceID, int nEnable);
/* The device id and nType name the text to be shown, and VideoDisableText needs the same pair.
   Keep the type together with the text, because the text itself is not a key for turning it off. */
FACADEX_API void VideoEnableText(const char* szDeviceID, int nType, const char* szText,
                                 const char* szParamsXml);
FACADEX_API void VideoDisableText(const char* szDeviceID, int nType);
FACADEX_API void VideoGetTextSettings(const char* szDeviceID, int nType);
FACADEX_API void VideoSetRenderType(int nCustomData, int nRenderType);

/* ---- VideoMixer ---- */
typedef void (*VideoMixer_OnVideoMixerCreated)(const char* szMixerDeviceID, int nMixerLayout, int nMixerWidth,
                                               int nMixerHeight);
typedef void (*VideoMixer_OnVideoMixerDestroyed)(const char* szMixerDeviceID);
/* The position comes with the added event only. The removed event names the mixer, user and
   device, so a GUI that must clear a tile has to remember which position it stored for that
   triple. */
typedef void (*VideoMixer_OnVideoMixerDeviceAdded)(const char* szMixerDeviceID, long long nDstUserID,
                                                   const char* szVideoDeviceID, int nPosition);
typedef void (*VideoMixer_OnVideoMixerDeviceRemoved)(const char* szMixerDeviceID, long long nDstUserID,
                                                     const char* szVideoDeviceID);

/* Has 4 slots, 8 + 4 * 8 = 40 bytes on a 64-bit target, the same size as EmailCallbacks and
   UpdateCallbacks. A matching cbSize is therefore no proof that the right kind of record was
   passed. */
typedef struct VideoMixerCallbacks {
  int cbSize;                                                 /* sizeof(VideoMixerCallbacks) */
  VideoMixer_OnVideoMixerCreated OnVideoMixerCreated;         /* 21601; a trailing frame rate is not passed */
  /* This event and the two device events are posted, while 21601 runs on the module's thread. No
     order is fixed between the created event and these three, so a handler should not take for
     granted that the mixer is already in its table. */
  VideoMixer_OnVideoMixerDestroyed OnVideoMixerDestroyed;     /* 21602 */
  VideoMixer_OnVideoMixerDeviceAdded OnVideoMixerDeviceAdded; /* 21603 */
  VideoMixer_OnVideoMixerDeviceRemoved OnVideoMixerDeviceRemoved; /* 21604 */
} VideoMixerCallbacks;

FACADEX_API bool VideoMixerRegisterCallbacks(const VideoMixerCallbacks* pCallbacks);
/* The caller chooses the mixer id, because nothing is returned, and uses it for the add, remove
   and destroy requests. The frame rate given here does not come back with the created event, so
   keep it if the GUI has to show it. */
FACADEX_API void VideoMixerCreate(const char* szMixerDeviceID, int nVideoMixerLayout, int nVideoWidth,
                                  int nVideoHeight, int nFrameRate);
FACADEX_API void VideoMixerDestroy(const char* szMixerDeviceID);
/* The position belongs to the adding only; VideoMixerRemoveDevice finds the video by mixer, user
   and device. The user id is part of the key because a device id alone is not enough for these
   requests. */
FACADEX_API void VideoMixerAddDevice(const char* szMixerDeviceID, long long nUserID, const char* szDeviceID,
                                     int nPosition);
FACADEX_API void VideoMixerRemoveDevice(const char* szMixerDeviceID, long long nUserID,
                                        const char* szDeviceID);

/* ---- Record ---- */
typedef void (*Record_OnRecordSettingsReport)(const char* szParamsXml);
typedef void (*Record_OnRecordError)(int nErrorCode);
typedef void (*Record_OnRecordStatusChanged)(int nStatus);
typedef void (*Record_OnLocalRecordStartResult)(const char* szFileName, int nResult);
typedef void (*Record_OnLocalRecordStopResult)(const char* szSavePath, int nResult);
typedef void (*Record_OnRecordVodListReport)(long long nConfID, const char* szVodsXml);
typedef void (*Record_fnOnRecordVodAdded)(long long nGroupID, const char* szVodXml);
/* Receives a bare id, while the added and live-broadcast-started callbacks receive an XML text.
   All three have the types (long long, const char*), so check which one a handler expects before
   sharing it between slots. */
typedef void (*Record_fnOnRecordVodDeleted)(long long nGroupID, const char* szVodID);
/* Brings the id and a file name but no group id, although RecordGetVodSnapshot takes one. Remember
   the group under the id when making the request if the handler needs it. */
typedef void (*Record_fnOnRecordVodSnapshotReport)(const char* szVodID, const char* szFileName);
typedef void (*Record_fnOnRecordLiveBroadcastStarted)(long long nGroupID, const char* szVodXml);
typedef void (*Record_fnOnRecordLiveBroadcastStoped)(long long nGroupID, long long nUserID,
                                                     const char* szVodID);

/* Holds 11 slots, 96 bytes on a 64-bit target, as does AppShareCallbacks. Its events come from
   several number ranges, with 20116 among the conference events and 20516 to 20524 among the video
   ones, so a search by range would miss slots. */
typedef struct RecordCallbacks {
  int cbSize;                                           /* sizeof(RecordCallbacks) */
  Record_OnRecordSettingsReport OnRecordSettingsReport; /* 20516 */
  Record_OnRecordError OnRecordError;                   /* 20517 */
  Record_OnRecordStatusChanged OnRecordStatusChanged;   /* 20518; the event's trailing target is not passed */
  Record_OnLocalRecordStartResult OnLocalRecordStartResult;             /* 20523 */
  Record_OnLocalRecordStopResult OnLocalRecordStopResult;               /* 20524 */
  Record_OnRecordVodListReport OnRecordVodListReport;                   /* 20116 */
  Record_fnOnRecordVodAdded fnOnRecordVodAdded;                         /* 21501 */
  Record_fnOnRecordVodDeleted fnOnRecordVodDeleted;                     /* 21502 */
  Record_fnOnRecordVodSnapshotReport fnOnRecordVodSnapshotReport;       /* 21503 */
  Record_fnOnRecordLiveBroadcastStarted fnOnRecordLiveBroadcastStarted; /* 21504 */
  Record_fnOnRecordLiveBroadcastStoped fnOnRecordLiveBroadcastStoped;   /* 21505 */
} RecordCallbacks;

FACADEX_API bool RecordRegisterCallbacks(const RecordCallbacks* pCallbacks);
FACADEX_API void RecordGetRecordSettings(void);
FACADEX_API void RecordSetRecordSettings(const char* szSettingsXml);
/* Takes no file name and returns none. The name comes with event 20523 and the save path with
   20524, and both texts have to be copied inside the handler. */
FACADEX_API void RecordStartLocalRecord(void);
FACADEX_API void RecordStopLocalRecord(void);
/* Names the recording by id, but RecordStopServerRecord takes no argument and so cannot choose
   between two of them. Live broadcasts have a start and stop pair of the same shape, and each stop
   belongs to its own start. */
FACADEX_API void RecordStartServerRecord(const char* szRecordID, const char* szRecordName);
FACADEX_API void RecordStopServerRecord(void);
FACADEX_API void RecordEnumVods(long long nConfID);
FACADEX_API void RecordGetVodSnapshot(long long nGroupID, const char* szVodID, const char* szUrl);
FACADEX_API void RecordDeleteVod(long long nGroupID, const char* szVodID);
FACADEX_API void RecordStartLiveBroadcast(const char* szRecordID, const char* szRecordName);
FACADEX_API void RecordStopLiveBroadcast(void);

/* ---- WBoard ---- */
typedef void (*WBoard_OnWBoardBlankCreated)(int nGroupType, long long nGroupID, const char* szWBoardID,
                                            int nWBRefCount);
typedef void (*WBoard_OnWBoardDocShareCreated)(int nGroupType, long long nGroupID, const char* szWBoardID,
                                               const char* szFileName);
/* The group type and group id go together, since the same pair comes with both created events. Key
   a table of boards by szWBoardID, which the page and data callbacks give without a group. */
typedef void (*WBoard_OnWBoardDestroyed)(int nGroupType, long long nGroupID, const char* szWBoardID);
typedef void (*WBoard_fnOnWBoardEnumServerDocs)(long long nUserID, const char* szDocsXml);
typedef void (*WBoard_fnOnWBoardPageListReport)(const char* szWBoardID, const char* szPagesXml, int nPageID,
                                                int nSubIndex);
typedef void (*WBoard_fnOnWBoardPageBackground)(const char* szWBoardID, int nPageID, const char* szFileName,
                                                int nResult);
typedef void (*WBoard_fnOnWBoardPageAdded)(const char* szWBoardID, int nPageID);
/* The user comes first and the board second, unlike the other page callbacks, which begin with the
   board id. WBoardActivePage has the same order and adds a flag at the end. */
typedef void (*WBoard_fnOnWBoardPageActive)(long long nFromUserID, const char* szWBoardID, int nPageID,
                                            int nSubIndex);
typedef void (*WBoard_fnOnWBoardDynPPTInfoReport)(const char* szWBoardID, const char* szFileName);
typedef void (*WBoard_fnOnWBoardPlaceChanged)(const char* szWBoardID, int nPageID, const char* szPlaceXml);
typedef void (*WBoard_fnOnWBoardDataBegin)(const char* szWBoardID);
typedef void (*WBoard_fnOnWBoardDataEnd)(const char* szWBoardID);
/* The added, append and changed callbacks share one parameter list, so the slot alone says what is
   to be done with the bytes. Copy exactly nDataLen bytes from pData; it is a void pointer with a
   length, and no terminating zero is promised. */
typedef void (*WBoard_fnOnWBoardDataAdded)(const char* szWBoardID, int nPageID, const char* szDataID,
                                           const void* pData, int nDataLen);
typedef void (*WBoard_fnOnWBoardDataAppend)(const char* szWBoardID, int nPageID, const char* szDataID,
                                            const void* pData, int nDataLen);
typedef void (*WBoard_fnOnWBoardDataChanged)(const char* szWBoardID, int nPageID, const char* szDataID,
                                             const void* pData, int nDataLen);
typedef void (*WBoard_fnOnWBoardDataDeleted)(const char* szWBoardID, int nPageID, const char* szDataID);
typedef void (*WBoard_fnOnWBoardPrintBegin)(const char* szWBoardID, const char* szFileName);
typedef void (*WBoard_fnOnWBoardPrintNewPage)(const char* szWBoardID, const char* szFileID, int nPageID);
/* The end event carries a result but no file name, and the cancel event carries only the board id.
   A GUI that shows the name of a print job has to keep it from 20210, keyed by board. */
typedef void (*WBoard_fnOnWBoardPrintEnd)(const char* szWBoardID, int nResult);
typedef void (*WBoard_fnOnWBoardPrintCanceled)(const char* szWBoardID);

/* Holds 20 slots, which makes 8 + 20 * 8 = 168 bytes on a 64-bit target. The three board
   life-cycle events, 21022 to 21024, are numbered apart from the page, data and print events but
   belong to the same record. All of its events are posted, so its handlers run one after another. */
typedef struct WBoardCallbacks {
  int cbSize;                                                   /* sizeof(WBoardCallbacks) */
  WBoard_OnWBoardBlankCreated OnWBoardBlankCreated;             /* 21022 */
  WBoard_OnWBoardDocShareCreated OnWBoardDocShareCreated;       /* 21024 */
  WBoard_OnWBoardDestroyed OnWBoardDestroyed;                   /* 21023 */
  WBoard_fnOnWBoardEnumServerDocs fnOnWBoardEnumServerDocs;     /* 20214 */
  WBoard_fnOnWBoardPageListReport fnOnWBoardPageListReport;     /* 20207 */
  WBoard_fnOnWBoardPageBackground fnOnWBoardPageBackground;     /* 20208 */
  WBoard_fnOnWBoardPageAdded fnOnWBoardPageAdded;               /* 20205 */
  WBoard_fnOnWBoardPageActive fnOnWBoardPageActive;             /* 20206 */
  WBoard_fnOnWBoardDynPPTInfoReport fnOnWBoardDynPPTInfoReport; /* 20209 */
  WBoard_fnOnWBoardPlaceChanged fnOnWBoardPlaceChanged;         /* 20217 */
  WBoard_fnOnWBoardDataBegin fnOnWBoardDataBegin;               /* 20215 */
  WBoard_fnOnWBoardDataEnd fnOnWBoardDataEnd;                   /* 20216 */
  WBoard_fnOnWBoardDataAdded fnOnWBoardDataAdded;               /* 20201 */
  WBoard_fnOnWBoardDataAppend fnOnWBoardDataAppend;             /* 20202 */
  WBoard_fnOnWBoardDataChanged fnOnWBoardDataChanged;           /* 20203 */
  WBoard_fnOnWBoardDataDeleted fnOnWBoardDataDeleted;           /* 20204 */
  WBoard_fnOnWBoardPrintBegin fnOnWBoardPrintBegin;             /* 20210 */
  WBoard_fnOnWBoardPrintNewPage fnOnWBoardPrintNewPage;         /* 20211 */
  WBoard_fnOnWBoardPrintEnd fnOnWBoardPrintEnd;                 /* 20212 */
  WBoard_fnOnWBoardPrintCanceled fnOnWBoardPrintCanceled;       /* 20213 */
} WBoardCallbacks;

FACADEX_API bool WBoardRegisterCallbacks(const WBoardCallbacks* pCallbacks);
/* The board is asked for by index, but the other board functions need its text id. That id arrives
   as szWBoardID with event 21022, so nothing can be drawn or destroyed until the event has come. */
FACADEX_API void WBoardCreateBlank(int nGroupType, long long nGroupID, int nWBoardIndex);
FACADEX_API void WBoardCreateDocShare(int nGroupType, long long nGroupID, const char* szFileName,
                                      bool bSaveToServer);
/* The caller supplies the name, size, page count and address of the document. The size is 64 bits
   wide while the page count is an int, so a size above 2147483647 must not pass through an int
   variable on its way here. */
FACADEX_API void WBoardCreateFromServerDoc(int nGroupType, long long nGroupID, const char* szFileID,
                                           const char* szFileName, long long nFileSize, int nPageCount,
                                           const char* szURL);
FACADEX_API void WBoardDestroy(int nGroupType, long long nGroupID, const char* szWBoardID);
FACADEX_API void WBoardEnumServerDocs(void);
FACADEX_API void WBoardDeleteServerDoc(const char* szDocID);
FACADEX_API void WBoardActivePage(long long nUserID, const char* szWBoardID, int nPageID, int nSubIndex,
                                  bool bNotifyRemote);
/* The length counts bytes of the UTF-8 text, not characters: a text of three letters of which one
   takes 2 bytes has a length of 4. Use strlen or std::string::size(). The append and change
   requests take the same arguments, so only the function name separates adding from replacing. */
FACADEX_API void WBoardAddData(const char* szWBoardID, int nPageID, const char* szDataID,
                               const char* szDataXmlAddr, int nDataLen, bool bNeedReturn);
FACADEX_API void WBoardAppendData(const char* szWBoardID, int nPageID, const char* szDataID,
                                  const char* szDataXmlAddr, int nDataLen, bool bNeedReturn);
FACADEX_API void WBoardChangeData(const char* szWBoardID, int nPageID, const char* szDataID,
                                  const char* szDataXmlAddr, int nDataLen, bool bNeedReturn);
FACADEX_API void WBoardDeleteData(const char* szWBoardID, int nPageID, const char* szDataID);
FACADEX_API void WBoardCancelPrint(const char* szWBoardID);
/* Returns nothing; the file name arrives with event 20208, which repeats the board id and page id.
   Match on both, because several pages can be under way at once. */
FACADEX_API void WBoardDownloadPageBackground(const char* szWBoardID, int nPageID);
FACADEX_API void WBoardChangePlace(const char* szWBoardID, int nPageID, const char* szPlaceXml);

/* ---- FileBox ---- */
typedef void (*FileBox_fnOnFileBoxBaseInfoReport)(int nFileCabType, long long nDestObjectID,
                                                  const char* szFileCabXml);
/* Identified by file box id, while the base info callback is identified by type and object id. To
   apply a change, a GUI has to know which box id belongs to which object. */
typedef void (*FileBox_fnOnFileBoxModify)(long long nFileCabID, const char* szFileCabXml);
typedef void (*FileBox_fnOnFileBoxCreateFolderResult)(long long nUserID, long long nFileCabID,
                                                      long long nParentFolderID, const char* szFolderXml,
                                                      int nResult);
typedef void (*FileBox_fnOnFileBoxDeleteFolderResult)(long long nUserID, long long nFileCabID,
                                                      long long nFolderID, int nResult);
typedef void (*FileBox_fnOnFileBoxEnumFiles)(long long nFileCabID, long long nFolderID,
                                             const char* szFoldersXml, const char* szFilesXml);
typedef void (*FileBox_fnOnFileBoxRenameFolderResult)(long long nUserID, long long nFileCabID,
                                                      long long nFolderID, const char* szNewName,
                                                      int nResult);
/* Three folder ids stand in a row: the old parent, the new parent, and last the folder that was
   moved. When user 9 moves folder 30 from 10 to 20 in box 5, the callback receives (9, 5, 10, 20,
   30, result). The moved folder must not be taken for a parent when the tree is updated. */
typedef void (*FileBox_fnOnFileBoxMoveFolderResult)(long long nUserID, long long nFileCabID,
                                                    long long nFromFolderID, long long nToFolderID,
                                                    long long nFolderID, int nResult);
typedef void (*FileBox_fnOnFileBoxUploadFileResult)(long long nUserID, long long nFileCabID,
                                                    long long nFolderID, const char* szFileXml, int nResult);
typedef void (*FileBox_fnOnFileBoxDeleteFileResult)(long long nUserID, long long nFileCabID,
                                                    long long nFolderID, const char* szFileID, int nResult);
typedef void (*FileBox_fnOnFileBoxRenameFileResult)(long long nUserID, long long nFileCabID,
                                                    long long nFolderID, const char* szFileID,
                                                    const char* szNewName, int nResult);
typedef void (*FileBox_fnOnFileBoxMoveFileResult)(long long nUserID, long long nFileCabID,
                                                  long long nFromFolderID, long long nToFolderID,
                                                  const char* szFileID, int nResult);
/* The one result callback of this family without a user id; its first value is the source box. The
   file id stands between the two places: copying file "f" from box 1, folder 2 to box 3, folder 4
   gives (1, 2, "f", 3, 4, xml, result). */
typedef void (*FileBox_fnOnFileBoxCopyFileResult)(long long nFromFileCabID, long long nFromFolderID,
                                                  const char* szFileID, long long nToFileCabID,
                                                  long long nToFolderID, const char* szFileXml, int nResult);

/* Holds 12 slots, 104 bytes on a 64-bit target, the same as FileTransCallbacks. Apart from the
   base info, modify and listing events, the slots report results, so check nResult before changing
   the tree on screen. */
typedef struct FileBoxCallbacks {
  int cbSize;                                                          /* sizeof(FileBoxCallbacks) */
  FileBox_fnOnFileBoxBaseInfoReport fnOnFileBoxBaseInfoReport;         /* 20301 */
  FileBox_fnOnFileBoxModify fnOnFileBoxModify;                         /* 20302 */
  FileBox_fnOnFileBoxCreateFolderResult fnOnFileBoxCreateFolderResult; /* 20306 */
  FileBox_fnOnFileBoxDeleteFolderResult fnOnFileBoxDeleteFolderResult; /* 20307 */
  FileBox_fnOnFileBoxEnumFiles fnOnFileBoxEnumFiles;                   /* 20305 */
  FileBox_fnOnFileBoxRenameFolderResult fnOnFileBoxRenameFolderResult; /* 20309 */
  FileBox_fnOnFileBoxMoveFolderResult fnOnFileBoxMoveFolderResult;     /* 20311 */
  FileBox_fnOnFileBoxUploadFileResult fnOnFileBoxUploadFileResult;     /* 20303 */
  FileBox_fnOnFileBoxDeleteFileResult fnOnFileBoxDeleteFileResult;     /* 20304 */
  FileBox_fnOnFileBoxRenameFileResult fnOnFileBoxRenameFileResult;     /* 20308 */
  FileBox_fnOnFileBoxMoveFileResult fnOnFileBoxMoveFileResult;         /* 20310 */
  FileBox_fnOnFileBoxCopyFileResult fnOnFileBoxCopyFileResult;         /* 20312 */
} FileBoxCallbacks;

FACADEX_API bool FileBoxRegisterCallbacks(const FileBoxCallbacks* pCallbacks);
FACADEX_API void FileBoxGetBaseInfo(int nFileBoxType, long long nID);
FACADEX_API void FileBoxUploadFile(long long nFileBoxID, long long nFolderID, const char* szFileXml);
FACADEX_API void FileBoxUploadServerFile(long long nFileBoxID, long long nFolderID, const char* szFileID,
                                         const char* szFileXml);
/* The caller has to pass the size of the file as well as its id. Keep the size from the listing,
   since the request has no answer from which it could be read first. */
FACADEX_API void FileBoxDeleteFile(long long nFileBoxID, long long nFolderID, const char* szFileID,
                                   long long nFileSize);
FACADEX_API void FileBoxEnumFiles(long long nFileBoxID, long long nParentFolderID);
FACADEX_API void FileBoxCreateFolder(long long nFileBoxID, long long nParentFolderID,
                                     const char* szFolderName);
FACADEX_API void FileBoxDeleteFolder(long long nFileBoxID, long long nFolderID);
FACADEX_API void FileBoxRenameFile(long long nFileBoxID, long long nFolderID, const char* szFileID,
                                   const char* szNewName);
FACADEX_API void FileBoxRenameFolder(long long nFileBoxID, long long nFolderID, const char* szNewName);
FACADEX_API void FileBoxMoveFile(long long nFileBoxID, long long nFromFolderID, long long nToFolderID,
                                 const char* szFileID);
/* The folder to be moved is the last argument, after both parents, in the same order as in the
   result callback. All four are 64-bit ids, so a wrong order compiles and names other folders. */
FACADEX_API void FileBoxMoveFolder(long long nFileBoxID, long long nFromFolderID, long long nToFolderID,
                                   long long nFolderID);
FACADEX_API void FileBoxCopyFile(long long nFromFileBoxID, long long nFromFolderID, const char* szFileID,
                                 long long nToFileBoxID, long long nToFolderID, const char* szFileXml);
/* No handle is returned, so the box id is the only link to the matching FileBoxSubscribeEnd. Keep
   it for as long as the view is open. */
FACADEX_API void FileBoxSubscribeBegin(long long nFileBoxID);
FACADEX_API void FileBoxSubscribeEnd(long long nFileBoxID);

/* ---- FileTrans ---- */
typedef void (*FileTrans_OnFileTransImFileInvite)(long long nFromUserID, const char* szFileID,
                                                  const char* szFileName, long long nFileBytes,
                                                  const char* szUrl, int nLineType);
typedef void (*FileTrans_OnFileTransImFileAccepted)(const char* szFileID);
typedef void (*FileTrans_OnFileTransImFileRefused)(const char* szFileID);
typedef void (*FileTrans_OnGroupFilesEnumResult)(int nGroupType, long long nGroupID, const char* szFilesXml);
typedef void (*FileTrans_OnGroupFileAdded)(int nGroupType, long long nGroupID, const char* szFileXml);
/* Carries only the file id, while the added callback with the same parameter types carries an XML
   text. Look the file up by id here instead of parsing the text. */
typedef void (*FileTrans_OnGroupFileDeleted)(int nGroupType, long long nGroupID, const char* szFileID);
typedef void (*FileTrans_OnGroupFileRenamed)(int nGroupType, long long nGroupID, const char* szFileID,
                                             const char* szNewName);
typedef void (*FileTrans_OnFileTransBegin)(const char* szFileID, int nTransType, long long nFileSize);
/* Gives no total, so keep nFileSize from the begin event under the file id. Work out the
   percentage in 64 bits and test for zero first: 1500000000 of 3000000000 bytes gives 1500000000 *
   100 / 3000000000 = 50, and the product would overflow an int. The byte count comes before the
   transfer type here, but the type before the size in the begin event. */
typedef void (*FileTrans_OnFileTransProgress)(const char* szFileID, long long nBytesTransed, int nTransType);
typedef void (*FileTrans_OnFileTransEnd)(const char* szFileID, const char* szFileName, long long nFileSize,
                                         int nTransType, const char* szUrl);
typedef void (*FileTrans_OnFileTransFailure)(const char* szFileID, int nErrorCode, int nTransType);
typedef void (*FileTrans_OnFileTransCanceled)(const char* szFileID);

/* Four of the slots, 21018 to 21021, are numbered among the group events, yet they are registered
   here and not with GroupCallbacks. A GUI that shows group files needs this record as well. */
typedef struct FileTransCallbacks {
  int cbSize;                                                    /* sizeof(FileTransCallbacks) */
  FileTrans_OnFileTransImFileInvite OnFileTransImFileInvite;     /* 21101 */
  FileTrans_OnFileTransImFileAccepted OnFileTransImFileAccepted; /* 21102 */
  FileTrans_OnFileTransImFileRefused OnFileTransImFileRefused;   /* 21103 */
  FileTrans_OnGroupFilesEnumResult OnGroupFilesEnumResult;       /* 21020 */
  FileTrans_OnGroupFileAdded OnGroupFileAdded;                   /* 21018 */
  FileTrans_OnGroupFileDeleted OnGroupFileDeleted;               /* 21019 */
  FileTrans_OnGroupFileRenamed OnGroupFileRenamed;               /* 21021 */
  FileTrans_OnFileTransBegin OnFileTransBegin;                   /* 21104 */
  FileTrans_OnFileTransProgress OnFileTransProgress;             /* 21105 */
  FileTrans_OnFileTransEnd OnFileTransEnd;                       /* 21106 */
  FileTrans_OnFileTransFailure OnFileTransFailure;               /* 21108 */
  /* Sent on the module's thread, while begin, progress, end and failure are posted. A progress
     event that was posted before the cancel can still arrive after it, so a handler should drop
     events for a file it has already closed. */
  FileTrans_OnFileTransCanceled OnFileTransCanceled;             /* 21107 */
} FileTransCallbacks;

FACADEX_API bool FileTransRegisterCallbacks(const FileTransCallbacks* pCallbacks);
FACADEX_API void FileTransInviteImFile(long long nUserID, const char* szFileXml, int nFileType);
FACADEX_API void FileTransCancelImFile(const char* szFileID);
FACADEX_API void FileTransAcceptImFile(const char* szFileID, const char* szSaveFileName);
FACADEX_API void FileTransRefuseImFile(const char* szFileID);
/* Sending and receiving have separate close requests, both with only a file id. The GUI has to
   remember the direction of each transfer in order to call the right one. */
FACADEX_API void FileTransCloseSendFile(const char* szFileID);
FACADEX_API void FileTransCloseRecvFile(const char* szFileID);
FACADEX_API void FileTransEnumGroupFiles(int nGroupType, long long nGroupID);
FACADEX_API void FileTransRenameGroupFile(int nGroupType, long long nGroupID, const char* szFileID,
                                          const char* szNewName);
FACADEX_API void FileTransDeleteGroupFile(int nGroupType, long long nGroupID, const char* szFileID);
/* The address comes first and the file id second, and all three texts have the same type. The
   caller's szFileID is also the only name by which the download can later be paused or resumed, so
   it must differ between downloads. */
FACADEX_API void FileTransDownloadFile(const char* szURL, const char* szFileID, const char* szSaveFileName,
                                       int nEncryptType);
FACADEX_API void FileTransPauseDownloadFile(const char* szFileID);
FACADEX_API void FileTransResumeDownloadFile(const char* szFileID);
FACADEX_API void FileTransUploadFile(int nGroupType, long long nGroupID, const char* szFileXml);
FACADEX_API void FileTransUploadFileFromServer(int nGroupType, long long nGroupID, const char* szGroupFileID,
                                               const char* szFileXml);
FACADEX_API void FileTransPauseUploadFile(const char* szFileID);
FACADEX_API void FileTransResumeUploadFile(const char* szFileID);

/* ---- Group ---- */
typedef void (*Group_OnGroupReportAllBegin)(void);
/* Both the begin and the end event are posted, as are the list events of this family, so they are
   handled one at a time in posting order. A GUI can collect what comes between the two and redraw
   once at the end. */
typedef void (*Group_OnGroupReportAllEnd)(void);
typedef void (*Group_OnGroupListReport)(int nGroupType, const char* szGroupsXml);
/* The parent comes before the new group. For a group 12 under parent 5 the handler receives (type,
   5, 12, xml); reading the two ids the other way round would hang the parent under its child. */
typedef void (*Group_OnGroupAdded)(int nGroupType, long long nParentGroupID, long long nGroupID,
                                   const char* szGroupXml);
typedef void (*Group_OnGroupUserListReport)(int nGroupType, long long nGroupID, const char* szUsersXml);
typedef void (*Group_OnGroupUserAdded)(int nGroupType, long long nGroupID, const char* szUserXml);
typedef void (*Group_OnGroupUserDeleted)(int nGroupType, long long nGroupID, long long nUserID);
typedef void (*Group_OnGroupUserInvite)(int nGroupType, const char* szGroupXml, const char* szSrcUserXml,
                                        const char* szReason);
typedef void (*Group_OnGroupBaseInfoReport)(int nGroupType, long long nGroupID, const char* szGroupXml);
typedef void (*Group_OnGroupDestroyed)(int nGroupType, long long nGroupID, bool bMoveUserToRoot);
/* Has the same types as the user-deleted and invite-accepted callbacks, but its last id is the
   administrator and not the user who leaves. A handler shared with the deleted event would remove
   the wrong person from the list. */
typedef void (*Group_OnGroupMeKicked)(int nGroupType, long long nGroupID, long long nAdminUserID);
typedef void (*Group_OnGroupUserMovedTo)(int nGroupType, long long nSrcGroupID, long long nDstGroupID,
                                         long long nUserID);
typedef void (*Group_OnGroupInviteAccepted)(int nGroupType, long long nGroupID, long long nUserID);
typedef void (*Group_OnGroupInviteRefused)(int nGroupType, long long nGroupID, long long nUserID,
                                           const char* szReason);
/* The error code is the last argument, and the event names the group but no user. In contrast, the
   refused callbacks bring a reason as text. */
typedef void (*Group_OnGroupJoinFailure)(int nGroupType, long long nGroupID, int nErrorCode);
typedef void (*Group_OnGroupApplyJoin)(int nGroupType, long long nGroupID, const char* szUserXml,
                                       const char* szReason);
typedef void (*Group_OnGroupApplyAccepted)(int nGroupType, const char* szGroupXml);
typedef void (*Group_OnGroupApplyRefused)(int nGroupType, const char* szGroupXml, const char* szReason);
typedef void (*Group_OnGroupCreateResult)(int nGroupType, long long nGroupID, const char* szGroupXml,
                                          int nResult);
typedef void (*Group_OnGroupSearchResult)(int nGroupType, const char* szGroupXml);
/* Server ids are ints, unlike the 64-bit ids of users and groups. One call carries a server and
   its groups of one type, so the groups have to be filed under both nServerID and nGroupType. */
typedef void (*Group_OnServerListReport)(int nServerID, const char* szServerXml, int nGroupType,
                                         const char* szGroupsXml);
typedef void (*Group_OnServerDeleted)(int nServerID);
typedef void (*Group_OnServerAllDeleted)(void);

/* The largest of the records, with 23 slots, or 8 + 23 * 8 = 192 bytes on a 64-bit target. Events
   20005 and 20006 are numbered among the Im events but are delivered here. */
typedef struct GroupCallbacks {
  int cbSize;                                        /* sizeof(GroupCallbacks) */
  Group_OnGroupReportAllBegin OnGroupReportAllBegin; /* 20005 */
  Group_OnGroupReportAllEnd OnGroupReportAllEnd;     /* 20006 */
  Group_OnGroupListReport OnGroupListReport;         /* 21004 */
  Group_OnGroupAdded OnGroupAdded;                   /* 21006 */
  Group_OnGroupUserListReport OnGroupUserListReport; /* 21009 */
  Group_OnGroupUserAdded OnGroupUserAdded;           /* 21001 */
  Group_OnGroupUserDeleted OnGroupUserDeleted;       /* 21002 */
  Group_OnGroupUserInvite OnGroupUserInvite;         /* 21011 */
  Group_OnGroupBaseInfoReport OnGroupBaseInfoReport; /* 21008 */
  Group_OnGroupDestroyed OnGroupDestroyed;           /* 21007 */
  Group_OnGroupMeKicked OnGroupMeKicked;             /* 21003 */
  Group_OnGroupUserMovedTo OnGroupUserMovedTo;       /* 21010 */
  Group_OnGroupInviteAccepted OnGroupInviteAccepted; /* 21012 */
  Group_OnGroupInviteRefused OnGroupInviteRefused;   /* 21013 */
  Group_OnGroupJoinFailure OnGroupJoinFailure;       /* 21014 */
  Group_OnGroupApplyJoin OnGroupApplyJoin;           /* 21015 */
  Group_OnGroupApplyAccepted OnGroupApplyAccepted;   /* 21016 */
  Group_OnGroupApplyRefused OnGroupApplyRefused;     /* 21017 */
  Group_OnGroupCreateResult OnGroupCreateResult;     /* 21005 */
  Group_OnGroupSearchResult OnGroupSearchResult;     /* 21025 */
  Group_OnServerListReport OnServerListReport;       /* 21701 */
  Group_OnServerDeleted OnServerDeleted;             /* 21702 */
  Group_OnServerAllDeleted OnServerAllDeleted;       /* 21703 */
} GroupCallbacks;

FACADEX_API bool GroupRegisterCallbacks(const GroupCallbacks* pCallbacks);
/* The id of the new group is not returned; it comes with event 21005 together with a result.
   Requests that take a group id have to wait for that event. */
FACADEX_API void GroupCreate(int nGroupType, const char* szGroupXml, const char* szUsersXml);
FACADEX_API void GroupModify(int nGroupType, long long nGroupID, const char* szGroupXml);
FACADEX_API void GroupDestroy(int nGroupType, long long nGroupID);
FACADEX_API void GroupGetBaseInfo(int nGroupType, long long nGroupID);
FACADEX_API void GroupLeave(int nGroupType, long long nGroupID);
/* The group is described by an XML text here and not by an id, as the user-invite callback also
   receives it. The neighbouring requests take a 64-bit id in the same place. */
FACADEX_API void GroupInviteUsers(int nGroupType, const char* szGroupXml, const char* szUsersXml,
                                  const char* szReason);
FACADEX_API void GroupKickUser(int nGroupType, long long nGroupID, long long nUserID);
FACADEX_API void GroupApplyJoin(int nGroupType, long long nGroupID, const char* szReason);
FACADEX_API void GroupAcceptApplyJoin(int nGroupType, long long nGroupID, long long nUserID);
FACADEX_API void GroupRefuseApplyJoin(int nGroupType, long long nGroupID, long long nUserID,
                                      const char* szReason);
FACADEX_API void GroupSearch(int nGroupType, const char* szKeyword, int nFromIndex, int nCount);
FACADEX_API void GroupAcceptInvite(int nGroupType, long long nGroupID, long long nDstUserID);
FACADEX_API void GroupRefuseInvite(int nGroupType, long long nGroupID, long long nDstUserID,
                                   const char* szReason);
/* Source, target and user stand in the same order as in the moved-to callback. All three are long
   long, so moving user 42 from group 5 to group 6 has to be written (type, 5, 6, 42). */
FACADEX_API void GroupMoveUserTo(int nGroupType, long long nFromGroupID, long long nToGroupID,
                                 long long nUserID);

/* ---- Chat ---- */
typedef void (*Chat_OnChatSendTextMesasgeResult)(int nGroupType, long long nGroupID, long long nFromUserID,
                                                 long long nToUserID, const char* szTextID, int nResult);
/* The binary type and id are inserted before the result, so this handler cannot stand in for the
   text one. The id is the link back to the message that was sent, since the send function returned
   nothing. */
typedef void (*Chat_OnChatSendBinaryMessageResult)(int nGroupType, long long nGroupID, long long nFromUserID,
                                                   long long nToUserID, int nBinaryType,
                                                   const char* szBinaryID, int nResult);
/* The text comes as a pointer and a byte count, not as a zero-terminated string. Build a copy by
   length, as in std::string((const char*)pTextData, nTextLen), and do not call strlen on it. */
typedef void (*Chat_OnChatRecvTextMessage)(int nGroupType, long long nGroupID, long long nFromUserID,
                                           long long nToUserID, long long nTime, const char* szTextID,
                                           const void* pTextData, int nTextLen);
typedef void (*Chat_OnChatRecvBinaryMessage)(int nGroupType, long long nGroupID, long long nFromUserID,
                                             long long nToUserID, long long nTime, int nBinaryType,
                                             const char* szBinaryID, const char* szFileName);
typedef void (*Chat_OnChatMonitorRecvBinaryResult)(int nBinaryType, const char* szBinaryID, int nResult);

/* Holds 5 slots, 48 bytes on a 64-bit target. Events 20601 to 20604 are posted, while 20605 runs
   on the module's thread, so the monitor result can overlap a receive handler or come before a
   message event that was posted earlier. */
typedef struct ChatCallbacks {
  int cbSize;                                                       /* sizeof(ChatCallbacks) */
  Chat_OnChatSendTextMesasgeResult OnChatSendTextMesasgeResult;     /* 20603 */
  Chat_OnChatSendBinaryMessageResult OnChatSendBinaryMessageResult; /* 20604 */
  Chat_OnChatRecvTextMessage OnChatRecvTextMessage;                 /* 20601 */
  Chat_OnChatRecvBinaryMessage OnChatRecvBinaryMessage;             /* 20602 */
  Chat_OnChatMonitorRecvBinaryResult OnChatMonitorRecvBinaryResult; /* 20605 */
} ChatCallbacks;

FACADEX_API bool ChatRegisterCallbacks(const ChatCallbacks* pCallbacks);
/* The caller chooses szTextID and finds it again in event 20603, so give each message an id of its
   own. The length is in bytes of UTF-8, without any need for a terminating zero. */
FACADEX_API void ChatSendTextMessage(int nGroupType, long long nGroupID, long long nToUserID,
                                     const char* szTextID, const char* szTextAddr, int nTextLen);
/* Takes a file name and not the bytes, so only the name is copied during the call. The request is
   still waiting when this returns; leave the file in place and unchanged until event 20604 has
   come. */
FACADEX_API void ChatSendBinaryMessage(int nGroupType, long long nGroupID, long long nToUserID,
                                       int nBinaryType, const char* szBinaryID, const char* szFileName);
FACADEX_API void ChatMonitorRecvBinary(int nBinaryType, const char* szBinaryID);

/* ---- AppShare ---- */
typedef void (*AppShare_OnAppShareChatInvite)(const char* szSessionID, long long nFromUserID,
                                              long long nHostUserID);
typedef void (*AppShare_OnAppShareChatAccepted)(const char* szSessionID);
/* Seven callbacks of this family take nothing but a session id, and the destroyed callback has the
   same type with a device id in its place. The compiler cannot tell these apart, so assign each
   slot by field name. */
typedef void (*AppShare_OnAppShareChatRefused)(const char* szSessionID);
typedef void (*AppShare_OnAppShareChatClosed)(const char* szSessionID);
typedef void (*AppShare_OnAppShareControlApply)(const char* szSessionID);
typedef void (*AppShare_OnAppShareControlAccepted)(const char* szSessionID);
typedef void (*AppShare_OnAppShareControlRefused)(const char* szSessionID);
typedef void (*AppShare_OnAppShareControlReleased)(const char* szSessionID);
/* Identified by device id, while the requests for control are identified by session id. A GUI
   needs to know which device belongs to which session before it acts on the data. */
typedef void (*AppShare_OnAppShareRecvControlData)(const char* szDeviceID, const char* szDataXml);
typedef void (*AppShare_OnAppShareCreated)(int nGroupType, long long nGroupID, long long nHostUserID,
                                           const char* szDeviceID);
typedef void (*AppShare_OnAppShareDestroyed)(const char* szDeviceID);

typedef struct AppShareCallbacks {
  int cbSize;                                                   /* sizeof(AppShareCallbacks) */
  AppShare_OnAppShareChatInvite OnAppShareChatInvite;           /* 20901 */
  AppShare_OnAppShareChatAccepted OnAppShareChatAccepted;       /* 20902 */
  AppShare_OnAppShareChatRefused OnAppShareChatRefused;         /* 20903 */
  AppShare_OnAppShareChatClosed OnAppShareChatClosed;           /* 20904 */
  AppShare_OnAppShareControlApply OnAppShareControlApply;       /* 20905 */
  AppShare_OnAppShareControlAccepted OnAppShareControlAccepted; /* 20907 */
  AppShare_OnAppShareControlRefused OnAppShareControlRefused;   /* 20908 */
  /* The number 20906 belongs to the released event, although the slot stands after 20907 and
     20908. Follow the field and not the sequence when adding a case. */
  AppShare_OnAppShareControlReleased OnAppShareControlReleased; /* 20906 */
  AppShare_OnAppShareRecvControlData OnAppShareRecvControlData; /* 20526 */
  AppShare_OnAppShareCreated OnAppShareCreated;                 /* 21028 */
  AppShare_OnAppShareDestroyed OnAppShareDestroyed;             /* 21029 */
} AppShareCallbacks;

FACADEX_API bool AppShareRegisterCallbacks(const AppShareCallbacks* pCallbacks);
/* The invited user comes before the hosting user, and both are long long. Passing the two in the
   wrong order compiles and names the other person as host. */
FACADEX_API void AppShareInviteChat(const char* szSessionID, long long nDstUserID, long long nHostUserID,
                                    int nCustomData);
FACADEX_API void AppShareAcceptChat(const char* szSessionID, int nCustomData);
FACADEX_API void AppShareRefuseChat(const char* szSessionID);
FACADEX_API void AppShareCloseChat(const char* szSessionID);
FACADEX_API void AppShareCancelChat(const char* szSessionID);
FACADEX_API void AppShareApplyControl(const char* szSessionID);
FACADEX_API void AppShareAcceptControl(const char* szSessionID);
FACADEX_API void AppShareRefuseControl(const char* szSessionID);
FACADEX_API void AppShareReleaseControl(const char* szSessionID);
/* The process id and the monitor index are both ints, in that order. The device id that the
   destroy, level and process requests need is not returned; it arrives with event 21028. */
FACADEX_API void AppShareCreate(int nGroupType, long long nGroupID, int nProcessID, int nMonitorIndex);
FACADEX_API void AppShareDestroy(const char* szVideoDeviceID);
FACADEX_API void AppShareSetLevel(const char* szVideoDeviceID, int nLevel);
FACADEX_API void AppShareSetProcessID(const char* szVideoDeviceID, int nProcessID);
FACADEX_API void AppShareStartView(int nGroupType, long long nGroupID, long long nHostUserID,
                                   const char* szVideoDeviceID, int nCustomData);
FACADEX_API void AppShareSendControlData(const char* szVideoDeviceID, const char* szDataXml);

/* ---- Sip ---- */
typedef void (*Sip_OnAudioChatInvite)(const char* szURI, bool bVideo);
/* The flag says whether the call includes video. The invite callback has the same parameter list,
   so the two handlers can be swapped without a compiler message. */
typedef void (*Sip_OnAudioChatAccepted)(const char* szURI, bool bVideo);
typedef void (*Sip_OnSipChatFailure)(const char* szURI, int nErrorCode);
typedef void (*Sip_OnAudioChatClosed)(const char* szURI);
typedef void (*Sip_OnAudioMicMaxVolume)(int nVolume);
typedef void (*Sip_OnAudioMicMute)(bool bMuted);
typedef void (*Sip_OnAudioSpeakerMaxVolume)(int nVolume);
typedef void (*Sip_OnAudioSpeakerMute)(bool bMuted);
/* Reports both levels in one call, speaker first and microphone second. The Audio family has a
   separate callback for each, so a level display shared by the two families needs a small adapter. */
typedef void (*Sip_OnAudioCurrentLevel)(int nSpkLevel, int nMicLevel);
/* The window arrives as an int, while the Video family passes a pointer-sized view window. Do not
   share one handler between them without converting the value. */
typedef void (*Sip_OnSipLocalVideoHwnd)(int hWindow);
typedef void (*Sip_OnSipRemoteVideoHwnd)(int hWindow);
typedef void (*Sip_OnSipH323Invite)(int nGroupType, long long nGroupID, int nSipH323OperType,
                                    const char* szCallURI, long long nSipH323UserID, int nCallStatus);
typedef void (*Sip_OnSipH323Destroy)(int nGroupType, long long nGroupID, int nSipH323OperType,
                                     const char* szURI, long long nSipH323UserID);

/* Several fields have the same names as fields in AudioCallbacks but other parameters:
   OnAudioChatInvite takes a bool here and a user id there. The Sip_ and Audio_ prefixes on the
   types keep the two apart. The record has 13 slots, 112 bytes on a 64-bit target. */
typedef struct SipCallbacks {
  int cbSize;                                          /* sizeof(SipCallbacks) */
  Sip_OnAudioChatInvite OnAudioChatInvite;             /* 20701 */
  Sip_OnAudioChatAccepted OnAudioChatAccepted;         /* 20702 */
  Sip_OnSipChatFailure OnSipChatFailure;               /* 20703 */
  Sip_OnAudioChatClosed OnAudioChatClosed;             /* 20704 */
  Sip_OnAudioMicMaxVolume OnAudioMicMaxVolume;         /* 20706 */
  Sip_OnAudioMicMute OnAudioMicMute;                   /* 20708 */
  Sip_OnAudioSpeakerMaxVolume OnAudioSpeakerMaxVolume; /* 20707 */
  Sip_OnAudioSpeakerMute OnAudioSpeakerMute;           /* 20709 */
  Sip_OnAudioCurrentLevel OnAudioCurrentLevel;         /* 20710 */
  Sip_OnSipLocalVideoHwnd OnSipLocalVideoHwnd;         /* 20711 */
  Sip_OnSipRemoteVideoHwnd OnSipRemoteVideoHwnd;       /* 20712 */
  Sip_OnSipH323Invite OnSipH323Invite;                 /* 21026 */
  Sip_OnSipH323Destroy OnSipH323Destroy;               /* 21027 */
} SipCallbacks;

FACADEX_API bool SipRegisterCallbacks(const SipCallbacks* pCallbacks);
FACADEX_API void SipInviteChat(const char* szURI, bool bVideo);
FACADEX_API void SipAcceptChat(const char* szURI, bool bVideo);
FACADEX_API void SipCloseChat(const char* szURI);
/* The digits are passed as a text, so leading zeros and keys such as * and # are kept. An int
   could not hold them. */
FACADEX_API void SipSecondDial(const char* szURI, const char* szDialNum);
FACADEX_API void SipMuteSpeaker(bool bMute);
FACADEX_API void SipMuteMic(bool bMute);
FACADEX_API void SipSetSpeakerMaxVolume(int nVolume);
FACADEX_API void SipSetMicMaxVolume(int nVolume);
FACADEX_API void SipH323GroupInvite(int nGroupType, long long nGroupID, int nSipH323CallType,
                                    const char* szCallUri, const char* szNickname);
/* Needs the 64-bit member id, which the invite request does not take. It comes with event 21026,
   so keep it from there together with the call address. */
FACADEX_API void SipH323GroupDestroy(int nGroupType, long long nGroupID, int nSipH323CallType,
                                     const char* szCallUri, long long nSipH323UserID);
/* Two user ids stand side by side: first the SIP or H.323 member, then the user who owns the video
   device. The close request takes the same list. The mixer variants replace the user and device
   with a mixer id. */
FACADEX_API void SipH323GroupOpenVideoToSipH323(int nGroupType, long long nGroupID, long long nSipH323UserID,
                                                long long nDstUserID, const char* szDestDeviceID);
FACADEX_API void SipH323GroupCloseVideoToSipH323(int nGroupType, long long nGroupID, long long nSipH323UserID,
                                                 long long nDstUserID, const char* szDestDeviceID);
FACADEX_API void SipH323GroupOpenMixerVideoToSipH323(int nGroupType, long long nGroupID,
                                                     long long nSipH323UserID, const char* szMixerDeviceID);
FACADEX_API void SipH323GroupCloseMixerVideoToSipH323(int nGroupType, long long nGroupID,
                                                      long long nSipH323UserID, const char* szMixerDeviceID);

/* ---- Sms ---- */
typedef void (*Sms_OnSmsSendTextResult)(long long nSessionID, const char* szMobilePhone, bool nResult);
typedef void (*Sms_OnSmsRecvText)(const char* szMobilePhone, const char* szText, long long nTime);

/* Holds 2 slots, 8 + 2 * 8 = 24 bytes on a 64-bit target. The result of the send callback is a
   bool, while the other families report an int, so test it for truth and do not compare it with a
   result code. */
typedef struct SmsCallbacks {
  int cbSize;                                  /* sizeof(SmsCallbacks) */
  Sms_OnSmsSendTextResult OnSmsSendTextResult; /* 20801 */
  Sms_OnSmsRecvText OnSmsRecvText;             /* 20802 */
} SmsCallbacks;

FACADEX_API bool SmsRegisterCallbacks(const SmsCallbacks* pCallbacks);
/* The phones go in as one XML text, but event 20801 names a single phone. Match a result by
   session id and phone together, and do not treat the first one as the answer for the whole
   request. */
FACADEX_API void SmsSendText(long long nSessionID, const char* szPhonesXml, const char* szText);

/* ---- Email ---- */
typedef void (*Email_OnEmailStartDetect)(int nResult);
typedef void (*Email_OnEmailStopDetect)(int nResult);
typedef void (*Email_OnEmailReport)(const char* szMailsXml);
typedef void (*Email_OnEmailTestConnectResult)(int nResult);

/* Three of the four callbacks take a single int, so start, stop and connection test can be mixed
   up without a compiler message. The names differ by little; check each assignment against the
   event number. */
typedef struct EmailCallbacks {
  int cbSize;                                              /* sizeof(EmailCallbacks) */
  Email_OnEmailStartDetect OnEmailStartDetect;             /* 21301 */
  Email_OnEmailStopDetect OnEmailStopDetect;               /* 21302 */
  Email_OnEmailReport OnEmailReport;                       /* 21303 */
  Email_OnEmailTestConnectResult OnEmailTestConnectResult; /* 21304 */
} EmailCallbacks;

FACADEX_API bool EmailRegisterCallbacks(const EmailCallbacks* pCallbacks);
/* The server type, port, interval and maximum count are all ints, spread between the texts and the
   flag. The interval is in seconds: a check every five minutes is 300, and a value in milliseconds
   would be a thousand times too long. */
FACADEX_API void EmailStartDetect(int nMailServerType, const char* szServerUrl, int nPort,
                                  const char* szUserName, const char* szPassword, bool bUseSSL,
                                  int nIntervalSeconds, int nMaxCount);
/* Takes no argument, so it cannot stop one mailbox out of several. */
FACADEX_API void EmailStopDetect(void);
/* Takes the same first six arguments as EmailStartDetect, so a GUI can test the settings before
   using them. The answer is event 21304 and carries only a result; start no second test before it
   has come if the two must be told apart. */
FACADEX_API void EmailTestConnect(int nMailServerType, const char* szServerUrl, int nPort,
                                  const char* szUserName, const char* szPassword, bool bUseSSL);

/* ---- Update ---- */
typedef void (*Update_OnUpdateNewVersionFound)(const char* szSetupFile, const char* szInfoFile);
typedef void (*Update_OnUpdateDownloadBegin)(long long nFileSize);
/* Carries only the number of bytes so far. Keep the size from the begin event to work out a
   percentage, do the sum in 64 bits, and allow for a size of zero before dividing. */
typedef void (*Update_OnUpdateDownloadProgress)(long long nBytesTransed);
typedef void (*Update_OnUpdateDownloadEnd)(int nResult);

/* The events are numbered among the Im ones, 20011 and 20013 to 20015, and 20012 between them is
   the Im connect result. All four are posted, so begin, progress and end are handled in posting
   order. */
typedef struct UpdateCallbacks {
  int cbSize;                                               /* sizeof(UpdateCallbacks) */
  Update_OnUpdateNewVersionFound OnUpdateNewVersionFound;   /* 20011 */
  Update_OnUpdateDownloadBegin OnUpdateDownloadBegin;       /* 20013 */
  Update_OnUpdateDownloadProgress OnUpdateDownloadProgress; /* 20014 */
  Update_OnUpdateDownloadEnd OnUpdateDownloadEnd;           /* 20015 */
} UpdateCallbacks;

FACADEX_API bool UpdateRegisterCallbacks(const UpdateCallbacks* pCallbacks);
FACADEX_API void UpdateStartCheck(void);
FACADEX_API void UpdateStopCheck(void);

/* ---- Vote ---- */
typedef void (*Vote_OnVoteCreated)(const char* szVoteID, const char* szVoteTitle, int nStatus,
                                   int nTotalUserCount, const void* pQuestionsMem, int nQuestionsLen);
typedef void (*Vote_OnVoteDestroyed)(const char* szVoteID);
/* Gives the new title and questions but not the status or the user count, which have events of
   their own. Replace only these parts of the stored vote. The questions are a buffer of
   nQuestionsLen bytes, to be copied by length. */
typedef void (*Vote_OnVoteContentChanged)(const char* szVoteID, const char* szVoteTitle,
                                          const void* pQuestionsMem, int nQuestionsLen);
/* The status event and the user-count event both take a text and an int. A handler in the wrong
   slot would store the number of users as a status. */
typedef void (*Vote_OnVoteStatusChanged)(const char* szVoteID, int nStatus);
typedef void (*Vote_OnVoteTotalUserCountChanged)(const char* szVoteID, int nTotalUserCount);
typedef void (*Vote_OnVoteRecvAnswer)(const char* szVoteID, long long nUserID, const char* szAnswersXml);

/* Holds 6 slots, 8 + 6 * 8 = 56 bytes on a 64-bit target. All of its events are posted, so an
   answer is handled after a created event that was posted before it. */
typedef struct VoteCallbacks {
  int cbSize;                                                   /* sizeof(VoteCallbacks) */
  Vote_OnVoteCreated OnVoteCreated;                             /* 21401 */
  Vote_OnVoteDestroyed OnVoteDestroyed;                         /* 21402 */
  Vote_OnVoteContentChanged OnVoteContentChanged;               /* 21403 */
  Vote_OnVoteStatusChanged OnVoteStatusChanged;                 /* 21404 */
  Vote_OnVoteTotalUserCountChanged OnVoteTotalUserCountChanged; /* 21405 */
  Vote_OnVoteRecvAnswer OnVoteRecvAnswer;                       /* 21406 */
} VoteCallbacks;

FACADEX_API bool VoteRegisterCallbacks(const VoteCallbacks* pCallbacks);
/* The caller makes up the vote id, which the later requests and the vote events carry. The status
   comes before the user count and both are ints, so a vote for 25 users is written (id, subject,
   status, 25, questions, length). The length is in bytes. */
FACADEX_API void VoteCreate(const char* szVoteID, const char* szVoteSubject, int nVoteStatus,
                            int nTotalUserCount, const char* szVoteQuestionsXmlAddr, int nQuestionsLen);
FACADEX_API void VoteDestroy(const char* szVoteID);
FACADEX_API void VoteChangeContent(const char* szVoteID, const char* szVoteSubject,
                                   const char* szQuestionsXmlAddr, int nQuestionsLen);
FACADEX_API void VoteChangeStatus(const char* szVoteID, int nVoteStatus);
FACADEX_API void VoteChangeTotalUserCount(const char* szVoteID, int nTotalUserCount);
/* Sends the answers as a zero-terminated text, so no length is needed, unlike the questions in
   VoteCreate. The sender is not an argument; event 21406 gives the user id beside the answers. */
FACADEX_API void VoteSendAnswer(const char* szVoteID, const char* szAnswersXml);

#ifdef __cplusplus
}
#endif

#endif /* FACADEX_FACADEX_H */
