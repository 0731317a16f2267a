#pragma once

// The skin kit: palette and skins, fonts, look-and-feel, knob, panel primitives, lamps and caps.
#include "cc/Palette.h"
#include "cc/Fonts.h"
#include "cc/Lamps.h"
#include "cc/LookAndFeel.h"
#include "cc/Knob.h"
#include "cc/Primitives.h"
