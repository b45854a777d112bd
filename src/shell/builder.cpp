/*
 * Each function takes a ShellBuilder by value, changes it and returns it, so calls chain by
 * reassignment.
 */
#include "src/shell/builder.hpp"

#include <algorithm>

namespace varnek {
namespace {

Status<SetupError> default_setup_hook(ShellApp&) {
    return Unit{};
}

} // namespace

ShellBuilder new_shell_builder() {
    ShellBuilder builder;
    builder.setup_hook_ = default_setup_hook;
    return builder;
}

ShellBuilder register_plugin(ShellBuilder builder, Plugin plugin) {
    // A plugin whose name is already held replaces it but moves to the list's end instead of
    // keeping its place.
    std::erase_if(builder.plugins_, [&](const Plugin& held) { return held.name == plugin.name; });
    builder.plugins_.push_back(std::move(plugin));
    return builder;
}

ShellBuilder set_setup_hook(ShellBuilder builder, SetupHook hook) {
    // A null hook falls back to the default, so the hook slot set here is never null.
    builder.setup_hook_ = hook != nullptr ? hook : default_setup_hook;
    return builder;
}

} // namespace varnek
