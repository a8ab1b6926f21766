#pragma once
// The debug drawing library: colours, marks and the drawing functions.

#include "Drawing.h"
#include "Palette.h"
