#pragma once

// Answers every page call: the access check of the permission authority first, then the
// command's body, if the shell or a plugin has one.

#include "src/context/permissions/authority.hpp"
#include "src/shell/backend.hpp"
#include "src/shell/plugin.hpp"

#include <mutex>
#include <string_view>
#include <vector>

namespace varnek {

class CommandRouter {
public:
    // Both must outlive the router.
    CommandRouter(const PermissionAuthority& authority, const std::vector<Plugin>& plugins)
        : authority_(authority), plugins_(plugins) {}

    // message: the text the page sent; origin: the calling window, web view and page origin.
    PageReply answer(std::string_view message, const CallOrigin& origin);

private:
    PageReply run(std::string_view command, const nlohmann::json& args);

    std::mutex authority_lock_; // held for each access check
    const PermissionAuthority& authority_;
    const std::vector<Plugin>& plugins_;
};

} // namespace varnek
