#pragma once
// Page values to message arguments and back. What has no counterpart travels as null.

#include "PlatformNames.h"

namespace winkestrix {

// Fills the list with the array's elements (nothing for an empty array).
void CopyV8ArrayToList(CefRefPtr<CefV8Value> array, CefRefPtr<CefListValue> list);
// Stores one element at index: an array as a nested list, then a string, a bool, an int
// or any other number as a double; anything else leaves the entry as it is (null).
void CopyV8ValueToList(CefRefPtr<CefListValue> list, int index, CefRefPtr<CefV8Value> value);
void CopyListToV8Array(CefRefPtr<CefListValue> list, CefRefPtr<CefV8Value> array);
// Stores entry index of the list into the array: bool, int, double and string as
// themselves, a nested list as a nested array, anything else as null.
void CopyListEntryToV8Array(CefRefPtr<CefV8Value> array, int index, CefRefPtr<CefListValue> list);

}  // namespace winkestrix
