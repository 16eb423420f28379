// The structure report in readable form.
#include <nlohmann/json.hpp>

#include "orvane/pdf/builder.h"

namespace orvane::pdf {

// Returns the four letters null, itself valid JSON, when there is nothing to report. Otherwise the
// lists hold labels, and `withCodes` adds the matching codes in the same order.
std::string bilanStructure(const StructureReport& r, bool withCodes) {
  if (!r.present || (r.signets == 0 && r.repris.empty() && r.nonRepris.empty())) return "null";
  // An entry without a label of its own is named by its key.
  auto code = [](const std::string& k) { return "structure" + k; };
  auto label = [&](const std::string& k) {
    for (const auto& m : kStructureLabels.messages)
      if (m.code == code(k)) return std::string(m.french);
    return k;
  };
  nlohmann::json j;
  j["signets"] = r.signets;
  j["signetsConserves"] = r.signetsConserves;
  j["signetsPerdus"] = r.signetsPerdus;
  // Set as arrays up front so that an empty list is written as [] and not as null.
  j["repris"] = nlohmann::json::array();
  j["perdus"] = nlohmann::json::array();
  for (auto& k : r.repris) j["repris"].push_back(label(k));
  for (auto& k : r.nonRepris) j["perdus"].push_back(label(k));
  if (withCodes) {
    j["codes"] = {{"repris", nlohmann::json::array()}, {"perdus", nlohmann::json::array()}};
    for (auto& k : r.repris) j["codes"]["repris"].push_back(code(k));
    for (auto& k : r.nonRepris) j["codes"]["perdus"].push_back(code(k));
  }
  // Invalid UTF-8 in a label is replaced, where the default handler would throw.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace orvane::pdf
