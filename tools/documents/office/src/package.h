// Pieces shared by the three Office formats: the package parts every file
// carries, reading an archive into named parts, and small XML helpers.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "orvane/common/xml.h"
#include "orvane/common/zip.h"
#include "orvane/office/office.h"

namespace orvane::office::detail {

// Every entry of the archive by its path (a leading "/" removed).
std::map<std::string, std::string> readParts(std::span<const uint8_t> bytes, const InflateLimits& limits);

// "_rels/.rels" pointing at `mainPart` (rId1), app (rId2) and core (rId3).
std::string packageRels(std::string_view mainPart);
std::string coreXml(std::string_view title, std::string_view created);
std::string appXml();
// [Content_Types].xml with rels/xml defaults, the property parts and `overrides` (part, type).
std::string contentTypes(const std::vector<std::pair<std::string, std::string>>& overrides,
                         std::string_view extraDefaults = {});
// `given`, the caller's creation time (the engine reads no clock), once
// checked to be of the form "YYYY-MM-DDTHH:MM:SSZ"; anything else is refused
// (std::invalid_argument).
std::string w3cdtf(std::string_view given);

// Writes the entries (name, text) in order.
Bytes package(const std::vector<std::pair<std::string, std::string>>& parts);

// Relationship identifier → target of a .rels part.
std::map<std::string, std::string> relationships(std::string_view relsXml);

// The value of the attribute whose local name is `local` (any prefix).
std::string attrLocal(const XmlToken& token, std::string_view local);

inline constexpr std::string_view kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr std::string_view kPkgRelNs = "http://schemas.openxmlformats.org/package/2006/relationships";

}  // namespace orvane::office::detail
