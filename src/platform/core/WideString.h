#pragma once

#include <QString>

#include <cstdint>

// COM-style wide strings, laid out exactly as the COM string type so that a host written in C
// can make, read and free them by itself:
//
//     malloc'd block:  [uint32 byte length][UTF-16 units ...][0x0000]
//                                          ^ the BSTR points here
//
// The byte length (twice the number of units, terminator excluded) stands in the four bytes
// just before the first unit, and one null unit follows the last. The whole block comes from
// malloc and starts at the length, so `free((char *)s - 4)` releases it. A null BSTR counts as
// the empty string everywhere, and freeing it does nothing. The text may hold null units of its
// own: the length prefix, not the terminator, says where it ends.
//
// The module's public C header (VNmIcimp.h) repeats this layout with inline helpers, so that an
// outside host needs none of these symbols.
typedef char16_t *BSTR;

// A new string holding `text` up to its null terminator; null gives null.
BSTR SysAllocString(const char16_t *text);
// A new string of `length` units copied from `units` (zero-filled when `units` is null).
// Null when the block cannot be allocated.
BSTR SysAllocStringLen(const char16_t *units, uint32_t length);
// Releases a string made by any of these functions or by the header's helpers; null is a no-op.
void SysFreeString(BSTR string);
// Length in UTF-16 units, read from the prefix; 0 for null.
uint32_t SysStringLen(BSTR string);
// Length in bytes, read from the prefix; 0 for null.
uint32_t SysStringByteLen(BSTR string);

// A new string holding `text`; raises std::bad_alloc when the block cannot be allocated.
BSTR toBstr(const QString &text);
// The text of `string` (empty for null).
QString fromBstr(BSTR string);
// Frees what `*target` held and stores a new string holding `text` in it.
void assignBstr(BSTR *target, const QString &text);
