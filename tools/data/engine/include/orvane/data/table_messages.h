// The messages of the data tools on tables (comparison, pivot, chart, the
// CSV–JSON converter, the test-data generator): each code with its French
// sentence, one table per page module that translates them.
#pragma once

#include "orvane/common/messages.h"

namespace orvane::data {

inline constexpr Message kCsvJsonMessageList[] = {
    {"noRows", "Aucune ligne exploitable."},
    {"emptyArray", "Tableau vide."},
    {"notTable", "Le JSON doit être un tableau d'objets ou un tableau de tableaux."},
    {"jsonUnreadable", "JSON illisible près du caractère {position}."},
    {"inputTooLarge", "Le texte dépasse {max} Mo : découpez-le en plusieurs parties."},
};
inline constexpr MessageTable kCsvJsonMessages{"csv-json", kCsvJsonMessageList};

inline constexpr Message kCompareMessageList[] = {
    {"keyMissing", "La colonne clé « {key} » est absente du fichier B."},
    {"compareRequestUnreadable", "La demande de comparaison est illisible."},
};
inline constexpr MessageTable kCompareMessages{"sheet-diff", kCompareMessageList};

}  // namespace orvane::data

namespace orvane::data {

inline constexpr Message kFakeDataMessageList[] = {
    {"noField", "Choisissez au moins un champ."},
};
inline constexpr MessageTable kFakeDataMessages{"fake-data", kFakeDataMessageList};

}  // namespace orvane::data
