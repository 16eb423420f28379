// The engine's French wording of the names and phrases it writes; the pages
// pass their language's table under the same keys (_ooxml's labels).
#include "orvane/office/office.h"

namespace orvane::office {
namespace {

// Finds the wording for a key and fills in its placeholder. The caller's own table comes first,
// then the built-in French one, then the key itself, so a missing entry still yields visible text.
// The French table is built on first use and shared from then on.
const Labels::Texts& french() {
  static const Labels::Texts table = {
      {"defaultSheet", "Feuille{index}"},
      {"defaultSlide", "Diapositive {index}"},
      {"blankLayout", "Vierge"},
      {"textBoxName", "Zone {index}"},
      {"pendingRevisionOne", "une révision en attente"},
      {"pendingRevisionMany", "{count} révisions en attente"},
      {"comments", "des commentaires"},
      {"footnotes", "des notes de bas de page"},
      {"endnotes", "des notes de fin"},
      {"headers", "des en-têtes"},
      {"footers", "des pieds de page"},
      {"embeddedImageOne", "une image"},
      {"embeddedImageMany", "{count} images"},
      {"links", "des liens"},
      {"formFields", "des champs de formulaire"},
      {"chartOne", "un graphique"},
      {"chartMany", "{count} graphiques"},
      {"embeddedObjects", "des objets incorporés"},
      {"diagrams", "des diagrammes"},
      {"textBoxes", "des zones de texte ou des formes"},
      {"equations", "des équations"},
      {"layoutSections", "plusieurs sections de mise en page"},
      {"listSeparator", ", "},
      {"missingDocumentFeatures",
       "Ce document contient {items}. Cet éditeur reprend le texte et sa structure : ce qui précède ne sera pas dans "
       "le fichier que vous téléchargerez. Gardez l'original."},
  };
  return table;
}

}  // namespace

std::string Labels::text(std::string_view key, std::string_view name, std::string_view value) const {
  auto own = texts_.find(key);
  std::string text;
  // An empty entry in the caller's table counts as missing and falls back to French.
  if (own != texts_.end() && !own->second.empty()) text = own->second;
  else if (auto fr = french().find(key); fr != french().end()) text = fr->second;
  else text = std::string(key);
  if (name.empty()) return text;
  const std::string mark = "{" + std::string(name) + "}";
  // The search resumes after the inserted value, so a value that itself contains the mark is not
  // expanded again and the loop ends. One call fills one placeholder: "{count} images" with 3
  // gives "3 images".
  for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size())) {
    text.replace(at, mark.size(), value);
  }
  return text;
}

}  // namespace orvane::office
