// A stand-in module for the tests: a shared object that links the schema like every module does.

#include "message.pb.h"

extern "C" __attribute__((visibility("default"))) const void* PalvoProtoProbeDescriptor() {
  return QuarvMessage::descriptor();
}
