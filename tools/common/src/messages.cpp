/*
 * Turns a message code and JSON parameters into an EngineError. tableError drives the path:
 * messageOf finds the table's sentence, fillMessage puts the values in it, and the parameters
 * travel beside it as serialized JSON.
 */
#include "orvane/common/messages.h"

#include <stdexcept>

namespace orvane {

const Message& messageOf(const MessageTable& table, std::string_view code) {
  for (const auto& message : table.messages) {
    if (message.code == code) return message;
  }
  throw std::logic_error("no message " + std::string(code) + " in the table of " + std::string(table.module));
}

std::string fillMessage(std::string_view french, const nlohmann::json& params) {
  std::string out;
  size_t at = 0;
  while (at < french.size()) {
    size_t open = french.find('{', at);
    size_t close = open == std::string_view::npos ? open : french.find('}', open);
    // Without a '}' further on, no later '{' can close either, so the final append copies the
    // rest.
    if (close == std::string_view::npos) break;
    out.append(french.substr(at, open - at));
    const std::string name(french.substr(open + 1, close - open - 1));
    auto found = params.is_object() ? params.find(name) : params.end();
    if (params.is_object() && found != params.end()) {
      // Strings go in without JSON quotes; other values as their JSON text, such as 12.
      out += found->is_string() ? found->get<std::string>()
                                : found->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
      at = close + 1;
    } else {
      out += '{';  // not a placeholder, or one without a value: kept as written
      // Resuming just after the brace lets an inner placeholder match: "x { y {name}" first tries
      // " y {name", then "name".
      at = open + 1;
    }
  }
  out.append(french.substr(std::min(at, french.size())));
  return out;
}

EngineError tableError(const MessageTable& table, std::string_view code, const nlohmann::json& params) {
  const Message& message = messageOf(table, code);
  return EngineError(std::string(message.code), fillMessage(message.french, params),
                     params.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace orvane
