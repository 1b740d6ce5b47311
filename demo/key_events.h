// SPDX-License-Identifier: MIT
// The keys the show answers while it runs.
#pragma once

#include "tracksound.h"

// Drains the event queue: Right and Left move the song one order from where the library says it
// is at that moment, Escape sets the quit request; everything else, the close request included,
// is dropped.
void handleKeyEvents(FMUSIC_MODULE *song, bool &quitRequested);
