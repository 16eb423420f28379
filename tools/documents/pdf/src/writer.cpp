// The writer: numbered objects, then the file with its cross-reference table and trailer.
#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "orvane/pdf/builder.h"
#include "text_buffer.h"

namespace orvane::pdf {

// The slot's index is the object's number. Reserving first lets objects refer to one another
// before their values exist; set fills the slot later.
Ref PdfBuilder::reserve() {
  slots_.emplace_back(std::nullopt);
  return Ref{static_cast<uint32_t>(slots_.size() - 1), 0};
}

// Number 0 heads the list of free objects in the cross-reference table and cannot hold a value.
// That reference, or one past the last slot, is ignored silently; a second set replaces the first.
void PdfBuilder::set(Ref r, Value v) {
  if (r.num == 0 || r.num >= slots_.size()) return;
  slots_[r.num] = std::move(v);
}

// Follows one reference at most. An unknown number or a slot still empty gives a default Value.
Value PdfBuilder::get(const Value& v) const {
  if (!v.isRef()) return v;
  uint32_t n = v.ref().num;
  return n < slots_.size() && slots_[n] ? *slots_[n] : Value();
}

Ref PdfBuilder::add(Value v) {
  Ref r = reserve();
  set(r, std::move(v));
  return r;
}

Ref PdfBuilder::addStream(DictP dict, Bytes data) { return add(makeStream(std::move(dict), std::move(data))); }

// Follows references until a value that is not one. The hop limit ends loops, such as 5 pointing
// to 6 and 6 back to 5, with a default Value.
Value PdfBuilder::deref(const Value& v) const {
  Value cur = v;
  for (int hops = 0; cur.isRef(); ++hops) {
    if (hops >= kMaxHops) return {};
    cur = get(cur);
  }
  return cur;
}

// Writes the objects in number order, noting where each starts, then the table of those offsets
// and the trailer. The identifier is checked before anything is written, and a bad one throws. The
// builder is left unchanged.
Bytes PdfBuilder::build(Ref root, std::optional<Ref> info, const std::string& id) const {
  auto lowerHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
  if (id.size() != 32 || !std::all_of(id.begin(), id.end(), lowerHex))
    throw std::invalid_argument("the file identifier must be 32 lowercase hex digits");
  // Room for the streams' bytes and a generous line per object, so that the
  // text is not copied again and again as it grows.
  size_t expected = 256;
  // Only an estimate for the reservation: a low one costs a reallocation, not correctness.
  for (const auto& slot : slots_) expected += slot && slot->isStream() ? slot->stream()->length + 128 : 128;
  std::string out;
  out.reserve(expected);
  std::vector<int64_t> offsets(slots_.size(), -1);
  {
    // The inner block matters: the buffer's destructor adds the last piece to `out`, which must
    // happen before `out` is copied into the result.
    detail::TextBuffer text(out);
    text.put("%PDF-1.7\n\x25\xE2\xE3\xCF\xD3\n");
    for (size_t n = 1; n < slots_.size(); ++n) {
      if (!slots_[n]) continue;
      // size() counts the buffered bytes too, so the offset is right without a flush. It must be
      // taken before the object's number is written.
      offsets[n] = static_cast<int64_t>(text.size());
      const Value& v = *slots_[n];
      detail::writeInteger(text, static_cast<long long>(n));
      text.put(" 0 obj\n");
      if (v.isStream()) {
        const PStream& s = *v.stream();
        // The dictionary gets s.length while the bytes below come from s.data(), so the two must
        // agree; makeStream sets both from the same bytes.
        detail::writeStreamDict(text, *s.dict, s.length);
        text.put("\nstream\n");
        auto data = s.data();
        text.put(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
        text.put("\nendstream\nendobj\n");
      } else {
        detail::writeValue(text, v);
        text.put("\nendobj\n");
      }
    }
    size_t xrefAt = text.size();
    // The count includes entry 0, the fixed row written here.
    text.put("xref\n0 ").put(std::to_string(slots_.size())).put("\n0000000000 65535 f \n");
    for (size_t n = 1; n < slots_.size(); ++n) {
      // A number reserved but never set still needs its row, as rows are found by position; it is
      // marked free.
      if (offsets[n] < 0) {
        text.put("0000000000 65535 f \n");
      } else {
        // Ten zero-padded digits without printf, which is slow in the wasm build.
        char row[] = "0000000000 00000 n \n";
        auto offset = static_cast<uint64_t>(offsets[n]);
        // Fills from the right: offset 1234 gives 0000001234. Each row must be exactly 20 bytes,
        // line end included, since readers find entries by multiplying; the array's terminator is
        // left out.
        for (int i = 9; i >= 0; --i, offset /= 10) row[i] = static_cast<char>('0' + offset % 10);
        text.put(std::string_view(row, 20));
      }
    }
    text.put("trailer\n<< /Size ").put(std::to_string(slots_.size())).put(" /Root ").put(std::to_string(root.num)).put(" 0 R");
    if (info) text.put(" /Info ").put(std::to_string(info->num)).put(" 0 R");
    text.put(" /ID [<").put(id).put("> <").put(id).put(">] >>\nstartxref\n").put(std::to_string(xrefAt)).put("\n%%EOF\n");
  }
  return Bytes(out.begin(), out.end());
}

namespace {

struct CivilTime {
  int64_t year;
  int month, day, hour, minute, second;
};

// The UTC calendar date and time of `time` (days to a civil date as in the
// proleptic Gregorian calendar, by 400-year eras).
CivilTime civilOf(int64_t time) {
  // Division truncates towards zero, so a time before 1970 leaves a negative rest. For -1 the next
  // line turns day 0 and rest -1 into day -1 and 86399, the last second of 1969.
  int64_t days = time / 86400, rest = time % 86400;
  if (rest < 0) rest += 86400, --days;
  // Years counted from 1 March have their leap day at the end, so month lengths do not depend on
  // it. Day 0 of 1970 becomes 719468: era 4, day 135080 of the era.
  days += 719468;  // from 0000-03-01
  int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  int64_t dayOfEra = days - era * 146097;
  // Takes out the leap days before dividing by 365. For 135080 this is (135080 - 92 + 3 - 0) / 365
  // = 369, and the day of the year is then 306.
  int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Five months from March hold 153 days, which gives the month lengths without a table. Day 306
  // gives month 10 from March and day 1, so January, and the year below gains one: 369 + 1600 + 1
  // = 1970.
  int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
  int day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
  int month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
  int64_t year = yearOfEra + era * 400 + (month <= 2);
  return {year, month, day, static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60)};
}

}  // namespace

// Time 0 gives D:19700101000000Z.
std::string pdfDate(int64_t time) {
  CivilTime t = civilOf(time);
  char text[64];
  std::snprintf(text, sizeof text, "D:%04lld%02d%02d%02d%02d%02dZ", static_cast<long long>(t.year), t.month, t.day,
                t.hour, t.minute, t.second);
  return text;
}

// The milliseconds are a fixed .000, as the time is in whole seconds. Time 0 gives
// 1970-01-01T00:00:00.000Z.
std::string xmpDate(int64_t time) {
  CivilTime t = civilOf(time);
  char text[64];
  std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02d:%02d:%02d.000Z", static_cast<long long>(t.year), t.month,
                t.day, t.hour, t.minute, t.second);
  return text;
}

}  // namespace orvane::pdf
