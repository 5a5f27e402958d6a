#ifndef FACADEX_TESTS_REQUESTCALLS_H
#define FACADEX_TESTS_REQUESTCALLS_H

/* The request table (hubrix/Requests.def) as data, with a C call of every export:
 * the tests drive the facade with it, and so does palvo-driver. */

#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum FxMode {
  FX_POST,       /* every argument in one posted list */
  FX_SEND,       /* every argument in one sent list; the answer in args[n].b */
  FX_SEND_EACH,  /* one sent list per argument, to msgId then msgId2 */
  FX_SEND_BUFFER /* args[0].out, args[0].n: the output buffer; args[1].port: the port (msgId2) */
};

/* One argument; which fields count depends on its kind. */
typedef struct FxArg {
  const char* s; /* S */
  const void* p; /* Y: the buffer */
  int n;         /* Y: its length; output buffer: its size */
  int i;         /* I */
  long long l;   /* L */
  bool b;        /* B; FX_SEND: the answer */
  char* out;     /* output buffer */
  int* port;     /* output port */
} FxArg;

typedef struct FxRequest {
  const char* name;
  enum FxMode mode;
  int msgId;
  int msgId2;
  const char* kinds; /* one letter per argument: S I L B Y */
  void (*call)(FxArg* args);
} FxRequest;

extern const FxRequest kFxRequests[];
extern const int kFxRequestCount;

#ifdef __cplusplus
}
#endif

#endif
