// The finance engine's messages: each code with its French sentence, in two
// tables by the module that translates them: the VAT page's (vat-calc) and
// the loan engine's and the bill split's, shared through the finance base
// module (_finance).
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

inline constexpr Message kLoanMessageList[] = {
    {"loanRequestUnreadable", "La demande de calcul de prêt est illisible."},
    {"loanCapitalOutOfRange", "Saisissez un capital supérieur à 0 et inférieur à mille milliards."},
    {"loanRateOutOfRange", "Saisissez un taux annuel compris entre 0 et {max} %."},
    {"loanPeriodsOutOfRange", "La durée doit compter de 1 à {max} échéances."},
    {"loanInsuranceOutOfRange", "Saisissez un taux d'assurance compris entre 0 et {max} % par an."},
    {"loanFeesOutOfRange", "Saisissez des frais et une valeur résiduelle compris entre 0 et mille milliards."},
    {"tableTooLarge", "Le tableau dépasse {max} lignes : réduisez la durée ou regroupez par année."},
    {"billSplitRequestUnreadable", "La demande de partage de l'addition est illisible."},
    {"appraisalRequestUnreadable", "La demande de calcul financier est illisible."},
};

inline constexpr MessageTable kLoanMessages{"_finance", kLoanMessageList};

}  // namespace orvane::finance
