// The shell completion of orvane-cli, made from its command table: the forms
// each usage string describes and the bash script that completes them.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"

namespace orvane::cli {

// One form of a subcommand's usage ("merge -o OUT IN..." in "info FILE | merge -o OUT IN...").
struct UsageForm {
  std::string action;                // the literal word it begins with ("merge"), or empty
  std::vector<std::string> options;  // the options it names, in order, once each ("-o")
  bool operator==(const UsageForm&) const = default;
};

// The forms of a usage string: its alternatives separated by "|" outside
// brackets. Throws std::invalid_argument on unbalanced brackets.
std::vector<UsageForm> usageForms(std::string_view usage);

// The bash completion script for these commands (sourced by bash-completion
// as /usr/share/bash-completion/completions/orvane-cli). Throws
// std::invalid_argument when a name, action or option holds a character that
// cannot stand unquoted in the script.
std::string bashCompletion(std::span<const Command> commands);

}  // namespace orvane::cli
