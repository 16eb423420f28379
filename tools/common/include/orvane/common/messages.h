// The French sentences of an engine's errors, kept in one table per domain.
//
// Each entry is a stable code (also the key under which the page's dictionary
// translates it) and its French sentence with {name} placeholders. A table
// names the page module whose dictionary section holds the translations; the
// site build reads every table (see site/builder) and checks the
// translations like any label, so the French exists here only.
#pragma once

#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>

#include "orvane/common/engine_error.h"

namespace orvane {

struct Message {
  std::string_view code;
  std::string_view french;
};

struct MessageTable {
  std::string_view module;  // the page module that translates these codes
  std::span<const Message> messages;
};

// The message of `code` in `table`; std::logic_error for a code it does not
// hold (a programming error, caught by the tests of every throw site).
const Message& messageOf(const MessageTable& table, std::string_view code);

// `french` with each {name} replaced by params[name] (a string as it stands,
// a number as JSON writes it); unknown names stay as written.
std::string fillMessage(std::string_view french, const nlohmann::json& params);

// The error of `code` in `table`, its sentence filled from `params`.
EngineError tableError(const MessageTable& table, std::string_view code,
                       const nlohmann::json& params = nlohmann::json::object());

}  // namespace orvane
