// The program's one job: show the argument text and acknowledge it.
#ifndef PELLORY_SHOW_AND_ACKNOWLEDGE_H
#define PELLORY_SHOW_AND_ACKNOWLEDGE_H

#include "ExitCodes.h"
#include "Platform.h"

// Shown in place of an empty argument text.
extern const WideChar NO_DATA_TEXT[];
// The message box's caption.
extern const WideChar CAPTION_TEXT[];

// Shows argumentText (NO_DATA_TEXT when it is empty) in a modal message box
// captioned CAPTION_TEXT, and once the user has dismissed it writes the
// return file. Returns the exit code (ExitCodes.h): EXIT_DISMISSED once the
// box was dismissed, whether or not the file could be written; EXIT_NO_BOX
// when no box could be shown.
// The module handles and the show command are accepted for the platform's
// sake and not used.
int ShowAndAcknowledge(ModuleHandle instance, ModuleHandle previousInstance,
                       const WideChar* argumentText, int showCommand);

#endif
