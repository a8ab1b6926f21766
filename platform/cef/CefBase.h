#pragma once
// Reference counting as the browser library does it: every interface derives virtually
// from CefBase, so an object that implements several keeps one atomic count, and
// CefRefPtr holds a counted reference.

#include <atomic>
#include <cstddef>
#include <utility>

namespace cef {

class CefBase {
public:
    void AddRef() const { m_references.fetch_add(1, std::memory_order_relaxed); }
    // True when this was the last reference (the object is then gone).
    bool Release() const
    {
        if (m_references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            delete this;
            return true;
        }
        return false;
    }
    int GetRefCt() const { return m_references.load(std::memory_order_acquire); }

protected:
    CefBase() = default;
    CefBase(const CefBase&) = delete;
    CefBase& operator=(const CefBase&) = delete;
    virtual ~CefBase() = default;

private:
    mutable std::atomic<int> m_references{0};
};

template <class T>
class CefRefPtr {
public:
    CefRefPtr() = default;
    CefRefPtr(std::nullptr_t) {}
    CefRefPtr(T* object) : m_object(object)
    {
        if (m_object)
            Counted()->AddRef();
    }
    CefRefPtr(const CefRefPtr& other) : CefRefPtr(other.m_object) {}
    CefRefPtr(CefRefPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    template <class U>
    CefRefPtr(const CefRefPtr<U>& other) : CefRefPtr(other.get())
    {
    }
    ~CefRefPtr()
    {
        if (m_object)
            Counted()->Release();
    }
    CefRefPtr& operator=(CefRefPtr other) noexcept
    {
        std::swap(m_object, other.m_object);
        return *this;
    }

    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    operator T*() const { return m_object; }

private:
    // The count itself, even when T declares an AddRef or Release of its own.
    const CefBase* Counted() const { return m_object; }

    T* m_object = nullptr;
};

}  // namespace cef
