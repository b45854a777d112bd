#pragma once

// A COM callback object around a C++ callable: reference counted, answering only IUnknown and
// its own interface. The callable must not throw (callers catch at the edge).

#include "src/shell/win32/webview2_abi.hpp"

#include <atomic>
#include <utility>

namespace varnek::win32 {

template <class Interface, const GUID& iid, class Function, class... Args>
class ComHandler final : public Interface {
public:
    explicit ComHandler(Function function) : function_(std::move(function)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID requested, void** object) override {
        if (object == nullptr)
            return E_POINTER;
        if (IsEqualIID(requested, webview2::IID_Unknown) || IsEqualIID(requested, iid)) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return function_(args...); }

private:
    ~ComHandler() = default;
    std::atomic<ULONG> references_{1};
    Function function_;
};

// The handler as a new object holding one reference, which the caller owns.
template <class Interface, const GUID& iid, class... Args, class Function>
Interface* make_handler(Function function) {
    return new ComHandler<Interface, iid, Function, Args...>(std::move(function));
}

} // namespace varnek::win32
