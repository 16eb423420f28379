// The twelve-month cash-flow plan: recurring and one-off lines turned into
// monthly invoiced sales and purchases, collected and paid after the
// customers' and suppliers' delays, with VAT paid after each declaration
// period and a constant loan instalment; and its workbook, whose net change
// and closing balance are live formulas carrying their computed values.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include <cstdint>

namespace orvane::finance {

inline constexpr int kPlanMonths = 12;
inline constexpr size_t kPlanMaxLines = 500;  // recurring or one-off lines, each
inline constexpr double kPlanMaxDelayDays = 120;
inline constexpr double kPlanMaxVatRate = 30;
inline constexpr double kPlanMaxLoanMonths = 600;

enum class VatPeriod { monthly, quarterly, none };

struct RecurringLine {
  bool income = true;
  std::string name;
  double amount = 0;  // monthly, excluding tax
  int start = 1;      // month 1 … 12
  double growth = 0;  // percent a month
  bool vat = true;
};

struct OneOffLine {
  std::string name;
  double amount = 0;  // signed: positive adds to sales, negative to purchases
  int month = 1;
  bool vat = false;
};

struct PlanInput {
  double opening = 12000;
  double customerDelayDays = 30, supplierDelayDays = 0;
  double vatRate = 20;  // percent
  VatPeriod period = VatPeriod::monthly;
  double overdraft = 0;  // authorised
  double loanAmount = 0, loanRate = 4.5, loanMonths = 60;
  std::vector<RecurringLine> recurring;
  std::vector<OneOffLine> oneOff;
};

using MonthRow = std::array<double, kPlanMonths>;

struct Plan {
  int customerDelay = 0, supplierDelay = 0;  // in whole months
  double instalment = 0;
  MonthRow opening{}, sales{}, purchases{}, cashIn{}, cashOut{}, vatPaid{}, loan{}, net{}, closing{};
  double threshold = 0;          // −overdraft: a closing balance below it is short
  std::vector<int> shortMonths;  // 1 … 12
  double lowest = 0;
  int lowestMonth = 1;
  double missing = 0;  // |lowest − threshold| when a month is short, else 0
  double sales12 = 0, purchases12 = 0, difference12 = 0;
};

// Delays of days turned into whole months: days ÷ 30, rounded (45 days → 2).
int delayMonths(double days);

Plan buildPlan(const PlanInput& in);

// The page's calls. The plan's request:
//   { solde, delaiClients, delaiFournisseurs, tva, declaration: "mensuelle" | "trimestrielle" | "aucune",
//     decouvert, pret: { montant, taux, duree },
//     recurrentes: [{ sens: "recette" | "depense", nom, montant, debut, croissance, tva }],
//     ponctuelles: [{ nom, montant, mois, tva }] }
// The answer: the month rows as arrays of twelve (ouverture, factures, achats,
// encaissements, decaissements, tva, emprunt, variation, cloture) and the
// figures (echeance, seuil, moisCourts, plusBas, moisPlusBas, manque,
// ventes12, achats12, ecart12, delaiClientsMois, delaiFournisseursMois).
std::string planJson(std::string_view request);

// The workbook: the plan's request with "libelles" (the page's texts: titre,
// feuille, mois [12], lignes [8], hypotheses {titre, solde, delaiClients,
// delaiFournisseurs, tva, declaration, echeance, periode}, recurrentes
// {titre, colonnes [6], recette, depense}, ponctuelles {titre, colonnes [4]},
// oui, non, jours) and "cree" (the file's time, "YYYY-MM-DDTHH:MM:SSZ").
std::vector<uint8_t> planWorkbook(std::string_view request);

}  // namespace orvane::finance
