/*
 * Hides secrets in text. Known secret values are replaced wherever they occur, longest first. Then
 * a scan masks the value that follows each secret key and a separator. Keys match in any letter
 * case, and a value runs up to a delimiter.
 */
#include "SecretRedaction.h"

#include <algorithm>
#include <cctype>

namespace facebook {
namespace {

constexpr std::string_view kSecretKeys[] = {"access_token", "oauth_token", "oauth_verifier"};

bool StartsWithNoCase(std::string_view text, size_t at, std::string_view word)
{
    // Requires at ≤ text.size(), which every caller keeps. The text is lowercased, so `word` must
    // be given in lowercase.
    if (text.size() - at < word.size())
        return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[at + i])) != word[i])
            return false;
    return true;
}

size_t SkipSpaces(std::string_view text, size_t at)
{
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    return at;
}

// Where the value after a key starts, or npos when no separator follows the key.
size_t ValueStart(std::string_view text, size_t afterKey)
{
    size_t at = afterKey;
    // Skips the quote that closes a JSON key. For "access_token": "abc" the value starts at 'a'.
    if (at < text.size() && (text[at] == '"' || text[at] == '\''))
        ++at;
    at = SkipSpaces(text, at);
    if (at < text.size() && (text[at] == '=' || text[at] == ':'))
        ++at;
    else if (StartsWithNoCase(text, at, "%3d"))
        at += 3;
    else
        return std::string_view::npos;
    at = SkipSpaces(text, at);
    if (at < text.size() && (text[at] == '"' || text[at] == '\''))
        ++at;
    return at;
}

bool EndsValue(std::string_view text, size_t at)
{
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (std::isspace(c) || std::iscntrl(c))
        return true;
    switch (c) {
    case '&': case '#': case '"': case '\'': case '<': case '>': case ';': case ',':
    case ')': case ']': case '}': case '\\':
        return true;
    default:
        // An encoded '&' or '#' ends a value inside an encoded address.
        return StartsWithNoCase(text, at, "%26") || StartsWithNoCase(text, at, "%23");
    }
}

// A text without a secret key is given back as it came: a long line is not copied.
std::string MaskKeyedValues(std::string text)
{
    std::string out;
    bool changed = false;
    size_t copied = 0;  // the text before this is in out
    size_t at = 0;
    while (at < text.size()) {
        std::string_view key;
        for (std::string_view k : kSecretKeys)
            if (StartsWithNoCase(text, at, k))
                key = k;
        // A key with no separator after it, such as a bare mention of access_token, is passed over
        // one character at a time.
        const size_t valueAt = key.empty() ? std::string_view::npos : ValueStart(text, at + key.size());
        if (valueAt == std::string_view::npos) {
            ++at;
            continue;
        }
        size_t end = valueAt;
        while (end < text.size() && !EndsValue(text, end))
            ++end;
        if (!changed)
            out.reserve(text.size());
        changed = true;
        out.append(text, copied, valueAt - copied);
        // An empty value gets no mask, but the text still counts as changed and is copied.
        if (end > valueAt)
            out += kRedactedValue;
        // The scan resumes at the delimiter, so "access_token=abc&x=1" becomes
        // "access_token=***&x=1".
        at = copied = end;
    }
    if (!changed)
        return text;
    out.append(text, copied, std::string::npos);
    return out;
}

void MaskOccurrences(std::string& text, const std::string& secret)
{
    if (secret.empty())
        return;
    size_t at = 0;
    while ((at = text.find(secret, at)) != std::string::npos) {
        text.replace(at, secret.size(), kRedactedValue);
        // Skipping past the inserted mask keeps a secret that occurs within the mask itself from
        // being found again forever.
        at += kRedactedValue.size();
    }
}

}  // namespace

std::string RedactSecrets(std::string text, const std::vector<std::string>& knownSecrets)
{
    // Longest first, so a secret that contains another is hidden whole.
    std::vector<std::string> secrets = knownSecrets;
    // With "abc" masked before "abcdef", the text "abcdef" would keep "def" in the open.
    std::sort(secrets.begin(), secrets.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& secret : secrets)
        MaskOccurrences(text, secret);
    return MaskKeyedValues(std::move(text));
}

}  // namespace facebook
