// The paperwork engine's messages: each code with its French sentence,
// translated through the dictionary section of the note's module (_note).
#pragma once

#include "orvane/common/messages.h"

namespace orvane::paperwork {

inline constexpr Message kPaperworkMessageList[] = {
    {"noteUnreadable", "La note de calcul demandée est illisible."},
    {"noteTooLarge", "La note de calcul dépasse {max} lignes ou un texte trop long : raccourcissez-la."},
};

inline constexpr MessageTable kPaperworkMessages{"_note", kPaperworkMessageList};

}  // namespace orvane::paperwork
