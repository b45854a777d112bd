// The plugins whose groups are command permission pairs only.

#include "src/context/permissions/pair_groups.hpp"

#include <array>
#include <string_view>

namespace varnek {
namespace {

using Names = std::string_view;

// Command names use underscores, while the permission names in the default lists use hyphens.
constexpr std::array<Names, 5> DIALOG_COMMANDS = {"ask", "confirm", "message", "open", "save"};
// The default list keeps its own order, which need not follow the command order: allow-save comes
// before allow-open here.
constexpr std::array<Names, 5> DIALOG_DEFAULT = {"allow-ask", "allow-confirm", "allow-message",
                                                 "allow-save", "allow-open"};

constexpr std::array<Names, 4> HTTP_COMMANDS = {"fetch", "fetch_cancel", "fetch_read_body",
                                                "fetch_send"};
constexpr std::array<Names, 4> HTTP_DEFAULT = {"allow-fetch", "allow-fetch-cancel",
                                               "allow-fetch-read-body", "allow-fetch-send"};

constexpr std::array<Names, 5> SHELL_COMMANDS = {"execute", "kill", "open", "spawn", "stdin_write"};
// Only allow-open is a default; the other four shell commands are not in the default set.
constexpr std::array<Names, 1> SHELL_DEFAULT = {"allow-open"};

} // namespace

// Each group is built from a command list paired with its default list.
const PairGroupTable DIALOG_GROUP{DIALOG_COMMANDS, DIALOG_DEFAULT};
const PairGroupTable HTTP_GROUP{HTTP_COMMANDS, HTTP_DEFAULT};
const PairGroupTable SHELL_GROUP{SHELL_COMMANDS, SHELL_DEFAULT};

} // namespace varnek
