#pragma once

// The service roles of the stand-in, one header each; this one gathers them.

#include "DbRole.h"
#include "Directory.h"
#include "GroupRole.h"
#include "ImStatusRole.h"
#include "SignallingRole.h"
#include "WebManagerRole.h"
