#pragma once

// Palvo's network filter layer. A filter is installed on
// a connection with IOHandle::Attach and sees each received data event
// before the sink does.
//
// CreateGatlow(kGatlowPassThrough) passes every event on unchanged: the
// media connections' filter.
//
// CreateGatlow(kGatlowFileBlocks) re-cuts the byte stream of a stored
// encrypted file (an HTTP download's body on a raw connection) into its
// frames (support/FileBlocks) and delivers each frame's ciphertext as one
// data event, however the bytes were split into reads. A frame whose header
// is refused (type, flag, a length of 0, not a multiple of 16 or above
// fileblocks::kMaxCipherText) ends the stream: the sink gets one empty data
// event, which no valid frame gives, and nothing after it.

#include "netio/IOService.h"

inline constexpr int kGatlowPassThrough = 0;
inline constexpr int kGatlowFileBlocks = 1;

// A new filter for Attach, or null for a mode this library does not know.
__attribute__((visibility("default"))) INetFilter* CreateGatlow(int mode);
