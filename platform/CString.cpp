/*
 * Holds each non-empty string in a heap block of its own, and empty ones in one shared static
 * array. Copying, assigning and joining go through Assign, which builds the new block before it
 * frees the old. A failed allocation or an excessive length ends the process, so callers get no
 * error to check.
 */
#include "CString.h"

#include <limits.h>
#include <string.h>

namespace {

// Compared by address to tell whether m_data must be freed, so it must never reach PlatformFree.
WideChar g_emptyString[1] = {0};

int WideLength(const WideChar* text) {
  const WideChar* end = text;
  while (*end != 0) ++end;
  return static_cast<int>(end - text);
}

PLATFORM_NORETURN void ThrowMemoryException() {
  PlatformExitProcess(KIT_ABORT_EXIT_CODE);
}

}  // namespace

CString::CString() : m_data(g_emptyString), m_length(0) {}

CString::CString(const char* text) : m_data(g_emptyString), m_length(0) {
  size_t length = strlen(text);
  if (length == 0) return;
  // Keeps the length, and the byte count with its terminator, within an int: 1073741822 units take
  // 2147483646 bytes.
  if (length > INT_MAX / 2 - 1) ThrowMemoryException();
  m_data = Allocate(static_cast<int>(length));
  m_length = static_cast<int>(length);
  for (size_t i = 0; i < length; ++i) {
    // Without the cast, byte 0xE9 would widen to 0xFFE9 where char is signed.
    m_data[i] = static_cast<unsigned char>(text[i]);
  }
}

// m_data must point at the shared empty string first, because Assign frees whatever else it finds
// there.
CString::CString(const CString& other) : m_data(g_emptyString), m_length(0) {
  Assign(other.m_data, other.m_length, NULL, 0);
}

CString::~CString() {
  if (m_data != g_emptyString) PlatformFree(m_data);
}

CString& CString::operator=(const WideChar* text) {
  Assign(text, WideLength(text), NULL, 0);
  return *this;
}

CString& CString::operator=(const CString& other) {
  if (this != &other) Assign(other.m_data, other.m_length, NULL, 0);
  return *this;
}

CString operator+(const CString& left, const CString& right) {
  CString result;
  result.Assign(left.m_data, left.m_length, right.m_data, right.m_length);
  return result;
}

int CString::GetLength() const { return m_length; }

WideChar CString::GetAt(int index) const { return m_data[index]; }

CString::operator const WideChar*() const { return m_data; }

void CString::Assign(const WideChar* first, int firstLength,
                     const WideChar* second, int secondLength) {
  // first or second may point into the storage being replaced, so the new
  // storage is filled before the old is released.
  if (secondLength > INT_MAX / 2 - 1 - firstLength) ThrowMemoryException();
  // The check above subtracts instead of adding, so this sum cannot overflow.
  int length = firstLength + secondLength;
  WideChar* data = Allocate(length);
  if (firstLength > 0) memcpy(data, first, firstLength * sizeof(WideChar));
  if (secondLength > 0) {
    memcpy(data + firstLength, second, secondLength * sizeof(WideChar));
  }
  if (m_data != g_emptyString) PlatformFree(m_data);
  m_data = data;
  m_length = length;
}

WideChar* CString::Allocate(int length) {
  // Joining two empty strings ends here too, with nothing allocated.
  if (length == 0) return g_emptyString;
  WideChar* data = static_cast<WideChar*>(
      PlatformAllocate((static_cast<size_t>(length) + 1) * sizeof(WideChar)));
  if (data == NULL) ThrowMemoryException();
  // cppcheck-suppress nullPointerRedundantCheck ; the throw does not return
  data[length] = 0;
  return data;
}
