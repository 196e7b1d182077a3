#pragma once

class QWidget;

// Keeps the window's title bar empty. Qt on X11 puts the application's name into an
// empty title; this clears the window's name properties each time, before the window
// is mapped. Does nothing on other platforms, where an empty title stays empty.
void KeepWindowTitleEmpty(QWidget *window);
