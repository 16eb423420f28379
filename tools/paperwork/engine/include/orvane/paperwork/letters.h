// The administrative tools: each a pure function from its form's state to a
// block list (admin.h), with what the page shows above the document (the
// panel), the PDF's title and footer and the parts of its file name.
//
// The state is the form as the page read it: texts as typed (trimmed),
// numbers already read by the page (a number, or null when empty or not a
// number), check boxes as booleans, dates as YYYY-MM-DD texts, repeatable
// rows as arrays of objects. Today's local date comes from the page.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "orvane/paperwork/admin.h"

namespace orvane::paperwork {

struct ToolDoc {
  Json blocks;  // null while the indispensable fields are missing
  Json panel = Json::array();  // sentences shown above the document: [{ "t", "kind" ("info", "warn", "missing") }]
  std::string title = "Document", footer;
  std::vector<std::string> file;  // file-name parts, not yet decomposed
  std::string needed;             // what to enter while there is no document
};

using ToolBuilder = ToolDoc (*)(const Json& state, int64_t today, const Words& words);

ToolDoc letterCancel(const Json& state, int64_t today, const Words& words);
ToolDoc letterDemand(const Json& state, int64_t today, const Words& words);
ToolDoc debtAcknowledgment(const Json& state, int64_t today, const Words& words);
ToolDoc deadlineCalc(const Json& state, int64_t today, const Words& words);
ToolDoc timesheet(const Json& state, int64_t today, const Words& words);
ToolDoc attestHonour(const Json& state, int64_t today, const Words& words);
ToolDoc expenseReport(const Json& state, int64_t today, const Words& words);
ToolDoc attestHousing(const Json& state, int64_t today, const Words& words);
ToolDoc serviceContract(const Json& state, int64_t today, const Words& words);
ToolDoc legalNotice(const Json& state, int64_t today, const Words& words);

// The tools by module name; nothing for an unknown one.
struct ToolEntry {
  std::string_view module;
  ToolBuilder build;
  const MessageTable* words;
};
const ToolEntry* findTool(std::string_view module);

// A debt's monthly schedule in cents: the base is the amount's cents divided
// by the count, rounded down, and the last instalment takes the rest, so
// that it is the largest and the balance never goes below zero.
struct Instalment {
  int64_t due = 0;  // day number
  int64_t cents = 0, balanceCents = 0;
};
std::vector<Instalment> debtSchedule(double amount, double count, int64_t firstDue);

// Hours of a timesheet day, rounded to the cent: departure − arrival (plus 24
// hours when negative: a night shift) − the break; 0 when not positive.
// Times are minutes since midnight.
double shiftHours(int arrival, int departure, double breakMinutes);
// "7 h 30" for 7.5 hours.
std::string hoursText(double hours);

// The page's calls (JSON in, JSON out):
// adminDocument: { tool, state, today, words, frenchPdf } → { blocks (finalized
//   or null), text, lost, panel, needed, pdf: { blocks, title, footer, file } },
//   the pdf part built with the French wording when frenchPdf is true;
// adminPdf: { blocks, title, footer, size, file (decomposed parts), now,
//   offset (minutes east of UTC), id, words } → { fileName } then the PDF (a frame);
// adminDeadline: { start, amount, unit, startCounts, words } → { date, clamped, rule } or null;
// adminWords: { amount, currency } → { words }.
std::string adminDocument(std::string_view request);
std::vector<uint8_t> adminPdf(std::string_view request);
std::string adminDeadline(std::string_view request);
std::string adminWords(std::string_view request);

}  // namespace orvane::paperwork
