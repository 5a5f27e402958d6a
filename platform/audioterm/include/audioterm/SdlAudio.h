#pragma once

// SDL's audio, shared by every part of the process that opens a device of
// its own (the audio term, the voice message player). SDL starts audio once
// and never shuts it down while the process runs, and SDL does not guard
// opening and closing devices against each other: two threads that open at
// once may be handed the same device. Every SDL_OpenAudioDevice and
// SDL_CloseAudioDevice of the process therefore runs under SdlDeviceMutex.
// No device callback may take it (closing waits for the callback).

#include <mutex>

#include "audioterm/AudioTerm.h"

namespace audioterm {

// Any thread. Starts SDL's audio once per process; false when no audio
// driver works.
AUDIOTERM_EXPORT bool StartSdlAudio();

// Held around every open and close of an SDL audio device.
AUDIOTERM_EXPORT std::mutex& SdlDeviceMutex();

}  // namespace audioterm
