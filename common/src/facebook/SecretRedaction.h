#pragma once
// The one place that hides login secrets in what the programs log or show: the values
// of "access_token", "oauth_token" and "oauth_verifier" in any address or text, and
// any secret value the caller already holds.

#include <string>
#include <string_view>
#include <vector>

namespace facebook {

// What a hidden value reads as.
inline constexpr std::string_view kRedactedValue = "***";

// `text` with the value after each secret key (key=value, key%3Dvalue, "key":"value")
// and every occurrence of a non-empty known secret replaced by kRedactedValue. A text
// handed over with nothing to hide comes back without a copy.
std::string RedactSecrets(std::string text, const std::vector<std::string>& knownSecrets = {});

}  // namespace facebook
