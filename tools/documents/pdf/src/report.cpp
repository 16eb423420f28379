// The structure report in readable form.
#include <nlohmann/json.hpp>

#include "orvane/pdf/builder.h"

namespace orvane::pdf {

std::string bilanStructure(const StructureReport& r) {
  if (!r.present || (r.signets == 0 && r.repris.empty() && r.nonRepris.empty())) return "null";
  static const std::pair<const char*, const char*> kLabels[] = {
      {"AcroForm", "champs de formulaire"},
      {"Names", "destinations nommées et pièces jointes"},
      {"PageLabels", "numérotation apparente des pages"},
      {"Lang", "langue du document"},
      {"PageMode", "affichage à l'ouverture"},
      {"PageLayout", "disposition des pages"},
      {"ViewerPreferences", "préférences d'affichage"},
      {"Metadata", "métadonnées étendues"},
      {"MarkInfo", "balisage d'accessibilité"},
      {"StructTreeRoot", "structure d'accessibilité"},
      {"OpenAction", "action à l'ouverture"},
      {"Dests", "destinations nommées"}};
  auto label = [&](const std::string& k) {
    for (auto& [key, text] : kLabels)
      if (k == key) return std::string(text);
    return k;
  };
  nlohmann::json j;
  j["signets"] = r.signets;
  j["signetsConserves"] = r.signetsConserves;
  j["signetsPerdus"] = r.signetsPerdus;
  j["repris"] = nlohmann::json::array();
  j["perdus"] = nlohmann::json::array();
  for (auto& k : r.repris) j["repris"].push_back(label(k));
  for (auto& k : r.nonRepris) j["perdus"].push_back(label(k));
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace orvane::pdf
