/* ThreadSanitizer builds of the test programs only. Qt starts a child
 * process (QProcess) with clone(CLONE_VM | CLONE_VFORK): the child runs in
 * the parent's memory and on its thread state until it executes the program,
 * which the runtime of GCC 12 does not know, and after which it misses every
 * later synchronisation of the starting thread (a plain handoff under a mutex
 * is then reported as a race). Such a start becomes an ordinary fork: the
 * child gets a copy, and Qt's child code (descriptors, working folder,
 * execution, its error pipe) works the same on it. Threads and other clones
 * pass unchanged. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <sched.h>
#include <stdarg.h>
#include <sys/types.h>

typedef int (*CloneFn)(int (*)(void*), void*, int, void*, ...);

__attribute__((visibility("default"))) int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...) {
  va_list rest;
  va_start(rest, arg);
  pid_t* parentTid = va_arg(rest, pid_t*);
  void* tls = va_arg(rest, void*);
  pid_t* childTid = va_arg(rest, pid_t*);
  va_end(rest);
  static CloneFn real;
  if (!real) real = (CloneFn)dlsym(RTLD_NEXT, "clone");
  if ((flags & (CLONE_VM | CLONE_VFORK)) == (CLONE_VM | CLONE_VFORK) && !(flags & CLONE_THREAD)) {
    flags &= ~(CLONE_VM | CLONE_VFORK);
  }
  return real(fn, stack, flags, arg, parentTid, tls, childTid);
}
