// The PDF engine's messages: each code with its French sentence. Pages
// translate them through the dictionary section of the _pdfkit module.
#pragma once

#include "orvane/common/messages.h"

namespace orvane::pdf {

inline constexpr Message kPdfMessageList[] = {
    {"pdfNotPdf", "Ce fichier n'est pas un PDF."},
    {"pdfEncrypted", "Ce PDF est protégé par un mot de passe. Retirez la protection avant de le traiter."},
    {"pdfNoPageTree", "PDF illisible ou endommagé : l'arborescence des pages est introuvable."},
    {"pdfNoXref", "Table de références introuvable."},
    {"pdfBadXref", "Table de références illisible."},
    {"pdfFlateUnreadable", "Flux compressé illisible."},
    {"pdfFilterUnsupported", "Filtre non pris en charge : {codec}."},
    {"pdfFilterUnknown", "Filtre inconnu : {name}."},
    {"pdfRangeEmpty", "Indiquez au moins une page."},
    {"pdfRangeInvalid", "Plage incomprise : « {part} »."},
    {"pdfRangeNone", "Aucune page valide dans cette sélection (le document en compte {total})."},
};

inline constexpr MessageTable kPdfMessages{"_pdfkit", kPdfMessageList};

// The structure report's names of the document-level entries kept or dropped
// by an assembly or a split (code: "structure" then the entry's key).
inline constexpr Message kStructureLabelList[] = {
    {"structureAcroForm", "champs de formulaire"},
    {"structureNames", "destinations nommées et pièces jointes"},
    {"structurePageLabels", "numérotation apparente des pages"},
    {"structureLang", "langue du document"},
    {"structurePageMode", "affichage à l'ouverture"},
    {"structurePageLayout", "disposition des pages"},
    {"structureViewerPreferences", "préférences d'affichage"},
    {"structureMetadata", "métadonnées étendues"},
    {"structureMarkInfo", "balisage d'accessibilité"},
    {"structureStructTreeRoot", "structure d'accessibilité"},
    {"structureOpenAction", "action à l'ouverture"},
    {"structureDests", "destinations nommées"},
};

inline constexpr MessageTable kStructureLabels{"_pdfkit", kStructureLabelList};

}  // namespace orvane::pdf
