// /tools/_ouvertures: where the page bootstrap sends a file opened from the
// desktop, in each language.
#pragma once

#include <string>

#include "orvane/site/catalogue.h"

namespace orvane::site {

// The tools a file opened from the desktop can land on, by catalogue key.
inline constexpr const char* kOpeningTargets[] = {"fusionner-pdf", "convertir-image", "tableur-en-ligne",
                                                  "traitement-de-texte", "visualiseur-3d"};

// A module exporting OUVERTURES = { <locale>: { <key>: <path>, "tous-les-outils": <path> } }.
// A target the catalogue lacks is left out (the page bootstrap then does not
// navigate for that kind of file).
std::string openingsModule(const Catalogue& catalogue);

}  // namespace orvane::site
