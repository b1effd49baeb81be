// A stand-in for the wide string class of the device's application kit,
// offering exactly the operations the program uses, with the same meaning.
// The device build uses the kit's own class instead.
#ifndef PELLORY_CSTRING_H
#define PELLORY_CSTRING_H

#include "ExitCodes.h"
#include "Platform.h"

class CString {
 public:
  // An empty string. Allocates nothing.
  CString();
  // A string made from 8-bit text, each byte widened to the code unit of the
  // same value.
  explicit CString(const char* text);
  CString(const CString& other);
  ~CString();

  // Replaces the contents with a zero-terminated wide string.
  CString& operator=(const WideChar* text);
  CString& operator=(const CString& other);

  // The left operand's characters followed by the right operand's.
  friend CString operator+(const CString& left, const CString& right);

  // The number of UTF-16 code units, not counting the terminator.
  int GetLength() const;
  // The code unit at index, 0 <= index < GetLength().
  WideChar GetAt(int index) const;
  // The contents as a zero-terminated wide string, valid while the string
  // lives and is not changed.
  operator const WideChar*() const;

 private:
  // Takes fresh storage for length units and a terminator, copies them from
  // first and second in turn and releases the old storage.
  void Assign(const WideChar* first, int firstLength, const WideChar* second,
              int secondLength);

  // Storage for length units and a terminator, already terminated; the
  // shared empty string when length is 0. Aborts when none can be had.
  static WideChar* Allocate(int length);

  WideChar* m_data;
  int m_length;
};

#endif
