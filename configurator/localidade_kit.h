// The process locale of the configurator: Qt reads LANG for its own words,
// while the C library keeps the "C" rules for numbers, dates and case, so the
// kit's fixed Brazilian texts and numbers never follow the environment.
#pragma once

// Run right after the QApplication is created (which adopts the environment's
// locale in the C library). Text stays UTF-8.
void FixarLocalidadeKit();
