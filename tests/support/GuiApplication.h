#pragma once

// The one widget application of a test program, made at the first call (not
// when the test list is read at build time, when no display is there). A
// program meant for an X server that finds no display falls back to Qt's
// offscreen platform; its screenshot tests then skip (see OnX11).
void EnsureGuiApplication();
