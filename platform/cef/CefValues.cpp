/*
 * Holds the values of lists and dictionaries in a variant entry whose alternatives follow the
 * VTYPE order from VTYPE_NULL on, so an entry's type is read off its index. Every setter goes
 * through a private Set that deep-copies the entry first, and Copy on a container deep-copies each
 * entry in turn, so a stored container is never the caller's object. Getters share one template
 * that gives the empty value of the asked type for a missing index or key or for an entry of
 * another type.
 */
#include "CefValues.h"

#include <algorithm>
#include <cstring>

namespace cef {
namespace detail {

CefValueType TypeOf(const Entry& entry)
{
    // Index 0 is std::monostate, so a null entry maps to VTYPE_NULL; the table has to follow the
    // alternative order of Entry slot for slot.
    static constexpr CefValueType kTypes[] = {VTYPE_NULL,   VTYPE_BOOL,   VTYPE_INT,        VTYPE_DOUBLE,
                                              VTYPE_STRING, VTYPE_BINARY, VTYPE_DICTIONARY, VTYPE_LIST};
    return kTypes[entry.index()];
}

Entry DeepCopy(const Entry& entry)
{
    // A stored null pointer of a reference type comes back as a null entry, not as a typed null.
    if (auto binary = std::get_if<CefRefPtr<CefBinaryValue>>(&entry))
        return *binary ? Entry((*binary)->Copy()) : Entry();
    if (auto dictionary = std::get_if<CefRefPtr<CefDictionaryValue>>(&entry))
        return *dictionary ? Entry((*dictionary)->Copy()) : Entry();
    if (auto list = std::get_if<CefRefPtr<CefListValue>>(&entry))
        return *list ? Entry((*list)->Copy()) : Entry();
    return entry;
}

Entry DeepCopy(Entry&& entry)
{
    // Reference types go to the copying overload, since moving the pointer would keep the caller's
    // object inside the container.
    if (std::holds_alternative<CefRefPtr<CefBinaryValue>>(entry) ||
        std::holds_alternative<CefRefPtr<CefDictionaryValue>>(entry) ||
        std::holds_alternative<CefRefPtr<CefListValue>>(entry))
        return DeepCopy(static_cast<const Entry&>(entry));
    return std::move(entry);
}

}  // namespace detail

namespace {

template <class T>
T Get(const detail::Entry* entry)
{
    // A missing index or key arrives here as nullptr. A wrong type, say GetInt on a string entry,
    // gives T(), here 0; the same holds for false, 0.0, an empty string and a null pointer.
    if (entry == nullptr)
        return T();
    const T* value = std::get_if<T>(entry);
    return value ? *value : T();
}

}  // namespace

CefRefPtr<CefBinaryValue> CefBinaryValue::Create(const void* data, std::size_t size)
{
    // A null pointer is accepted only with size 0, which gives an empty value.
    if (data == nullptr && size != 0)
        return nullptr;
    CefRefPtr<CefBinaryValue> value = new CefBinaryValue;
    const auto* bytes = static_cast<const unsigned char*>(data);
    value->m_bytes.assign(bytes, bytes + size);
    return value;
}

CefRefPtr<CefBinaryValue> CefBinaryValue::Copy() const { return Create(m_bytes.data(), m_bytes.size()); }

std::size_t CefBinaryValue::GetData(void* buffer, std::size_t size, std::size_t offset) const
{
    // An offset at or past the end copies nothing. Otherwise the count is cut to what is left:
    // with 10 bytes, offset 8 and size 5, min(5, 2) gives 2 bytes.
    if (buffer == nullptr || offset >= m_bytes.size())
        return 0;
    const std::size_t count = std::min(size, m_bytes.size() - offset);
    std::memcpy(buffer, m_bytes.data() + offset, count);
    return count;
}

CefRefPtr<CefListValue> CefListValue::Create() { return new CefListValue; }

CefRefPtr<CefListValue> CefListValue::Copy() const
{
    CefRefPtr<CefListValue> copy = Create();
    // Each entry goes through DeepCopy, so nested containers and binaries in the copy are new
    // objects.
    for (const auto& entry : m_entries)
        copy->m_entries.push_back(detail::DeepCopy(entry));
    return copy;
}

bool CefListValue::SetSize(std::size_t size)
{
    // resize value-initialises new entries, which gives monostate, a null; shrinking drops the
    // tail.
    m_entries.resize(size);
    return true;
}

bool CefListValue::Clear()
{
    m_entries.clear();
    return true;
}

bool CefListValue::Remove(std::size_t index)
{
    if (index >= m_entries.size())
        return false;
    // The later entries move down, so each of their indices falls by one.
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

CefValueType CefListValue::GetType(std::size_t index) const
{
    return index < m_entries.size() ? detail::TypeOf(m_entries[index]) : VTYPE_INVALID;
}

#define MORVEL_LIST_GETTER(Name, Type)                                                     \
    Type CefListValue::Get##Name(std::size_t index) const                                  \
    {                                                                                      \
        return Get<Type>(index < m_entries.size() ? &m_entries[index] : nullptr);          \
    }                                                                                      \
    Type CefDictionaryValue::Get##Name(const CefString& key) const                         \
    {                                                                                      \
        const auto found = m_entries.find(key);                                            \
        return Get<Type>(found == m_entries.end() ? nullptr : &found->second);             \
    }
// Each line defines the getter for both the list and the dictionary; an index past the end or a
// missing key passes nullptr to Get.
MORVEL_LIST_GETTER(Bool, bool)
MORVEL_LIST_GETTER(Int, int)
MORVEL_LIST_GETTER(Double, double)
MORVEL_LIST_GETTER(String, CefString)
MORVEL_LIST_GETTER(Binary, CefRefPtr<CefBinaryValue>)
MORVEL_LIST_GETTER(Dictionary, CefRefPtr<CefDictionaryValue>)
MORVEL_LIST_GETTER(List, CefRefPtr<CefListValue>)
#undef MORVEL_LIST_GETTER

bool CefListValue::Set(std::size_t index, detail::Entry entry)
{
    detail::Entry copy = detail::DeepCopy(std::move(entry));  // before growing: the entry may be this list
    // Setting index 5 of a 2-entry list resizes it to 6, leaving indices 2 to 4 null.
    if (index >= m_entries.size())
        m_entries.resize(index + 1);
    m_entries[index] = std::move(copy);
    return true;
}

bool CefListValue::SetNull(std::size_t index) { return Set(index, std::monostate()); }
bool CefListValue::SetBool(std::size_t index, bool value) { return Set(index, value); }
bool CefListValue::SetInt(std::size_t index, int value) { return Set(index, value); }
bool CefListValue::SetDouble(std::size_t index, double value) { return Set(index, value); }
bool CefListValue::SetString(std::size_t index, const CefString& value) { return Set(index, value); }
bool CefListValue::SetString(std::size_t index, CefString&& value) { return Set(index, std::move(value)); }
bool CefListValue::SetBinary(std::size_t index, CefRefPtr<CefBinaryValue> value)
{
    // A null value fails here without touching the list, since Set is not reached.
    return value && Set(index, value);
}
bool CefListValue::SetDictionary(std::size_t index, CefRefPtr<CefDictionaryValue> value)
{
    return value && Set(index, value);
}
bool CefListValue::SetList(std::size_t index, CefRefPtr<CefListValue> value) { return value && Set(index, value); }

CefRefPtr<CefDictionaryValue> CefDictionaryValue::Create() { return new CefDictionaryValue; }

CefRefPtr<CefDictionaryValue> CefDictionaryValue::Copy() const
{
    CefRefPtr<CefDictionaryValue> copy = Create();
    for (const auto& [key, entry] : m_entries)
        copy->m_entries[key] = detail::DeepCopy(entry);
    return copy;
}

bool CefDictionaryValue::Clear()
{
    m_entries.clear();
    return true;
}

bool CefDictionaryValue::GetKeys(KeyList& keys) const
{
    // Keys are appended to whatever the caller's list already holds, in the map's key order.
    for (const auto& entry : m_entries)
        keys.push_back(entry.first);
    return true;
}

// True only when the key was present.
bool CefDictionaryValue::Remove(const CefString& key) { return m_entries.erase(key) == 1; }

CefValueType CefDictionaryValue::GetType(const CefString& key) const
{
    const auto found = m_entries.find(key);
    return found == m_entries.end() ? VTYPE_INVALID : detail::TypeOf(found->second);
}

bool CefDictionaryValue::Set(const CefString& key, detail::Entry entry)
{
    detail::Entry copy = detail::DeepCopy(std::move(entry));
    // An entry already under that key is replaced, whatever its type.
    m_entries[key] = std::move(copy);
    return true;
}

bool CefDictionaryValue::SetNull(const CefString& key) { return Set(key, std::monostate()); }
bool CefDictionaryValue::SetBool(const CefString& key, bool value) { return Set(key, value); }
bool CefDictionaryValue::SetInt(const CefString& key, int value) { return Set(key, value); }
bool CefDictionaryValue::SetDouble(const CefString& key, double value) { return Set(key, value); }
bool CefDictionaryValue::SetString(const CefString& key, const CefString& value) { return Set(key, value); }
bool CefDictionaryValue::SetBinary(const CefString& key, CefRefPtr<CefBinaryValue> value)
{
    // As for lists, a null value returns false and leaves the dictionary as it was.
    return value && Set(key, value);
}
bool CefDictionaryValue::SetDictionary(const CefString& key, CefRefPtr<CefDictionaryValue> value)
{
    return value && Set(key, value);
}
bool CefDictionaryValue::SetList(const CefString& key, CefRefPtr<CefListValue> value)
{
    return value && Set(key, value);
}

}  // namespace cef
