// The window's pictures and animations are compiled into the GUI library; a static library
// keeps them only when a program asks for them once, before the first window is built.
#pragma once

void InitWindowResources();
