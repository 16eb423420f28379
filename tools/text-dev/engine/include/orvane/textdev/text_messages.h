// The text engine's sentences: the phrases of the regular-expression
// explainer (translated in the regex-test module's dictionary section) and the
// JSON formatter's messages (json-format). Each code with its French.
#pragma once

#include "orvane/common/messages.h"

namespace orvane::textdev {

// Each entry pairs a code, which the explainer puts in Phrase.code, with its French sentence.
// Names in braces must agree with the keys of Phrase.params: repeatBetween with min 2 and max 5
// reads "répété entre 2 et 5 fois". The entry "lazy" is no phrase of its own: it starts with a
// comma because it follows a quantifier's phrase when Phrase.lazy is set, as in "répété une fois
// ou plus, au plus court".
inline constexpr Message kRegexPhraseList[] = {
    {"digit", "un chiffre"},
    {"notDigit", "tout sauf un chiffre"},
    {"wordChar", "un caractère de mot (lettre, chiffre ou tiret bas)"},
    {"notWordChar", "tout sauf un caractère de mot"},
    {"space", "une espace ou un caractère blanc"},
    {"notSpace", "tout sauf une espace"},
    {"wordBoundary", "une frontière de mot"},
    {"notWordBoundary", "une position à l'intérieur d'un mot"},
    {"lineFeed", "un saut de ligne"},
    {"tab", "une tabulation"},
    {"carriageReturn", "un retour chariot"},
    {"formFeed", "un saut de page"},
    {"verticalTab", "une tabulation verticale"},
    {"nullChar", "le caractère nul (U+0000)"},
    {"codePoint", "le caractère {code}"},
    {"controlChar", "le caractère de contrôle Ctrl+{letter} ({code})"},
    {"backReference", "le même texte que celui capturé par le groupe {number}"},
    {"namedBackReference", "le même texte que celui capturé par le groupe « {name} »"},
    {"unicodeProperty", "un caractère de la propriété Unicode « {property} »"},
    {"notUnicodeProperty", "tout caractère hors de la propriété Unicode « {property} »"},
    {"escapedLiteral", "le caractère « {character} » pris au pied de la lettre"},
    {"lineStart", "le début de la chaîne (ou de la ligne en mode multiligne)"},
    {"lineEnd", "la fin de la chaîne (ou de la ligne en mode multiligne)"},
    {"anyChar", "n'importe quel caractère"},
    {"charClass", "l'un des caractères : {characters}"},
    {"negatedClass", "tout caractère sauf : {characters}"},
    {"namedGroup", "début du groupe nommé « {name} »"},
    {"nonCapturingGroup", "début d'un groupe non capturant"},
    {"lookahead", "condition : ce qui suit doit correspondre"},
    {"negativeLookahead", "condition : ce qui suit ne doit pas correspondre"},
    {"lookbehind", "condition : ce qui précède doit correspondre"},
    {"negativeLookbehind", "condition : ce qui précède ne doit pas correspondre"},
    {"group", "début d'un groupe capturé"},
    {"groupEnd", "fin du groupe"},
    {"alternative", "ou bien"},
    {"repeatExactly", "répété exactement {count} fois"},
    {"repeatAtLeast", "répété au moins {count} fois"},
    {"repeatBetween", "répété entre {min} et {max} fois"},
    {"repeatAny", "répété zéro fois ou plus"},
    {"repeatSome", "répété une fois ou plus"},
    {"optional", "facultatif"},
    {"literalText", "le texte « {text} »"},
    {"lazy", ", au plus court"},
};
// The first field names the dictionary section holding the translations, so a code added to or
// renamed in the list has to change there too, as well as where the explainer emits it.
inline constexpr MessageTable kRegexPhrases{"regex-test", kRegexPhraseList};

inline constexpr Message kJsonMessageList[] = {
    {"jsonEmpty", "Le texte est vide : collez un document JSON."},
    {"jsonUnexpectedEnd", "Le texte s'arrête avant la fin de la valeur."},
    {"jsonUnexpectedChar", "Caractère inattendu « {character} »."},
    {"jsonTrailingComma", "Virgule en trop avant « {character} »."},
    {"jsonExpectedKey", "Nom de propriété attendu entre guillemets droits."},
    {"jsonExpectedColon", "Deux-points attendu après le nom de propriété."},
    {"jsonBadNumber", "Nombre mal écrit."},
    {"jsonBadEscape", "Séquence d'échappement invalide dans une chaîne."},
    {"jsonControlChar", "Caractère de contrôle non échappé dans une chaîne."},
    {"jsonUnterminatedString", "Chaîne non fermée : il manque le guillemet final."},
    {"jsonTrailingText", "Texte en trop après la valeur JSON."},
};
// Kept apart from kRegexPhrases because its translations sit in another section, "json-format"; a
// JsonProblem.code is a key of this table only.
inline constexpr MessageTable kJsonMessages{"json-format", kJsonMessageList};

}  // namespace orvane::textdev
