/*
 * Holds at most one COM reference and releases it on reset, on move-assignment or on destruction;
 * it moves but never copies.
 */
#pragma once

// Owns one COM reference.

#include <unknwn.h>
#include <utility>

namespace varnek::win32 {

template <class T>
class ComPtr {
public:
    ComPtr() = default;
    // With add_reference false the pointer's existing reference is adopted, as for one a creating
    // call handed back.
    ComPtr(T* pointer, bool add_reference) : pointer_(pointer) {
        if (pointer_ != nullptr && add_reference)
            pointer_->AddRef();
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ComPtr(ComPtr&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
    ComPtr& operator=(ComPtr&& other) noexcept {
        if (this != &other) {
            reset();
            pointer_ = std::exchange(other.pointer_, nullptr);
        }
        return *this;
    }
    ~ComPtr() { reset(); }

    void reset() {
        if (pointer_ != nullptr)
            std::exchange(pointer_, nullptr)->Release();
    }
    T* get() const { return pointer_; }
    T* operator->() const { return pointer_; }
    // Releases any held reference first, then gives the slot to a call that writes a new pointer
    // with its reference.
    T** out() {
        reset();
        return &pointer_;
    }
    explicit operator bool() const { return pointer_ != nullptr; }

private:
    T* pointer_ = nullptr;
};

} // namespace varnek::win32
