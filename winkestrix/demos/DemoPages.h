#pragma once
// The texts and pictures of the demonstration resources.

#include <cstddef>

namespace winkestrix::demo {

extern const char kBindingPage[];
extern const char kDialogsPage[];
extern const char kLocalStoragePage[];
extern const char kXmlHttpRequestPage[];
extern const char kDomAccessPage[];
extern const unsigned char kLogoImage[];      // PNG, 275 by 95
extern const std::size_t kLogoImageSize;
extern const unsigned char kBadgeImage[];     // PNG, 100 by 101
extern const std::size_t kBadgeImageSize;

}  // namespace winkestrix::demo
