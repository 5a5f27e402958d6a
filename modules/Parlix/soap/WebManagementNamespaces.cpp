// The runtime library (libgsoap++.so) looks up the default namespace table
// and the generated serializer hooks by name, so they stay visible.
#define SOAP_NMAC __attribute__((visibility("default")))
#include "WebManagement.nsmap"
