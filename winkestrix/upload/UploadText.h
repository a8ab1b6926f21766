#pragma once
// Conversions between the page's UTF-8 and the wide strings of the upload, strict:
// malformed input is refused rather than patched, so a token or a path is sent as
// given or not at all.

#include <string>

namespace winkestrix {

// 0 on success (also when the input converts to nothing), else the system's error
// code; the output is replaced only on success.
int WideToUtf8(const std::wstring& wide, std::string& out);
int Utf8ToWide(const std::string& text, std::wstring& out);

}  // namespace winkestrix
