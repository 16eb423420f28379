/*
 * Reads an Office archive into a map of named parts, and builds the parts that any such file needs
 * before zipping them. On the reading side the archive becomes path → text, and relationship parts
 * and attributes are then looked up without regard to namespace prefixes. On the writing side,
 * functions return finished XML strings that the caller pairs with paths and hands over together.
 * The paths written into the root relationships and content types must match those pairs. No state
 * is kept between calls.
 */
#include "package.h"

#include <stdexcept>

namespace orvane::office::detail {

// If two entries end up with the same path, for instance "/a.xml" and "a.xml", the later one
// replaces the earlier.
std::map<std::string, std::string> readParts(std::span<const uint8_t> bytes, const InflateLimits& limits) {
  std::map<std::string, std::string> parts;
  for (ZipFile& file : readZip(bytes, limits)) {
    std::string name = file.name;
    if (!name.empty() && name[0] == '/') name.erase(0, 1);
    parts[name] = std::string(file.data.begin(), file.data.end());
    // Swapping with an empty buffer releases each entry's bytes right after the copy, so the
    // archive is not held twice in full; clear() would keep the capacity.
    Bytes().swap(file.data);
  }
  return parts;
}

std::string packageRels(std::string_view mainPart) {
  std::string x(kXmlDecl);
  x += "<Relationships xmlns=\"";
  x += kPkgRelNs;
  x += "\"><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
       "officeDocument\" Target=\"";
  x += mainPart;
  x += "\"/><Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
       "extended-properties\" Target=\"docProps/app.xml\"/><Relationship Id=\"rId3\" "
       "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" "
       "Target=\"docProps/core.xml\"/></Relationships>";
  return x;
}

// Checks the shape only, not whether the date exists in the calendar, and returns the text
// unchanged.
std::string w3cdtf(std::string_view given) {
  // "YYYY-MM-DDTHH:MM:SSZ": digits everywhere but the punctuation.
  constexpr std::string_view form = "0000-00-00T00:00:00Z";
  bool ok = given.size() == form.size();
  // The size comparison sets `ok` first, so a string of another length never enters the loop and
  // given[i] stays in range.
  for (size_t i = 0; ok && i < form.size(); ++i)
    ok = form[i] == '0' ? given[i] >= '0' && given[i] <= '9' : given[i] == form[i];
  if (!ok) throw std::invalid_argument("the creation time must be given as YYYY-MM-DDTHH:MM:SSZ");
  return std::string(given);
}

std::string coreXml(std::string_view title, std::string_view created) {
  std::string x(kXmlDecl);
  x += "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
       "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
       "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">";
  x += "<dc:title>" + xmlEsc(title) + "</dc:title><dc:creator>Orvane</dc:creator>"
       "<cp:lastModifiedBy>Orvane</cp:lastModifiedBy><dcterms:created xsi:type=\"dcterms:W3CDTF\">";
  // Throws for a malformed time, which leaves the caller without any core part.
  x += w3cdtf(created);
  x += "</dcterms:created></cp:coreProperties>";
  return x;
}

std::string appXml() {
  std::string x(kXmlDecl);
  x += "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
       "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
       "<Application>Orvane</Application></Properties>";
  return x;
}

std::string contentTypes(const std::vector<std::pair<std::string, std::string>>& overrides,
                         std::string_view extraDefaults) {
  std::string x(kXmlDecl);
  x += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
       "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
       "<Default Extension=\"xml\" ContentType=\"application/xml\"/>";
  // Inserted as ready-made markup, so it must consist of complete Default elements.
  x += extraDefaults;
  x += "<Override PartName=\"/docProps/core.xml\" "
       "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
       "<Override PartName=\"/docProps/app.xml\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/>";
  for (const auto& [part, type] : overrides) {
    // Paths come without a leading "/", as in the archive; part names here need one, so it is
    // added.
    x += "<Override PartName=\"/" + part + "\" ContentType=\"" + type + "\"/>";
  }
  x += "</Types>";
  return x;
}

// Entry order is kept, which lets writeDocx put [Content_Types].xml first.
Bytes package(const std::vector<std::pair<std::string, std::string>>& parts) {
  std::vector<ZipInput> entries;
  entries.reserve(parts.size());
  for (const auto& [name, text] : parts) entries.push_back({name, asBytes(text)});
  return writeZip(entries);
}

std::map<std::string, std::string> relationships(std::string_view relsXml) {
  std::map<std::string, std::string> out;
  XmlTokenizer tokens(relsXml);
  XmlToken t;
  while (tokens.next(t)) {
    if ((t.kind == XmlKind::open || t.kind == XmlKind::self) && localName(t.name) == "Relationship") {
      // A repeated Id keeps the last target.
      out[t.attr("Id")] = t.attr("Target");
    }
  }
  return out;
}

// Takes the first match and decodes its entities. A missing attribute gives an empty string, the
// same as an empty one, so callers cannot tell the two apart.
std::string attrLocal(const XmlToken& token, std::string_view local) {
  for (const XmlAttr& a : token.attrs) {
    if (localName(a.name) == local) return xmlUnescape(a.raw);
  }
  return {};
}

}  // namespace orvane::office::detail
