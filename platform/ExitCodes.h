// Every exit code the program ends with, in one place. A script reads them
// beside the return file: only 0 means the box was shown and dismissed.
#ifndef PELLORY_EXIT_CODES_H
#define PELLORY_EXIT_CODES_H

// The box was dismissed by the user's answer, whether or not the return
// file could be written.
const int EXIT_DISMISSED = 0;

// No box could be shown (no display and no terminal, or the terminal went
// away), the display was lost while it was up, or another program closed
// it: nothing was acknowledged and the return file was left as it was.
const int EXIT_NO_BOX = 1;

// The kit's abort path, taken when memory for a string cannot be had.
// Nothing catches the kit's memory exception, so the process ends there,
// before anything further happens.
const int KIT_ABORT_EXIT_CODE = 3;

#endif
