// The program's one job: show the argument text and acknowledge it.
#ifndef PELLORY_SHOW_AND_ACKNOWLEDGE_H
#define PELLORY_SHOW_AND_ACKNOWLEDGE_H

#include "Platform.h"

// Shown in place of an empty argument text.
extern const WideChar NO_DATA_TEXT[];
// The message box's caption.
extern const WideChar CAPTION_TEXT[];

// Exit code of a run in which no box could be shown: nothing was
// acknowledged and the return file was left as it was.
const int EXIT_NO_BOX = 1;

// Shows argumentText (NO_DATA_TEXT when it is empty) in a modal message box
// captioned CAPTION_TEXT, and once the user has dismissed it writes the
// return file. Returns the exit code: 0 once the box was dismissed, whether
// or not the file could be written; EXIT_NO_BOX when no box could be shown.
// The module handles and the show command are accepted for the platform's
// sake and not used.
int ShowAndAcknowledge(ModuleHandle instance, ModuleHandle previousInstance,
                       const WideChar* argumentText, int showCommand);

#endif
