#pragma once

// The seven exports of libHubrix.so, bound by the facade with dlsym.
//
// InitHubrix       start-up: crash reports, base folder, pools 0 and 1, the
//                  log, the configuration module and every listed module;
//                  returns 0 in every case
// UninitHubrix     shut-down: every module's UninitializeModule, the pools,
//                  the registry
// StopHubrix       the end of the process: the end begins for the modules'
//                  own waits (base/ProcessEnd.h), every pool stops, a busy
//                  worker gets at most HubrixImpl::kPoolStopWait (2 s) and is
//                  then left running; no handler starts afterwards. 1 when
//                  every worker ended, 0 when one was left. The process is
//                  meant to end right after.
// SendCoreMessage  CoreInterface::Invoke
// PostCoreMessage  CoreInterface::Dispatch forced to pool 0 (facade requests)
// Register2Message CoreInterface::Register on pool 1 (GUI callbacks); a null
//                  handler is ignored
// Unregister       CoreInterface::Unregister; a null handler is ignored

#include "hubrix/BusHandler.h"

#define HUBRIX_EXPORT extern "C" __attribute__((visibility("default")))

HUBRIX_EXPORT int InitHubrix(const char* baseDir);
HUBRIX_EXPORT void UninitHubrix();
HUBRIX_EXPORT int StopHubrix();
HUBRIX_EXPORT int SendCoreMessage(int msgId, const char* params);
HUBRIX_EXPORT void PostCoreMessage(int msgId, const char* params, int postFilter);
HUBRIX_EXPORT void Register2Message(int msgId, hubrix::Handler handler, const char* name, void* context);
HUBRIX_EXPORT void Unregister(int msgId, hubrix::Handler handler, int unused, void* context);
