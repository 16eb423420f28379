// The frame of a calculation note in the languages of the site: titles,
// column heads, scope, the no-standard sentence and the fingerprint's
// explanation. Arabic pages take the English set (the standard PDF fonts do
// not carry the Arabic script) and add the English notice at the top.
#pragma once

#include <string_view>

namespace orvane::paperwork {

// Holds the fixed wording of a note in one language. The sets below fill it by position and the
// members share one type, so two swapped strings would still compile and simply print in the wrong
// place. A new member needs a string at the same position in each set; one left off the end would
// be an empty view. The views point at string literals, which live as long as the program.
struct NoteLabels {
  // Some pairs are easy to confuse. empreinte is the short label before the hash, while
  // fingerprint is the paragraph that explains it. etablie goes before the issue date in the
  // header, while date is a caption under the signature line. pp is the punctuation between a
  // label and its value, and sur stands between the page number and the page total.
  std::string_view titre, objet, etablie, outil, par, empreinte, h, hSaisies, hDefauts, colLib, colVal, colUni, colEtape,
      colCalcul, calc, res, ref, reserve, portee, sign, nom, date, pp, page, sur, noStandard, scope, privacy, fingerprint;
};

// French puts a space before the colon, so its pp is " : " where the other sets have ": ". Long
// sentences are split into adjacent literals that the compiler joins, so each piece must keep the
// space at its end. The last paragraph describes what canonicalNote covers and has to change with
// it.
inline constexpr NoteLabels kNoteFr{
    "NOTE DE CALCUL", "Objet", "Établie le", "Outil", "Établie par", "Empreinte", "Hypothèses retenues", "Valeurs saisies",
    "Valeurs proposées par l'outil, non modifiées", "Désignation", "Valeur", "Unité", "Étape", "Calcul et résultat", "Calcul",
    "Résultat", "Référence appliquée", "Réserve", "Portée de ce document", "Signature", "Nom et qualité", "Date", " : ", "Page",
    "sur",
    "Aucune norme ne régit ce calcul. La formule employée est la formule usuelle du domaine ; elle est reproduite ci-dessus pour "
    "être vérifiable ligne à ligne.",
    "Cette note reproduit les hypothèses saisies, la formule appliquée et le résultat obtenu. Elle engage celui qui l'a établie "
    "sur ces hypothèses, et sur elles seules : un calcul exact conduit sur des hypothèses erronées reste faux. Il appartient à "
    "l'utilisateur de vérifier que les hypothèses correspondent à la situation réelle, et que la méthode retenue est celle "
    "qu'exige son cas.",
    "Le calcul a été effectué dans le navigateur. Aucune des valeurs ci-dessus n'a été transmise ni conservée par l'éditeur du "
    "site.",
    "L'empreinte est calculée sur l'outil, l'objet, les hypothèses, les étapes, le résultat et la référence ; la réserve, "
    "l'auteur et la date n'y entrent pas. Deux notes dont ces éléments sont identiques portent la même empreinte, et chacun "
    "peut la recalculer : elle permet de repérer une différence de contenu, elle ne prouve pas que la note n'a pas été "
    "modifiée."};

// This set also serves Arabic and the locales without a set of their own. The no-standard sentence
// says the formula is reproduced "above", which holds because composeNote prints the calculation
// table before the standard; the privacy sentence relies on the same order for its "values above".
inline constexpr NoteLabels kNoteEn{
    "CALCULATION NOTE", "Subject", "Issued on", "Tool", "Issued by", "Fingerprint", "Assumptions used", "Values entered",
    "Values proposed by the tool and left unchanged", "Item", "Value", "Unit", "Step", "Calculation and result", "Calculation",
    "Result", "Standard applied", "Caveat", "Scope of this document", "Signature", "Name and capacity", "Date", ": ", "Page",
    "of",
    "No standard governs this calculation. The formula used is the customary formula of the field; it is reproduced above so "
    "that it can be checked line by line.",
    "This note reproduces the assumptions entered, the formula applied and the result obtained. It commits whoever issued it to "
    "these assumptions, and to them alone: an exact calculation carried out on wrong assumptions is still wrong. It is up to "
    "the user to check that the assumptions match the actual situation and that the method used is the one their case "
    "requires.",
    "The calculation was performed in the browser. None of the values above was transmitted to or kept by the site's "
    "publisher.",
    "The fingerprint is computed over the tool, the subject, the assumptions, the steps, the result and the standard; the "
    "caveat, the author and the date are not part of it. Two notes with identical contents carry the same fingerprint, and "
    "anyone can recompute it: it reveals a difference in content, it does not prove that the note has not been altered."};

// The footer reads "Página 2 de 3". The accented letters have WinAnsi codes, so they print with
// the standard fonts and do not show up in the list of unprintable characters. New wording should
// stay within that set.
inline constexpr NoteLabels kNoteEs{
    "NOTA DE CÁLCULO", "Objeto", "Emitida el", "Herramienta", "Elaborada por", "Huella", "Hipótesis adoptadas",
    "Valores introducidos", "Valores propuestos por la herramienta, sin modificar", "Concepto", "Valor", "Unidad", "Paso",
    "Cálculo y resultado", "Cálculo", "Resultado", "Referencia aplicada", "Reserva", "Alcance de este documento", "Firma",
    "Nombre y cargo", "Fecha", ": ", "Página", "de",
    "Ninguna norma rige este cálculo. La fórmula empleada es la habitual en la materia; se reproduce arriba para que pueda "
    "comprobarse línea por línea.",
    "Esta nota reproduce las hipótesis introducidas, la fórmula aplicada y el resultado obtenido. Compromete a quien la ha "
    "elaborado sobre esas hipótesis, y solo sobre ellas: un cálculo exacto realizado con hipótesis erróneas sigue siendo falso. "
    "Corresponde al usuario comprobar que las hipótesis se ajustan a la situación real y que el método elegido es el que exige "
    "su caso.",
    "El cálculo se ha realizado en el navegador. Ninguno de los valores anteriores ha sido transmitido ni conservado por el "
    "editor del sitio.",
    "La huella se calcula sobre la herramienta, el objeto, las hipótesis, los pasos, el resultado y la referencia; la reserva, "
    "el autor y la fecha no forman parte de ella. Dos notas con ese mismo contenido llevan la misma huella, y cualquiera puede "
    "volver a calcularla: permite detectar una diferencia de contenido, pero no demuestra que la nota no haya sido "
    "modificada."};

// etablie is followed by a space and the date without a colon, so the wording must lead straight
// into it: "Emitida em 15/01/2026". The same holds for the other sets.
inline constexpr NoteLabels kNotePt{
    "NOTA DE CÁLCULO", "Objeto", "Emitida em", "Ferramenta", "Elaborada por", "Impressão digital", "Hipóteses adotadas",
    "Valores introduzidos", "Valores propostos pela ferramenta, não alterados", "Designação", "Valor", "Unidade", "Passo",
    "Cálculo e resultado", "Cálculo", "Resultado", "Referência aplicada", "Reserva", "Âmbito deste documento", "Assinatura",
    "Nome e qualidade", "Data", ": ", "Página", "de",
    "Nenhuma norma rege este cálculo. A fórmula utilizada é a fórmula habitual da área; está reproduzida acima para poder ser "
    "verificada linha a linha.",
    "Esta nota reproduz as hipóteses introduzidas, a fórmula aplicada e o resultado obtido. Vincula quem a elaborou a essas "
    "hipóteses, e apenas a elas: um cálculo exato feito sobre hipóteses erradas continua errado. Cabe ao utilizador verificar "
    "que as hipóteses correspondem à situação real e que o método seguido é o que o seu caso exige.",
    "O cálculo foi efetuado no navegador. Nenhum dos valores acima foi transmitido ou guardado pelo editor do site.",
    "A impressão digital é calculada sobre a ferramenta, o objeto, as hipóteses, os passos, o resultado e a referência; a "
    "reserva, o autor e a data não fazem parte dela. Duas notas com esse mesmo conteúdo têm a mesma impressão digital, e "
    "qualquer pessoa pode recalculá-la: permite detetar uma diferença de conteúdo, mas não prova que a nota não foi "
    "alterada."};

// German dates use points, as in "Erstellt am 15.01.2026". Its labels are among the longest. Table
// titles are column heads with a set share of the width, so a longer word there takes room from
// the column and not from the page.
inline constexpr NoteLabels kNoteDe{
    "RECHENNACHWEIS", "Gegenstand", "Erstellt am", "Werkzeug", "Erstellt von", "Fingerabdruck", "Zugrunde gelegte Annahmen",
    "Eingegebene Werte", "Vom Werkzeug vorgeschlagene, unveränderte Werte", "Bezeichnung", "Wert", "Einheit", "Schritt",
    "Rechnung und Ergebnis", "Berechnung", "Ergebnis", "Angewandte Norm", "Vorbehalt", "Tragweite dieses Dokuments",
    "Unterschrift", "Name und Funktion", "Datum", ": ", "Seite", "von",
    "Keine Norm regelt diese Berechnung. Die verwendete Formel ist die in diesem Bereich übliche; sie ist oben wiedergegeben, "
    "damit sie Zeile für Zeile geprüft werden kann.",
    "Dieser Nachweis gibt die eingegebenen Annahmen, die angewandte Formel und das erzielte Ergebnis wieder. Er verpflichtet "
    "den Verfasser auf diese Annahmen und nur auf sie: Eine exakte Rechnung auf falschen Annahmen bleibt falsch. Es obliegt "
    "dem Nutzer zu prüfen, dass die Annahmen der tatsächlichen Lage entsprechen und dass die gewählte Methode die ist, die "
    "sein Fall verlangt.",
    "Die Berechnung wurde im Browser durchgeführt. Keiner der obigen Werte wurde an den Betreiber der Website übermittelt "
    "oder von ihm gespeichert.",
    "Der Fingerabdruck wird über das Werkzeug, den Gegenstand, die Annahmen, die Rechenschritte, das Ergebnis und die Norm "
    "berechnet; Vorbehalt, Verfasser und Datum gehören nicht dazu. Zwei Nachweise mit gleichem Inhalt tragen denselben "
    "Fingerabdruck, und jeder kann ihn nachrechnen: Er macht einen inhaltlichen Unterschied sichtbar, beweist aber nicht, "
    "dass der Nachweis unverändert ist."};

// Kept outside NoteLabels because it belongs to one locale and not to a set of labels. composeNote
// prints it right under the header band when the locale is "ar", before the subject. It is in
// English for the reason it gives: Arabic letters would not print.
inline constexpr std::string_view kArabicNotice =
    "This calculation note is issued in English: the PDF standard fonts used to keep the site dependency-free do not carry "
    "the Arabic script.";

}  // namespace orvane::paperwork
