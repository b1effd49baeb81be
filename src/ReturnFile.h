// The acknowledgement step: once the user has dismissed the box, the runtime
// that started the program learns so from a fresh line in the return file.
#ifndef PELLORY_RETURN_FILE_H
#define PELLORY_RETURN_FILE_H

#include "CString.h"

// Put in front of the shown text, with nothing between them.
extern const char SHOWN_PREFIX[];
// Where the runtime reads the acknowledgement, in the device's file system.
extern const char RETURN_FILE_PATH[];
// Bytes in the narrow copy of the acknowledgement line: at most 255
// characters and a terminating zero byte.
const int NARROW_CAPACITY = 256;

// Replaces the return file's content with SHOWN_PREFIX and shownText as 8-bit
// text (see NarrowLowByte), followed by a line end in the platform's text
// mode. When the file cannot be opened nothing is written and nothing is
// said; write and close results are not examined.
void WriteReturnFile(const CString& shownText);

// Stores the low 8 bits of each code unit of text in buffer, then a zero
// byte: no code-page conversion, so U+00E9 becomes 0xE9, U+20AC becomes 0xAC
// and U+0100 becomes a zero byte. Text that does not fit is cut so that
// nothing is stored beyond capacity bytes; capacity must be at least 1.
void NarrowLowByte(const CString& text, char* buffer, int capacity);

#endif
