// The error every engine throws for a failure the user must read: a stable
// code for programs, the parameters of the message, and the complete French
// sentence that the page shows (or translates through its dictionary).
#pragma once

#include <stdexcept>
#include <string>

namespace orvane {

class EngineError : public std::runtime_error {
 public:
  // `paramsJson` is a JSON object whose members fill the message's {names}.
  EngineError(std::string code, const std::string& message, std::string paramsJson = "{}")
      : std::runtime_error(message), code_(std::move(code)), paramsJson_(std::move(paramsJson)) {}

  const std::string& code() const noexcept { return code_; }
  const std::string& paramsJson() const noexcept { return paramsJson_; }

 private:
  std::string code_;
  std::string paramsJson_;
};

}  // namespace orvane
