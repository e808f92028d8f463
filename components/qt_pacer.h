#pragma once
// Waits of the window thread that keep the windows alive: between the
// slices of a wait the window's pending events run, so a wait for the
// server never freezes the screen and closing the program ends it.

#include "pacer.h"

namespace quizora {

class QtPacer : public RealPacer {
public:
    QtPacer();
};

// Runs the pending events once when called on the window thread; nothing
// on any other thread.
void processWindowEvents();

}  // namespace quizora
