/* Compiled as C: the public header must serve a C caller. */

#include "RequestCalls.h"

#include "facadex/Facadex.h"

#define FX_ARG_S(k) a[k].s
#define FX_ARG_I(k) a[k].i
#define FX_ARG_L(k) a[k].l
#define FX_ARG_B(k) a[k].b
/* One Y argument takes a single slot of the array but becomes two C arguments, so later ones keep
   their slot numbers: FX_CALL_2(f, Y, I) gives f(a[0].p, a[0].n, a[1].i). */
#define FX_ARG_Y(k) a[k].p, a[k].n

/* FACADEX_POST puts a comma after the name even when no arguments follow, so this form has to
   accept a t0, which it drops. A request of n arguments needs both FX_CALL_n and FX_KINDS_n; they
   end at 8. */
#define FX_CALL_0(f, t0) f()
#define FX_CALL_1(f, t0) f(FX_ARG_##t0(0))
#define FX_CALL_2(f, t0, t1) f(FX_ARG_##t0(0), FX_ARG_##t1(1))
#define FX_CALL_3(f, t0, t1, t2) f(FX_ARG_##t0(0), FX_ARG_##t1(1), FX_ARG_##t2(2))
#define FX_CALL_4(f, t0, t1, t2, t3) f(FX_ARG_##t0(0), FX_ARG_##t1(1), FX_ARG_##t2(2), FX_ARG_##t3(3))
#define FX_CALL_5(f, t0, t1, t2, t3, t4) \
  f(FX_ARG_##t0(0), FX_ARG_##t1(1), FX_ARG_##t2(2), FX_ARG_##t3(3), FX_ARG_##t4(4))
#define FX_CALL_6(f, t0, t1, t2, t3, t4, t5) \
  f(FX_ARG_##t0(0), FX_ARG_##t1(1), FX_ARG_##t2(2), FX_ARG_##t3(3), FX_ARG_##t4(4), FX_ARG_##t5(5))
#define FX_CALL_7(f, t0, t1, t2, t3, t4, t5, t6)                                                    \
  f(FX_ARG_##t0(0), FX_ARG_##t1(1), FX_ARG_##t2(2), FX_ARG_##t3(3), FX_ARG_##t4(4), FX_ARG_##t5(5), \
    FX_ARG_##t6(6))
#define FX_CALL_8(f, t0, t1, t2, t3, t4, t5, t6, t7)                                                \
  f(FX_ARG_##t0(0), FX_ARG_##t1(1), FX_ARG_##t2(2), FX_ARG_##t3(3), FX_ARG_##t4(4), FX_ARG_##t5(5), \
    FX_ARG_##t6(6), FX_ARG_##t7(7))

#define FX_KINDS_0(t0) ""
/* Each letter is stringized on its own and adjacent literals join, so S, I, B yields "SIB". */
#define FX_KINDS_1(t0) #t0
#define FX_KINDS_2(t0, t1) #t0 #t1
#define FX_KINDS_3(t0, t1, t2) #t0 #t1 #t2
#define FX_KINDS_4(t0, t1, t2, t3) #t0 #t1 #t2 #t3
#define FX_KINDS_5(t0, t1, t2, t3, t4) #t0 #t1 #t2 #t3 #t4
#define FX_KINDS_6(t0, t1, t2, t3, t4, t5) #t0 #t1 #t2 #t3 #t4 #t5
#define FX_KINDS_7(t0, t1, t2, t3, t4, t5, t6) #t0 #t1 #t2 #t3 #t4 #t5 #t6
#define FX_KINDS_8(t0, t1, t2, t3, t4, t5, t6, t7) #t0 #t1 #t2 #t3 #t4 #t5 #t6 #t7

/* The calls. */
#define FACADEX_POST(name, id, n, ...) \
  static void Call_##name(FxArg* a) {  \
    (void)a;                           \
    FX_CALL_##n(name, __VA_ARGS__);    \
  }
/* Empty in this pass: these requests get their Call_ functions by hand below. The table names a
   Call_ function for every entry, so an entry added without one does not compile. */
#define FACADEX_SEND(name, id, n, ...)
#define FACADEX_SEND_EACH(name, id, id2, k1, k2)
#define FACADEX_SEND_BUFFER(name, id, id2)
#include "hubrix/Requests.def"
#undef FACADEX_POST
#undef FACADEX_SEND
#undef FACADEX_SEND_EACH
#undef FACADEX_SEND_BUFFER

/* The answer goes in the slot after the last argument, so the caller's array needs two slots here. */
static void Call_ImGetHasModule(FxArg* a) { a[1].b = ImGetHasModule(a[0].i); }
static void Call_ImSetServerAddressAndPort(FxArg* a) { ImSetServerAddressAndPort(a[0].s, a[1].i); }
static void Call_ImGetServerAddressAndPort(FxArg* a) {
  ImGetServerAddressAndPort(a[0].out, a[0].n, a[1].port);
}
static void Call_ImGetForgetPasswordUrl(FxArg* a) { ImGetForgetPasswordUrl(a[0].out, a[0].n); }
static void Call_ImGetChangePasswordUrl(FxArg* a) { ImGetChangePasswordUrl(a[0].out, a[0].n); }

/* The table. */
#define FACADEX_POST(name, id, n, ...) {#name, FX_POST, id, 0, FX_KINDS_##n(__VA_ARGS__), Call_##name},
#define FACADEX_SEND(name, id, n, ...) {#name, FX_SEND, id, 0, FX_KINDS_##n(__VA_ARGS__), Call_##name},
#define FACADEX_SEND_EACH(name, id, id2, k1, k2) {#name, FX_SEND_EACH, id, id2, #k1 #k2, Call_##name},
/* The kinds stay empty because the slots hold outputs, not arguments of a lettered kind. */
#define FACADEX_SEND_BUFFER(name, id, id2) {#name, FX_SEND_BUFFER, id, id2, "", Call_##name},
const FxRequest kFxRequests[] = {
#include "hubrix/Requests.def"
};
#undef FACADEX_POST
#undef FACADEX_SEND
#undef FACADEX_SEND_EACH
#undef FACADEX_SEND_BUFFER

/* Has to be computed here: the header declares the array without its size, so sizeof cannot be
   applied to it elsewhere. */
const int kFxRequestCount = (int)(sizeof(kFxRequests) / sizeof(kFxRequests[0]));
