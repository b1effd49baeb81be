// Builds without a desktop toolkit show the terminal box only.
#include "DesktopBox.h"

DesktopBoxResult ShowDesktopBox(std::u16string_view, std::u16string_view,
                                DesktopBoxEnd, char (&)[kLoadProblemSize]) {
  return DesktopBoxResult::kUnavailable;
}
