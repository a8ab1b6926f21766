#pragma once
// File addresses as the web view takes them ("file:///a/b%20c/index.html") and the
// NSURL path operations the system uses on addresses.

#include <optional>
#include <string>

namespace cocoa {

// An absolute path as a file address, every byte outside the unreserved set and '/' escaped.
std::string FileUrlFromPath(const std::string& absolutePath);
// The path of a "file:" address with no host or "localhost"; null for any other address.
std::optional<std::string> PathFromFileUrl(const std::string& url);
// The last component of the address's path, unescaped ("index.html"); "/" for a root.
std::string LastPathComponent(const std::string& url);

}  // namespace cocoa
