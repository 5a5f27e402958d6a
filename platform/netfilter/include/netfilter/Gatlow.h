#pragma once

// Palvo's network filter layer. A filter is installed on
// a connection with IOHandle::Attach and sees each received data event
// before the sink does.
//
// CreateGatlow(kGatlowPassThrough) passes every event on unchanged: the
// media connections' filter. (Re-cutting an HTTP download of a stored
// encrypted file into its blocks belongs to the file-transfer code and gets
// a mode of its own here when it comes.)

#include "netio/IOService.h"

inline constexpr int kGatlowPassThrough = 0;

// A new filter for Attach, or null for a mode this library does not know.
__attribute__((visibility("default"))) INetFilter* CreateGatlow(int mode);
