// Content type of a site file: by extension for text formats, by signature
// for binary ones, application/octet-stream otherwise.
#pragma once

#include <string_view>

namespace orvane::shell {

// `path` is the site path; `bytes` (the file's start is enough) decides for
// files without a known text extension. Extensionless script addresses
// (/tools/x, /i18n-modules/x, /recherche/x, /sw) are scripts.
std::string_view contentTypeFor(std::string_view path, std::string_view bytes);

// Content type of a user's file served to the pages: by extension for the
// kinds the tools open, by signature otherwise. Never a type the engine would
// run or render as a page of the application origin (html, svg, script).
std::string_view openedFileType(std::string_view path, std::string_view head);

inline constexpr std::string_view kScriptType = "text/javascript; charset=utf-8";

}  // namespace orvane::shell
