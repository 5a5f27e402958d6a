#pragma once

// What a media file's streams say before it plays, as libavformat reports
// them: the caller of LumoFile::ConstructFileCapturing sizes the picture
// from it. Any thread.

#include "lumora/MediaSample.h"

// The size of the file's picture stream (path in UTF-8); false when the file
// does not open as media, holds no picture stream or does not tell its size.
LUMORA_EXPORT bool Lumo_ProbeVideoSize(const char* path, int& width, int& height);
