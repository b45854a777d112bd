// Ends the wait for a creation with the loop, then completes the creation from another frame, as
// the runtime may once the wait has given up. Prints whether the wait ended and whether the
// object handed to the late completion was released with its handler ("released"), which then
// wrote into nothing of the wait's frame.

#include "src/shell/win32/webview2_abi.hpp"
#include "src/shell/win32/win32_await.hpp"

#include <cstdio>

namespace {

using namespace varnek::webview2;

// An environment that only counts its references.
class CountedEnvironment final : public ICoreWebView2Environment {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(HWND,
                                                           IControllerCompletedHandler*) override {
        return E_NOTIMPL;
    }
    ULONG references = 1;
};

IEnvironmentCompletedHandler* kept = nullptr;

// The wait, in a frame of its own that is gone when the completion comes.
[[gnu::noinline]] bool wait_ends_with_the_loop() {
    PostQuitMessage(0);
    auto created =
        varnek::win32::await_created<IEnvironmentCompletedHandler, IID_EnvironmentCompletedHandler,
                                     ICoreWebView2Environment>(
            "the environment", [](IEnvironmentCompletedHandler* handler) {
                handler->AddRef();
                kept = handler;
                return S_OK;
            });
    return !created;
}

// Another frame where the wait's was.
[[gnu::noinline]] void reuse_the_stack() {
    volatile unsigned char filler[4096];
    for (auto& byte : filler)
        byte = 0xA5;
}

} // namespace

int main() {
    const bool ended = wait_ends_with_the_loop();
    MSG quit; // posted again for an outer loop, which there is none of
    PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    reuse_the_stack();
    CountedEnvironment environment;
    kept->Invoke(S_OK, &environment);
    kept->Release();
    std::printf("%s %s\n", ended ? "ended" : "completed",
                environment.references == 1 ? "released" : "kept");
    return 0;
}
