// The PDF workshop's messages: each code with its French sentence. Pages
// translate them through the dictionary section of the _atelier-pdf module.
#pragma once

#include "orvane/common/messages.h"

namespace orvane::pdfworkshop {

// Words in braces are parameters that the caller supplies under the same name: {name}, {label},
// {page} or {lang}. Renaming one here means changing the callers that pass it. The limit of 400
// files is written out in its sentence, so it must change together with kMaxGroups in workshop.h.
inline constexpr Message kAtelierMessageList[] = {
    {"atelierDocumentEmpty", "« {name} » ne contient aucune page."},
    {"atelierKeepNone", "Il faut garder au moins une page."},
    {"atelierRemoveAll", "On ne peut pas retirer toutes les pages."},
    {"atelierTreatmentUnknown", "Traitement inconnu : {name}"},
    {"atelierPlanEmpty", "Le plan ne contient aucune page."},
    {"atelierCompressionSeparate", "La compression doit être construite avec construireAvecCompression()."},
    {"atelierGroupNone", "Il faut au moins un groupe de pages."},
    {"atelierGroupsTooMany", "Découpage trop fin : plus de 400 fichiers seraient produits."},
    {"atelierGroupEmpty", "Le groupe « {label} » ne contient aucune page valide."},
    {"atelierSelectPage", "Il faut sélectionner au moins une page."},
    {"atelierSignatureName", "Indiquez le nom affiché de la signature."},
    {"atelierWatermarkPagesGone",
     "Les pages choisies pour le filigrane ne sont plus dans le plan : choisissez-les à nouveau."},
    {"atelierSignaturePagesGone",
     "Les pages choisies pour la signature ne sont plus dans le plan : choisissez-les à nouveau."},
    {"atelierRedactNoPage", "Le plan ne contient aucune page à caviarder."},
    {"atelierRedactUnconfirmed", "Confirmez le caviardage irréversible avant d'exporter."},
    {"atelierCancelled", "Traitement annulé."},
    {"atelierRenderFailed", "Le rendu de la page {page} a échoué."},
    {"atelierNoRenderablePage", "Aucune page de ce PDF n'a pu être rendue."},
    {"atelierNoValidZone", "Aucune zone valide à caviarder."},
    {"atelierNoEdit", "Aucune modification à appliquer."},
    {"atelierOcrLanguage", "Langue OCR non prise en charge : {lang}."},
};

// The first member is the dictionary section that the pages use for translation, so it has to keep
// matching the module's name.
inline constexpr MessageTable kAtelierMessages{"_atelier-pdf", kAtelierMessageList};

// The workshop's error: a code of the table above and its parameters.
inline EngineError atelierError(std::string_view code, const nlohmann::json& params = nlohmann::json::object()) {
  // The error is returned, not thrown, so the caller writes the throw itself. The default empty
  // object suits sentences without braces, such as atelierKeepNone. The code is plain text to the
  // compiler: a misspelt one still compiles and is met only when tableError receives it.
  return tableError(kAtelierMessages, code, params);
}

}  // namespace orvane::pdfworkshop
