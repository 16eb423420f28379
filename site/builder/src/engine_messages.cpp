// The engines whose messages the pages translate. An engine with a message
// table is listed here once; the build then checks its translations.
#include "orvane/common/messages.h"
#include "orvane/data/messages.h"
#include "orvane/data/office_messages.h"
#include "orvane/finance/messages.h"
#include "orvane/office/messages.h"
#include "orvane/paperwork/messages.h"
#include "orvane/pdf/messages.h"
#include "orvane/pdfworkshop/messages.h"
#include "orvane/site/build.h"
#include "orvane/textdev/privacy_messages.h"
#include "orvane/textdev/text_messages.h"

namespace orvane::site {

// One table a line, so that a new domain adds its own line.
std::vector<MessageTable> engineMessageTables() {
  return {
      kCommonMessages,
      office::kOfficeMessages,
      pdf::kPdfMessages,
      pdf::kStructureLabels,
      finance::kFinanceMessages,
      finance::kLoanMessages,
      paperwork::kPaperworkMessages,
      textdev::kPrivacyMessages,
      textdev::kRegexPhrases,
      textdev::kJsonMessages,
      pdfworkshop::kAtelierMessages,
      data::kDataMessages,
      data::kOrgChartMessages,
      data::kMailMergeMessages,
  };
}

}  // namespace orvane::site
