// The presentation's song: started once, its handle kept for the frame loop and the fade.
#pragma once

#include "tracksound.h"

// The rate the song is mixed at.
constexpr int kMusicMixRate = 44100;

// Null until startMusic has loaded the song; never changes afterwards.
extern FMUSIC_MODULE *musicModule;

// Loads the song, sets it looping and plays it; prints the reason and exits 1 on failure.
void startMusic(const char *path);

// Whether the library's reported version is one the demo runs with (3.75 or later, never NaN).
bool soundLibraryVersionAccepted(float version);
