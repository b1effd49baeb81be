#include "ShowAndAcknowledge.h"

#include "CString.h"
#include "ReturnFile.h"

const WideChar NO_DATA_TEXT[] = WIDE("No Data!");
const WideChar CAPTION_TEXT[] = WIDE("Pellory");

int ShowAndAcknowledge(ModuleHandle, ModuleHandle, const WideChar* argumentText,
                       int) {
  CString shownText;
  if (argumentText[0] == 0) {
    shownText = NO_DATA_TEXT;
  } else {
    shownText = argumentText;
  }

  // The return file tells the runtime that the user saw the text, so it is
  // written only once a box was really shown and dismissed.
  if (!PlatformMessageBox(shownText, CAPTION_TEXT)) return EXIT_NO_BOX;

  WriteReturnFile(shownText);
  return EXIT_DISMISSED;
}
