// Text and path conversions between the host's byte-oriented interfaces and
// the program's UTF-16 text.
#ifndef PELLORY_HOST_TEXT_H
#define PELLORY_HOST_TEXT_H

#include <optional>
#include <string>
#include <string_view>

// Forms a command line the way Windows hands one over: the program name in
// double quotes, then the arguments joined by single blanks, unchanged. A
// program name cannot hold double quotes on the device, so any are dropped
// from argv[0] rather than let them change where the name ends. argv[0] may
// be null (argc 0).
std::u16string CommandLineFromArguments(int argc, const char* const* argv);

// Decodes UTF-8 to UTF-16, characters above U+FFFF as surrogate pairs. Each
// byte that is not part of a well-formed sequence (overlong forms and encoded
// surrogates included) becomes the character of the same value, so that it
// comes back as the same byte in the return file.
std::u16string Utf16FromUtf8(std::string_view bytes);

// Decodes UTF-16 to code points; an unpaired surrogate becomes U+FFFD.
std::u32string CodePointsFromUtf16(std::u16string_view text);

// Encodes code points as UTF-8.
std::string Utf8FromCodePoints(std::u32string_view text);

// The folder the running program lies in, ending in a slash; empty when it
// cannot be known.
std::string ProgramFolder();

// The host folder standing for the device's root: root as configured, where
// a leading "~" (alone or before a slash) stands for home, the home folder of
// the user running the program. None when root needs a home and home is
// empty: there is then no folder to write in.
std::optional<std::string> RootFolder(std::string_view root,
                                      std::string_view home);

// Maps a device path such as "\A\B.ret" onto the host: each backslash
// becomes a slash and root goes in front ("" keeps it at the file system's
// root).
std::string HostPathFromDevicePath(std::string_view root,
                                   std::string_view devicePath);

#endif
