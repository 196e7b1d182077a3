#pragma once

class QWidget;

// Gives back, once the current event has been handled, what a window that has just been
// hidden or minimised held only to be drawn: its image (drawn afresh, at its full size,
// the next time it is shown), the fonts that nothing on screen still uses (looked up
// again where they are used next), and the heap freed since. Does nothing when the
// window has been shown again meanwhile.
void ReleaseHiddenWindowMemory(QWidget *window);
