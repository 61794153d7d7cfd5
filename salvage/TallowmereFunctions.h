#pragma once

// The state and routines that the scan windows and the format manager share
// for the whole run: the custom formats and their file, the format choice,
// and the hand-off to the sibling applications with the preview clean-up.
#include "salvage/CustomFormatFile.h"
#include "salvage/SiblingHandOff.h"
