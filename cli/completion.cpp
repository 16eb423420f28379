/*
 * Writes a bash completion script from the usage strings of the command table, so those strings
 * act as a small grammar. usageForms cuts a usage into its alternative forms, and parseForm takes
 * from each one its literal first word and its options. bashCompletion then turns every command
 * into a branch of a shell case statement. A usage with unbalanced brackets, or a command name the
 * script cannot hold, throws instead of giving a broken script.
 */
#include "completion.h"

#include <algorithm>
#include <stdexcept>

namespace orvane::cli {
namespace {

// Lower case is what tells a word to type from a placeholder: "xlsx-to-csv" passes, "FILE" and
// "OUT.zip" do not.
bool isLiteralWord(std::string_view word) {
  return !word.empty() && word[0] >= 'a' && word[0] <= 'z' &&
         std::all_of(word.begin(), word.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
}

// "-o", "--sheet": a dash or two, then a letter, then letters, digits and dashes.
bool isOption(std::string_view word) {
  // The double dash is tested first because it also starts with a single one. A bare "-" or "--"
  // is refused before name[0] is read.
  size_t dashes = word.starts_with("--") ? 2 : word.starts_with("-") ? 1 : 0;
  if (dashes == 0 || word.size() == dashes) return false;
  std::string_view name = word.substr(dashes);
  bool letter = (name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z');
  return letter && std::all_of(name.begin(), name.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
         });
}

// The results are views into text and must not outlive it. Only spaces separate words, so an
// option written right before a line break would keep it and fail isOption.
std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t start = text.find_first_not_of(' ', at);
    if (start == std::string_view::npos) break;
    size_t end = std::min(text.find(' ', start), text.size());
    out.push_back(text.substr(start, end - start));
    at = end;
  }
  return out;
}

UsageForm parseForm(std::string_view text) {
  UsageForm form;
  std::vector<std::string_view> tokens = words(text);
  // Tested before any bracket is removed, so an optional first word such as "[--raw]" leaves the
  // action empty.
  if (!tokens.empty() && isLiteralWord(tokens[0])) form.action = tokens[0];
  for (std::string_view token : tokens) {
    // "[--level" "N]" "[--raw]" "IN..." "--level=N": the word without brackets, ellipsis or value.
    while (!token.empty() && (token.front() == '[' || token.front() == ']')) token.remove_prefix(1);
    token = token.substr(0, token.find_first_of("[]=."));
    // Alternatives inside brackets need spaces around the bar: "[--set ENTRIES | --clear]" gives
    // both options, while "--a|--b" would be one word and no option.
    if (isOption(token) && std::find(form.options.begin(), form.options.end(), token) == form.options.end()) {
      form.options.emplace_back(token);
    }
  }
  return form;
}

std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : " ") + item;
  return out;
}

// The words land inside double quotes and case patterns of the script, where characters such as $
// or * would have a meaning for the shell.
void checkWord(std::string_view command, std::string_view word) {
  if (!isLiteralWord(word) && !isOption(word)) {
    throw std::invalid_argument("orvane-cli " + std::string(command) + ": '" + std::string(word) +
                                "' cannot be completed (letters, digits and dashes only)");
  }
}

}  // namespace

std::vector<UsageForm> usageForms(std::string_view usage) {
  std::vector<UsageForm> forms;
  int depth = 0;
  size_t start = 0;
  for (size_t i = 0; i <= usage.size(); ++i) {
    // An imagined bar after the last character closes the final form, so "add|remove AMOUNT" gives
    // two forms without extra code after the loop. Bars within brackets do not split.
    char c = i < usage.size() ? usage[i] : '|';
    if (c == '[') ++depth;
    if (c == ']' && --depth < 0) throw std::invalid_argument("unbalanced ']' in usage: " + std::string(usage));
    if (c == '|' && depth == 0) {
      forms.push_back(parseForm(usage.substr(start, i - start)));
      start = i + 1;
    }
  }
  // With a bracket still open, the final bar was not taken as a separator and the last form would
  // be lost.
  if (depth != 0) throw std::invalid_argument("unbalanced '[' in usage: " + std::string(usage));
  return forms;
}

std::string bashCompletion(std::span<const Command> commands) {
  std::vector<std::string> names;
  std::string cases;
  for (const Command& command : commands) {
    checkWord(command.name, command.name);
    names.emplace_back(command.name);
    std::vector<std::string> actions, commandOptions;
    std::string actionCases;
    for (const UsageForm& form : usageForms(command.usage)) {
      for (const std::string& option : form.options) checkWord(command.name, option);
      // Options of forms without an action are pooled for the whole command, each kept once. The
      // three forms of qr give "-o --level --wifi --security --key-file --hidden", though -o
      // appears in two.
      if (form.action.empty()) {
        for (const std::string& option : form.options) {
          if (std::find(commandOptions.begin(), commandOptions.end(), option) == commandOptions.end()) {
            commandOptions.push_back(option);
          }
        }
        continue;
      }
      actions.push_back(form.action);
      if (!form.options.empty()) actionCases += "        " + form.action + ") options=\"" + joined(form.options) + "\" ;;\n";
    }
    cases += "    " + std::string(command.name) + ")\n";
    if (!actions.empty()) cases += "      actions=\"" + joined(actions) + "\"\n";
    if (!commandOptions.empty()) cases += "      options=\"" + joined(commandOptions) + "\"\n";
    // Comes after the plain assignment in the script, so an action's own options replace the
    // pooled ones.
    if (!actionCases.empty()) cases += "      case ${COMP_WORDS[2]} in\n" + actionCases + "      esac\n";
    cases += "      ;;\n";
  }
  // For a command with actions, the second word offers only those and --help; its options are
  // proposed from the third word on.
  return "# bash completion for orvane-cli: generated from its command table by orvane-cli-completion.\n"
         "# Subcommands, their literal first words (\"merge\", \"add\") and options; other\n"
         "# words complete as file names.\n"
         "_orvane_cli() {\n"
         "  local cur=${COMP_WORDS[COMP_CWORD]} actions= options= words\n"
         "  COMPREPLY=()\n"
         "  if ((COMP_CWORD == 1)); then\n"
         "    words=\"" + joined(names) + " --help --version\"\n"
         "  else\n"
         "    case ${COMP_WORDS[1]} in\n" + cases +
         "    *) return ;;\n"
         "    esac\n"
         "    if ((COMP_CWORD == 2)) && [[ -n $actions ]]; then\n"
         "      words=\"$actions --help\"\n"
         "    elif [[ $cur == -* ]]; then\n"
         "      words=\"$options\"\n"
         "      ((COMP_CWORD == 2)) && words+=\" --help\"\n"
         "    else\n"
         "      return  # file names (complete -o default)\n"
         "    fi\n"
         "  fi\n"
         "  mapfile -t COMPREPLY < <(compgen -W \"$words\" -- \"$cur\")\n"
         "}\n"
         "complete -o default -F _orvane_cli orvane-cli\n";
}

}  // namespace orvane::cli
