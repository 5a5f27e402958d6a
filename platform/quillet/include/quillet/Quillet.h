#pragma once

// Quillet: Palvo's mail library, libPalvoQuillet.so. The e-mail detection
// module loads it at run time from its own folder and binds these exports by
// name; nothing links it. This header declares only their types, their
// names and the library's file name.
//
// Texts are null-terminated UTF-16 (char16_t). Server type 0 is IMAP, 1 is
// POP3. With "use SSL" on, TLS is required: implicit TLS on the usual TLS
// ports (993 for IMAP, 995 for POP3), STARTTLS on any other, and the
// server's certificate is verified against the system's store or the CA
// file set with Quillet_SetCAFile. With it off, STARTTLS is used whenever
// the server offers it (without a certificate check: it keeps the password
// from passive listeners), so the password goes in the clear only to a
// server without TLS. No password ever reaches a log.
//
// Quillet_Connect logs in and lists the inbox; its handle (a small positive
// number, never an address, never reused while the library is loaded)
// serves the header calls until Quillet_Disconnect, which logs out and
// closes the connection. Index 0 is the newest message. Each header call
// hands out three new texts that Quillet_FreeMsgHeaderString releases.
//
// Limits: connecting, securing and logging in take at most 15 s; each
// answer of the server at most 15 s more. Answers are capped before they
// are stored (a header block at 64 KiB, a field at 4 KiB).
//
// Threads: every export may be called from any thread. Calls on one handle
// run one at a time, except Quillet_Disconnect: called while another call
// on the handle waits for the server, it cuts the connection, that call
// fails at once, and the handle is closed.

#include <cstdint>

namespace quillet {

inline constexpr char kLibraryFileName[] = "libPalvoQuillet.so";

inline constexpr int kServerImap = 0;
inline constexpr int kServerPop3 = 1;

inline constexpr char kTestConnectName[] = "Quillet_TestConnect";
inline constexpr char kConnectName[] = "Quillet_Connect";
inline constexpr char kDisconnectName[] = "Quillet_Disconnect";
inline constexpr char kGetMsgHeaderByIndexName[] = "Quillet_GetMsgHeaderByIndex";
inline constexpr char kFreeMsgHeaderStringName[] = "Quillet_FreeMsgHeaderString";
inline constexpr char kSetCAFileName[] = "Quillet_SetCAFile";

// True when the settings connect and log in.
using TestConnectFn = bool (*)(int serverType, const char16_t* server, int port, const char16_t* user,
                               const char16_t* password, bool useSsl);
// True when connected; *handle then names the connection.
using ConnectFn = bool (*)(int serverType, const char16_t* server, int port, const char16_t* user,
                           const char16_t* password, bool useSsl, int* handle);
// True when the handle was open.
using DisconnectFn = bool (*)(int handle);
// True when the index has a message: *date is its "Date" in UTC seconds
// since 1970 (0 when unreadable), the three texts are the sender's address
// and name and the subject, decoded.
using GetMsgHeaderByIndexFn = bool (*)(int handle, int index, std::int64_t* date, char16_t** fromEmail,
                                       char16_t** fromName, char16_t** subject);
// Releases the three texts of one header call; texts it did not hand out
// are left alone.
using FreeMsgHeaderStringFn = bool (*)(int handle, char16_t* fromEmail, char16_t* fromName,
                                       char16_t* subject);
// Optional: the CA file that verifies servers from now on (an absolute
// path), or null or "" for the system's store. False, nothing changed, for
// a file that cannot be read.
using SetCAFileFn = bool (*)(const char16_t* path);

}  // namespace quillet
