// The engines whose messages the pages translate. An engine with a message
// table is listed here once; the build then checks its translations.
#include "orvane/common/messages.h"
#include "orvane/data/messages.h"
#include "orvane/data/table_messages.h"
#include "orvane/data/office_messages.h"
#include "orvane/finance/messages.h"
#include "orvane/images/messages.h"
#include "orvane/finance/performance_messages.h"
#include "orvane/office/messages.h"
#include "orvane/paperwork/admin_words.h"
#include "orvane/paperwork/letters_words.h"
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
      finance::kPerformanceMessages,
      paperwork::kPaperworkMessages,
      paperwork::kAdminWords,
      paperwork::kCancelWords,
      paperwork::kDemandWords,
      paperwork::kDebtWords,
      paperwork::kDeadlineWords,
      paperwork::kTimesheetWords,
      paperwork::kHonourWords,
      paperwork::kExpenseWords,
      paperwork::kHousingWords,
      paperwork::kContractWords,
      paperwork::kNoticeWords,
      textdev::kPrivacyMessages,
      textdev::kRegexPhrases,
      textdev::kJsonMessages,
      pdfworkshop::kAtelierMessages,
      data::kDataMessages,
      images::kImagesMessages,
      data::kCsvJsonMessages,
      data::kCompareMessages,
      data::kFakeDataMessages,
      data::kOrgChartMessages,
      data::kMailMergeMessages,
  };
}

}  // namespace orvane::site
