// The finance engine's messages: each code with its French sentence. Pages
// translate them through the dictionary section of the vat-calc module.
#pragma once

#include "orvane/common/messages.h"

namespace orvane::finance {

inline constexpr Message kFinanceMessageList[] = {
    {"requestUnreadable", "La demande de calcul de TVA est illisible."},
    {"modeUnknown", "Choisissez d'ajouter ou de retirer la TVA."},
    {"amountTooLarge", "Saisissez un montant inférieur à mille milliards."},
    {"rateOutOfRange", "Saisissez un taux de TVA compris entre 0 et 100 %."},
};

inline constexpr MessageTable kFinanceMessages{"vat-calc", kFinanceMessageList};

}  // namespace orvane::finance
