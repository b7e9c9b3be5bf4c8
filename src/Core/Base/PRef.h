#pragma once
#include <cstddef>
#include <type_traits>
#include <utility>

// A counted reference to a CPObject (or a class derived from it). Null by default.
//
// Assignment releases the held object first, then adds a reference to the new one: assigning a
// reference to itself while it holds the only count queues the object and revives it at once,
// which is harmless because release never deletes (see CPObject).
template <class T>
class CPRef {
public:
    CPRef() = default;
    CPRef(std::nullptr_t) {}
    // Implicit on purpose: a task or object can be handed straight to a function taking a CPRef.
    CPRef(T* object) : m_object(object) { if (m_object) m_object->AddRef(); }
    CPRef(const CPRef& other) : m_object(other.m_object) { if (m_object) m_object->AddRef(); }
    CPRef(CPRef&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    CPRef(const CPRef<U>& other) : CPRef(other.Get()) {}
    ~CPRef() { if (m_object) m_object->Release(); }

    CPRef& operator=(const CPRef& other) { return Assign(other.m_object); }
    CPRef& operator=(T* object) { return Assign(object); }
    CPRef& operator=(CPRef&& other) noexcept;

    T* Get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

    friend bool operator==(const CPRef& a, const CPRef& b) { return a.m_object == b.m_object; }
    friend bool operator==(const CPRef& a, const T* b) { return a.m_object == b; }

private:
    CPRef& Assign(T* object);

    T* m_object = nullptr;
};

template <class T>
CPRef<T>& CPRef<T>::Assign(T* object) {
    // Release before AddRef: self-assignment queues and revives (see the class comment).
    if (m_object)
        m_object->Release();
    m_object = object;
    if (m_object)
        m_object->AddRef();
    return *this;
}

template <class T>
CPRef<T>& CPRef<T>::operator=(CPRef&& other) noexcept {
    if (this != &other) {
        T* old = m_object;
        m_object = std::exchange(other.m_object, nullptr);
        if (old)
            old->Release();
    }
    return *this;
}
