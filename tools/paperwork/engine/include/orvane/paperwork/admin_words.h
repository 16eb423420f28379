// The French wording of the administrative document base: the prudence
// notice, the country names, the deadline rule sentences, the footer's page
// words and the base's refusals. The pages translate them through the
// dictionary section of the `_admin` module (site/i18n/_admin/).
#pragma once

#include "orvane/common/messages.h"

namespace orvane::paperwork {

// `Words` looks a code up in the page's translations before falling back to the French here, so a
// renamed code loses its translations. The names in braces are filled from the caller's values and
// must stay the same in the code that supplies them and in the translations. With `n` 2 and `days`
// 14, `ruleWeeksCounted` begins "2 semaine(s) = 14 jours calendaires". In `ruleMonthClamped`,
// `start` appears twice: 31 January plus one month in a common year gives 31 in both places and 28
// for `end`. Adjacent literals join with nothing between them, so each piece keeps its own
// trailing space.
inline constexpr Message kAdminWordList[] = {
    {"mention",
     "Ce document a été produit automatiquement à partir d'un modèle générique. Il ne constitue ni un conseil juridique, ni "
     "un acte rédigé ou vérifié par un professionnel du droit. Les durées, délais, taux et montants qu'il contient sont ceux "
     "que vous avez saisis : ils n'ont pas été contrôlés. Relisez-le intégralement, adaptez-le à votre situation et au droit "
     "applicable dans votre pays, et faites-le vérifier par un professionnel avant tout envoi ayant des conséquences "
     "juridiques ou financières."},
    {"mentionShort",
     "Modèle générique produit automatiquement, à relire et à adapter. Ce n'est pas un conseil juridique. Les délais et "
     "montants affichés sont ceux que vous avez saisis."},
    {"countryMa", "Maroc"},
    {"countryFr", "France"},
    {"countryBe", "Belgique"},
    {"countryOther", "Autre pays"},
    {"pageWord", "page"},
    {"ofWord", "sur"},
    {"ruleMonth", "Report de quantième à quantième : le {start} du mois de départ donne le {end} du mois d'arrivée."},
    {"ruleMonthClamped",
     "Report de quantième à quantième : le {start} du mois de départ donne le {end} du mois d'arrivée, ramené au dernier "
     "jour du mois car le {start} n'existe pas dans ce mois."},
    {"ruleWeeksCounted", "{n} semaine(s) = {days} jours calendaires, le jour de départ comptant pour un."},
    {"ruleWeeksNotCounted", "{n} semaine(s) = {days} jours calendaires, le jour de départ n'étant pas compté."},
    {"ruleWorking",
     "{n} jour(s) ouvré(s), du lundi au vendredi, ajoutés au jour de départ. Les jours fériés ne sont pas déduits : ils "
     "dépendent du pays et de l'année."},
    {"ruleCalendarCounted", "{n} jour(s) calendaire(s) ajoutés, le jour de départ comptant pour un."},
    {"ruleCalendarNotCounted", "{n} jour(s) calendaire(s) ajoutés, le jour de départ n'étant pas compté."},
    {"amountNegative", "Un montant négatif ne s'écrit pas en toutes lettres : saisissez un montant positif ou nul."},
    {"amountNotFinite", "Ce montant n'est pas un nombre : il ne peut pas s'écrire en toutes lettres."},
    {"amountTooLargeForWords", "Ce montant dépasse ce que l'outil écrit en toutes lettres (moins de mille milliards)."},
    {"adminUnreadable", "La demande de document est illisible."},
    {"adminTooLarge", "Le document dépasse {max} blocs, lignes de tableau ou caractères par texte : raccourcissez-le."},
    {"toComplete", "[À COMPLÉTER : {what}]"},
    {"placeDate", "{city}, le {date}"},
    {"registered", "Lettre recommandée avec accusé de réception"},
    {"salutation", "Madame, Monsieur,"},
    {"closing", "Je vous prie d'agréer, Madame, Monsieur, l'expression de mes salutations distinguées."},
    {"signature", "Signature :"},
};

// `Words` holds pointers to its tables, not copies. As an inline constant this one has a single
// address across the program and lasts as long as it runs, so a pointer to it can be kept freely.
// New messages go in the list above; the table takes them in without a change here.
inline constexpr MessageTable kAdminWords{"_admin", kAdminWordList};

}  // namespace orvane::paperwork
