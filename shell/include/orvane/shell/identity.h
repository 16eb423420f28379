// The program's identity and main window, fixed at build time.
#pragma once

#include <string_view>

#include <orvane/settings.h>  // generated: kVersion

#include "orvane/shell/config.h"  // generated: kApplicationId

namespace orvane::shell {

inline constexpr std::string_view kProductName = "Orvane";
inline constexpr std::string_view kVersion = orvane::settings::kVersion;
inline constexpr std::string_view kDescription = "Orvane pour ordinateur";
inline constexpr std::string_view kProgramName = "orvane-desktop";

inline constexpr std::string_view kWindowLabel = "main";
inline constexpr char kWindowTitle[] = "Orvane";
inline constexpr int kWindowWidth = 1280, kWindowHeight = 860;
inline constexpr int kWindowMinWidth = 380, kWindowMinHeight = 520;

// The application origin: the custom scheme and its one host.
inline constexpr char kScheme[] = "orvane";
inline constexpr std::string_view kAppOrigin = "orvane://app";
inline constexpr char kStartAddress[] = "orvane://app/";

inline constexpr std::string_view kFatalPrefix = "le lancement de Orvane a échoué";

}  // namespace orvane::shell
