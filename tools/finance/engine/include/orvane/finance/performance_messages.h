// The message of the company performance and cash-flow calls: a request of
// another shape is a fault (the pages check what users type before calling),
// translated through the finance base module (_finance).
#pragma once

#include "orvane/common/messages.h"

namespace orvane::finance {

inline constexpr Message kPerformanceMessageList[] = {
    {"companyRequestUnreadable", "La demande de calcul est illisible."},
};

inline constexpr MessageTable kPerformanceMessages{"_finance", kPerformanceMessageList};

}  // namespace orvane::finance
