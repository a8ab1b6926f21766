#pragma once
// Comparing two JSON values whose numbers and texts may have changed form on the way
// (an int read back as a double, a text repaired as valid UTF-8): the caller says when
// two numbers and two texts count as the same.

#include <json/value.h>

#include <string>

// Whole numbers compare exactly: the reader's doubles of the same number past 2^53 can
// differ between its signed and unsigned forms.
inline bool IsWholeNumber(const Json::Value& v)
{
    return v.type() == Json::intValue || v.type() == Json::uintValue;
}

inline bool SameWholeNumber(const Json::Value& a, const Json::Value& b)
{
    if (a.isInt64() && b.isInt64())
        return a.asInt64() == b.asInt64();
    return a.isUInt64() && b.isUInt64() && a.asUInt64() == b.asUInt64();
}

template <class SameNumber, class SameText>
bool SameJson(const Json::Value& a, const Json::Value& b, const SameNumber& sameNumber, const SameText& sameText)
{
    if (IsWholeNumber(a) && IsWholeNumber(b))
        return SameWholeNumber(a, b);
    if (a.isNumeric() && b.isNumeric())
        return sameNumber(a.asDouble(), b.asDouble());
    if (a.type() != b.type())
        return false;
    if (a.isString())
        return sameText(a.asString(), b.asString());
    if (a.isArray() || a.isObject()) {
        if (a.size() != b.size() || (a.isObject() && a.getMemberNames() != b.getMemberNames()))
            return false;
        for (auto ai = a.begin(), bi = b.begin(); ai != a.end(); ++ai, ++bi)
            if (!SameJson(*ai, *bi, sameNumber, sameText))
                return false;
        return true;
    }
    return a == b;
}
