#pragma once

// The wait for one of the runtime's creations (an environment, a controller), which completes
// through a handler called later from the thread's message loop.

#include "platform/base/result.hpp"
#include "src/shell/win32/com_handler.hpp"
#include "src/shell/win32/com_ptr.hpp"
#include "src/shell/win32/com_text.hpp"
#include "src/shell/win32/win32_message_pump.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace varnek::win32 {

// Starts a creation whose completion handler has the given interface and waits for it in the
// loop; `what` names the object in the error.
template <class Handler, const GUID& iid, class Object, class Start>
Result<ComPtr<Object>, std::string> await_created(std::string_view what, Start start) {
    // Shared with the handler, which the runtime may still call after the wait has ended with
    // the loop.
    struct Completion {
        bool done = false;
        HRESULT outcome = E_FAIL;
        ComPtr<Object> object;
    };
    const auto completion = std::make_shared<Completion>();
    auto* handler =
        make_handler<Handler, iid, HRESULT, Object*>([completion](HRESULT result, Object* created) {
            completion->outcome = result;
            completion->object = ComPtr(created, true);
            completion->done = true;
            return S_OK;
        });
    const HRESULT started = start(handler);
    handler->Release();
    const auto failed = [&](HRESULT result) {
        return Err{std::string(what) + " cannot be created: " + hresult_text(result)};
    };
    if (FAILED(started))
        return failed(started);
    if (!pump_until([&] { return completion->done; }))
        return Err{std::string("the event loop ended while the web view was being created")};
    if (FAILED(completion->outcome) || !completion->object)
        return failed(completion->outcome);
    return std::move(completion->object);
}

} // namespace varnek::win32
