#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <ostream>

#include "commands.h"
#include "orvane/finance/vat.h"

namespace orvane::cli {

// The VAT page's computation: the engine's answer as it gives it to the page
// (JSON, figures exact and to the cent). Numbers are written with a decimal
// point, as programs write them.
int vatCommand(Args args, std::istream&, std::ostream& out, std::ostream& err) {
  auto usage = [&](const std::string& why) {
    err << "orvane-cli vat: " << why << "\nusage: orvane-cli vat add|remove AMOUNT RATE\n";
    return kBadUsage;
  };
  if (args.size() != 3) return usage("give the operation, the amount and the rate");
  if (args[0] != "add" && args[0] != "remove") return usage("the operation is add or remove, not '" + args[0] + "'");
  double numbers[2];
  for (int i = 0; i < 2; ++i) {
    const std::string& text = args[1 + i];
    char* end = nullptr;
    numbers[i] = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(numbers[i])) return usage("'" + text + "' is not a number");
  }
  nlohmann::json request{{"mode", args[0] == "add" ? "ajouter" : "retirer"}, {"montant", numbers[0]}, {"taux", numbers[1]}};
  // An amount or a rate out of bounds is the engine's EngineError: its French sentence, status 1.
  out << finance::vatJson(request.dump()) << '\n';
  return kOk;
}

}  // namespace orvane::cli
