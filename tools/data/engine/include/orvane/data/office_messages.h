// The messages of the organisation chart and the mail merge, each table named
// after the tool module whose dictionary section translates it.
#pragma once

#include "orvane/common/messages.h"

namespace orvane::data {

inline constexpr Message kOrgChartMessageList[] = {
    {"outlineTooLarge", "Le plan est trop long : {max} éléments au plus."},
};
inline constexpr MessageTable kOrgChartMessages{"org-chart", kOrgChartMessageList};

inline constexpr Message kMailMergeMessageList[] = {
    {"mergeTemplateTooLarge", "Le modèle est trop long : {max} caractères au plus."},
    {"mergeTableTooLarge", "Le fichier du tableau est trop volumineux : {max} Mo au plus."},
    {"mergeFieldsUnlinked", "Génération bloquée : des champs du modèle n’ont pas de colonne correspondante ({fields})."},
    {"mergeNoRecords", "Le tableau ne contient aucun destinataire : ajoutez au moins une ligne sous les en-têtes."},
};
inline constexpr MessageTable kMailMergeMessages{"mail-merge", kMailMergeMessageList};

}  // namespace orvane::data
