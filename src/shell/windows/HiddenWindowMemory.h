#pragma once

class QWidget;

// Gives back, once the current event has been handled, what a window that has just been
// hidden or minimised held only to be drawn: its image (drawn afresh, at its full size,
// the next time it is shown), and the heap freed since. Public calls only. Does nothing
// when the window has been shown again meanwhile.
void ReleaseHiddenWindowMemory(QWidget *window);
