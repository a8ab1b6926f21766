#pragma once
// Addresses as the library treats them: a plain file path becomes a file address; a
// file address names a file on disk.

#include <string>

namespace cef {

// How a plain path given as an address loads here: "/a b/x.html" and "C:\a\x.html"
// become file addresses (escaped); anything else stays as it is.
std::string CefAddressForPath(const std::string& address);

}  // namespace cef

namespace cef::detail {

inline std::string NormalizeAddress(const std::string& address) { return CefAddressForPath(address); }
// The scheme in lower case ("" when there is none).
std::string SchemeOf(const std::string& address);
// Schemes the library loads itself; others go to the operating system.
bool IsKnownScheme(const std::string& scheme);
// The path of a file address, its escapes decoded, without query or fragment.
std::string FilePathOf(const std::string& fileAddress);

}  // namespace cef::detail
