// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "allnotes/NoteSearch.h"
#include "platform/ClickSound.h"
#include "windows/HoverPoll.h"
#include "windows/NoteWindows.h"
#include "windows/WindowStacking.h"

// What the app hands its note windows, made for one test: the stacking, the
// hover poll over it, a sound that counts its clicks and a search index.
struct TestWindowServices
{
    struct CountingSound : SoundPlayer
    {
        void playClick() override { ++clicks; }
        int clicks = 0;
    };

    WindowStacking stacking;
    HoverPoll hoverPoll{stacking};
    CountingSound sound;
    allnotes::SearchIndex searchIndex;

    NoteWindowServices services() { return {stacking, hoverPoll, sound, searchIndex}; }
};
