// VAT conversions: adding VAT to an amount excluding tax, removing it from an
// amount including tax, and, when removing, the wrong shortcut of subtracting
// the rate from the amount including tax, which the page shows as a warning.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane::finance {

enum class VatMode { add, remove };

struct VatAmounts {
  double excluding = 0;  // HT
  double vat = 0;        // TVA
  double including = 0;  // TTC
};

// The wrong shortcut when removing VAT: amount × (1 − t).
struct VatShortcut {
  double excluding = 0;  // what the shortcut gives as HT
  double vat = 0;        // amount − that HT
  double gap = 0;        // right HT − shortcut HT
};

struct VatResult {
  VatMode mode = VatMode::add;
  double amount = 0;       // as typed: HT when adding, TTC when removing
  double ratePercent = 0;  // 20 for 20 %
  VatAmounts exact;        // full precision
  // To the cent for display. HT and TTC are rounded from the exact values and
  // the VAT shown is the TTC shown minus the HT shown, so the three figures
  // on screen always add up.
  VatAmounts shown;
  std::optional<VatShortcut> shortcut;       // removing only
  std::optional<VatShortcut> shortcutShown;  // its figures to the cent, same rule
};

inline constexpr double kVatMaxAmount = 1e12;  // mille milliards
inline constexpr double kVatMaxRate = 100;

// Adding: TTC = amount × (1 + t); removing: HT = amount ÷ (1 + t); in both
// VAT = TTC − HT, with t = rate ÷ 100. Throws EngineError (French sentence)
// for an amount beyond ±kVatMaxAmount or a rate outside 0 … 100 %.
VatResult computeVat(VatMode mode, double amount, double ratePercent);

// The coarse call of the pages. Request (JSON):
//   { "mode": "ajouter" | "retirer", "montant": number, "taux": number }
// Answer (JSON, numbers written as JavaScript writes them):
//   { "mode", "montant", "taux",
//     "exact": { "ht", "tva", "ttc" }, "affiche": { "ht", "tva", "ttc" },
//     "raccourci": { "exact": { "ht", "tva", "ecart" }, "affiche": { … } }   // removing only
//   }
// An amount or rate out of bounds throws EngineError with the code
// amountTooLarge or rateOutOfRange; a request of another shape throws
// modeUnknown or requestUnreadable.
std::string vatJson(std::string_view request);

}  // namespace orvane::finance
