// Prints the Win32 OS layer's results for the Wine tests, one line per argument:
//   quote:<hex>            quoted_path_text of the UTF-16 units given as 4-digit hex groups
//   join:<base>|<name>     join_path(base, name), both UTF-8
//   spawn:<folder>|<hex>   starts node.exe (beside this program) in the folder with two arguments,
//                          the UTF-16 units of <hex> and "sentinel", and prints its exit status
//   release:<folder>       starts node.exe on <folder>\script with piped output, releases it,
//                          waits for its end and prints what its write left in fake_node_write
//   thread:<reserve>       the stack reserve and name seen by a thread started with that reserve
//   unnamed-thread:<reserve>  the same for a thread started without a name

#include "platform/os/paths.hpp"
#include "platform/os/process.hpp"
#include "platform/os/thread.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <windows.h>

namespace {

std::wstring units_from_hex(std::string_view hex) {
    std::wstring units;
    for (std::size_t at = 0; at + 4 <= hex.size(); at += 4)
        units += static_cast<wchar_t>(std::stoul(std::string(hex.substr(at, 4)), nullptr, 16));
    return units;
}

std::pair<std::string_view, std::string_view> split(std::string_view text) {
    const std::size_t bar = text.find('|');
    return {text.substr(0, bar), text.substr(bar + 1)};
}

std::string spawn(std::string_view folder, std::string_view argument_hex) {
    const auto program = varnek::executable_path();
    if (!program)
        return "no executable path";
    varnek::ProcessSpec spec{varnek::join_path(*varnek::parent_path(program.value()), "node.exe")};
    spec.arguments = {varnek::Path(units_from_hex(argument_hex)), varnek::Path(L"sentinel")};
    spec.working_folder = varnek::path_from_text(folder);
    auto child = varnek::start_process(spec);
    if (!child)
        return varnek::os_error_debug_text(child.error());
    for (;;) {
        auto polled = varnek::poll_process_exit(child.value());
        if (!polled)
            return varnek::os_error_debug_text(polled.error());
        if (const auto* status = std::get_if<varnek::ExitStatus>(&polled.value()))
            return varnek::exit_status_text(*status);
        varnek::sleep_for(std::chrono::milliseconds(50));
    }
}

std::string release(std::string_view folder) {
    const auto program = varnek::executable_path();
    if (!program)
        return "no executable path";
    const varnek::Path working = varnek::path_from_text(folder);
    varnek::ProcessSpec spec{varnek::join_path(*varnek::parent_path(program.value()), "node.exe")};
    spec.arguments = {varnek::join_path(working, "script")};
    spec.working_folder = working;
    spec.standard_output = varnek::StreamMode::Pipe;
    spec.standard_error = varnek::StreamMode::Pipe;
    auto child = varnek::start_process(spec);
    if (!child)
        return varnek::os_error_debug_text(child.error());
    varnek::release_process(std::move(child).value());
    // This process lives on meanwhile, as the launcher does while its window is open.
    const varnek::Path ended = varnek::join_path(working, "fake_node_ended");
    for (int i = 0; i < 600 && !varnek::path_exists(ended); ++i)
        varnek::sleep_for(std::chrono::milliseconds(50));
    std::string written;
    // The program's path type is its own on Windows; the standard stream takes a standard path.
    const varnek::Path write = varnek::join_path(working, "fake_node_write");
    std::getline(std::ifstream(std::filesystem::path(write.native())), written);
    return written;
}

std::string thread(std::string_view reserve, std::string name) {
    std::string seen = "no thread";
    auto started = varnek::spawn_raw_thread(std::move(name), std::stoul(std::string(reserve)), [&] {
        ULONG_PTR low = 0, high = 0;
        GetCurrentThreadStackLimits(&low, &high);
        seen = std::to_string(high - low) + " " + std::string(varnek::current_thread_name());
    });
    if (!started)
        return varnek::os_error_debug_text(started.error());
    started.value().join();
    return seen;
}

std::string probe(std::string_view request) {
    if (request.starts_with("quote:"))
        return varnek::quoted_path_text(varnek::Path(units_from_hex(request.substr(6))));
    if (request.starts_with("join:")) {
        const auto [base, name] = split(request.substr(5));
        return varnek::quoted_path_text(varnek::join_path(varnek::path_from_text(base), name));
    }
    if (request.starts_with("spawn:")) {
        const auto [folder, argument] = split(request.substr(6));
        return spawn(folder, argument);
    }
    if (request.starts_with("release:"))
        return release(request.substr(8));
    if (request.starts_with("thread:"))
        return thread(request.substr(7), "probe thread");
    if (request.starts_with("unnamed-thread:"))
        return thread(request.substr(15), "");
    return "unknown request";
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string line = probe(argv[i]) + "\n";
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    return 0;
}
