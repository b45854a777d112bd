#include "src/shell/command_router.hpp"

#include "src/shell/page_bridge.hpp"

namespace varnek {
namespace {

PageReply refuse(std::string text) {
    return PageReply{false, std::move(text)};
}

std::string not_found(std::string_view command) {
    return "Command " + std::string(command) + " not found";
}

// No channel is ever opened for a page here, so a fetch finds nothing queued.
PageReply fetch_channel_data(const nlohmann::json& args) {
    const auto id = args.find("id");
    if (id == args.end() || !id->is_number_unsigned())
        return refuse("Malformed page call: \"id\" must be a channel number");
    return PageReply{true, "null"};
}

} // namespace

PageReply CommandRouter::answer(std::string_view message, const CallOrigin& origin) {
    auto request = parse_page_request(message);
    if (!request)
        return refuse(std::move(request).error());
    const std::string& command = request->command;
    if (command == CHANNEL_FETCH_COMMAND)
        return fetch_channel_data(request->args);

    CommandAccess access;
    {
        std::lock_guard lock(authority_lock_);
        access = check_command_access(authority_, command, origin);
    }
    if (access.outcome != AccessOutcome::Run)
        return refuse(std::move(access.error));
    return run(command, request->args);
}

PageReply CommandRouter::run(std::string_view command, const nlohmann::json& args) {
    // "plugin:" name "|" command; the application registers no command of its own.
    if (!command.starts_with(PLUGIN_COMMAND_PREFIX))
        return refuse(not_found(command));
    const std::string_view rest = command.substr(PLUGIN_COMMAND_PREFIX.size());
    const auto bar = rest.find('|');
    if (bar == std::string_view::npos)
        return refuse(not_found(command));
    const std::string_view plugin_name = rest.substr(0, bar);
    const std::string_view command_name = rest.substr(bar + 1);
    for (const Plugin& plugin : plugins_) {
        if (plugin.name != plugin_name)
            continue;
        const auto handler = plugin.handlers.find(command_name);
        if (handler == plugin.handlers.end())
            break;
        // A body hands its texts to calls that end a text at its first NUL (a path, above all).
        if (holds_nul_text(args))
            return refuse(std::string(NUL_IN_TEXT));
        auto result = handler->second(args);
        if (!result)
            return refuse(std::move(result).error());
        return PageReply{
            true, result.value().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
    }
    return refuse(not_found(command));
}

} // namespace varnek
