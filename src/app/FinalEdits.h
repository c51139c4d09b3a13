// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class EditorPool;
class NoteStore;

// Before the last save: keys the app has taken but a live editor page has
// not yet reported back (the page works through them one at a time) reach
// the store. In rounds, every live page runs everything sent to it so far;
// once two rounds in a row bring no change to the notes, or `budgetMs` is
// up, it returns. Runs the event loop meanwhile.
namespace finaledits {

constexpr int kBudgetMs = 500;

// Returns the number of rounds run (0 when no page was live).
int collect(EditorPool *pool, NoteStore &store, int budgetMs = kBudgetMs);

} // namespace finaledits
