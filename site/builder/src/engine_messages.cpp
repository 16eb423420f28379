// The engines whose messages the pages translate. An engine with a message
// table is listed here once; the build then checks its translations.
#include "orvane/common/messages.h"
#include "orvane/finance/messages.h"
#include "orvane/office/messages.h"
#include "orvane/pdf/messages.h"
#include "orvane/site/build.h"
#include "orvane/textdev/text_messages.h"

namespace orvane::site {

std::vector<MessageTable> engineMessageTables() { return {kCommonMessages, office::kOfficeMessages, pdf::kPdfMessages, pdf::kStructureLabels, finance::kFinanceMessages,
                                                                   textdev::kRegexPhrases, textdev::kJsonMessages}; }

}  // namespace orvane::site
