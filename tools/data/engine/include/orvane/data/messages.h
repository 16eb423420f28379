// The data engine's messages: each code with its French sentence. Pages
// translate them through the dictionary section of the sheet-editor module.
#pragma once

#include "orvane/common/messages.h"

namespace orvane::data {

inline constexpr Message kDataMessageList[] = {
    {"sheetEmpty", "La feuille est vide : il n’y a rien à enregistrer."},
};

inline constexpr MessageTable kDataMessages{"sheet-editor", kDataMessageList};

}  // namespace orvane::data
