#pragma once
// List, dictionary and binary values. A value stored into another is copied deep, so a
// container never shares its parts with the caller's objects; a nested value read back
// is the container's own and changes with it.

#include "CefBase.h"
#include "CefString.h"

#include <map>
#include <variant>
#include <vector>

namespace cef {

enum CefValueType {
    VTYPE_INVALID = 0,
    VTYPE_NULL,
    VTYPE_BOOL,
    VTYPE_INT,
    VTYPE_DOUBLE,
    VTYPE_STRING,
    VTYPE_BINARY,
    VTYPE_DICTIONARY,
    VTYPE_LIST,
};

class CefBinaryValue;
class CefDictionaryValue;
class CefListValue;

namespace detail {
using Entry = std::variant<std::monostate, bool, int, double, CefString, CefRefPtr<CefBinaryValue>,
                           CefRefPtr<CefDictionaryValue>, CefRefPtr<CefListValue>>;
CefValueType TypeOf(const Entry& entry);
Entry DeepCopy(const Entry& entry);
// The same for an entry handed over: a plain value, a long text say, is moved, not copied.
Entry DeepCopy(Entry&& entry);
}  // namespace detail

class CefBinaryValue : public virtual CefBase {
public:
    static CefRefPtr<CefBinaryValue> Create(const void* data, std::size_t size);
    bool IsValid() const { return true; }
    CefRefPtr<CefBinaryValue> Copy() const;
    std::size_t GetSize() const { return m_bytes.size(); }
    // Copies at most size bytes from offset; returns how many were copied.
    std::size_t GetData(void* buffer, std::size_t size, std::size_t offset) const;

private:
    std::vector<unsigned char> m_bytes;
};

class CefListValue : public virtual CefBase {
public:
    static CefRefPtr<CefListValue> Create();
    bool IsValid() const { return true; }
    CefRefPtr<CefListValue> Copy() const;

    // New entries are null.
    bool SetSize(std::size_t size);
    std::size_t GetSize() const { return m_entries.size(); }
    bool Clear();
    bool Remove(std::size_t index);
    // VTYPE_INVALID past the end.
    CefValueType GetType(std::size_t index) const;

    // A getter of another type than the entry's gives the empty value of its own type.
    bool GetBool(std::size_t index) const;
    int GetInt(std::size_t index) const;
    double GetDouble(std::size_t index) const;
    CefString GetString(std::size_t index) const;
    CefRefPtr<CefBinaryValue> GetBinary(std::size_t index) const;
    CefRefPtr<CefDictionaryValue> GetDictionary(std::size_t index) const;
    CefRefPtr<CefListValue> GetList(std::size_t index) const;

    // Setting past the end grows the list with nulls.
    bool SetNull(std::size_t index);
    bool SetBool(std::size_t index, bool value);
    bool SetInt(std::size_t index, int value);
    bool SetDouble(std::size_t index, double value);
    bool SetString(std::size_t index, const CefString& value);
    bool SetString(std::size_t index, CefString&& value);  // a text handed over is not copied
    bool SetBinary(std::size_t index, CefRefPtr<CefBinaryValue> value);
    bool SetDictionary(std::size_t index, CefRefPtr<CefDictionaryValue> value);
    bool SetList(std::size_t index, CefRefPtr<CefListValue> value);

private:
    bool Set(std::size_t index, detail::Entry entry);
    std::vector<detail::Entry> m_entries;
};

class CefDictionaryValue : public virtual CefBase {
public:
    using KeyList = std::vector<CefString>;

    static CefRefPtr<CefDictionaryValue> Create();
    bool IsValid() const { return true; }
    CefRefPtr<CefDictionaryValue> Copy() const;

    std::size_t GetSize() const { return m_entries.size(); }
    bool Clear();
    bool HasKey(const CefString& key) const { return m_entries.count(key) != 0; }
    bool GetKeys(KeyList& keys) const;
    bool Remove(const CefString& key);
    CefValueType GetType(const CefString& key) const;

    bool GetBool(const CefString& key) const;
    int GetInt(const CefString& key) const;
    double GetDouble(const CefString& key) const;
    CefString GetString(const CefString& key) const;
    CefRefPtr<CefBinaryValue> GetBinary(const CefString& key) const;
    CefRefPtr<CefDictionaryValue> GetDictionary(const CefString& key) const;
    CefRefPtr<CefListValue> GetList(const CefString& key) const;

    bool SetNull(const CefString& key);
    bool SetBool(const CefString& key, bool value);
    bool SetInt(const CefString& key, int value);
    bool SetDouble(const CefString& key, double value);
    bool SetString(const CefString& key, const CefString& value);
    bool SetBinary(const CefString& key, CefRefPtr<CefBinaryValue> value);
    bool SetDictionary(const CefString& key, CefRefPtr<CefDictionaryValue> value);
    bool SetList(const CefString& key, CefRefPtr<CefListValue> value);

private:
    bool Set(const CefString& key, detail::Entry entry);
    std::map<CefString, detail::Entry> m_entries;
};

}  // namespace cef
