// The writer: numbered objects, then the file with its cross-reference table and trailer.
#include <random>

#include "orvane/pdf/builder.h"

namespace orvane::pdf {

Ref PdfBuilder::reserve() {
  slots_.emplace_back(std::nullopt);
  return Ref{static_cast<uint32_t>(slots_.size() - 1), 0};
}

void PdfBuilder::set(Ref r, Value v) {
  if (r.num == 0 || r.num >= slots_.size()) return;
  slots_[r.num] = std::move(v);
}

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

Value PdfBuilder::deref(const Value& v) const {
  Value cur = v;
  for (int hops = 0; cur.isRef(); ++hops) {
    if (hops >= kMaxHops) return {};
    cur = get(cur);
  }
  return cur;
}

Bytes PdfBuilder::build(Ref root, std::optional<Ref> info, const std::string& givenId) const {
  std::string out = "%PDF-1.7\n\x25\xE2\xE3\xCF\xD3\n";
  std::vector<int64_t> offsets(slots_.size(), -1);
  std::string head;
  for (size_t n = 1; n < slots_.size(); ++n) {
    if (!slots_[n]) continue;
    offsets[n] = static_cast<int64_t>(out.size());
    const Value& v = *slots_[n];
    writeInteger(out, static_cast<long long>(n));
    out += " 0 obj\n";
    if (v.isStream()) {
      const PStream& s = *v.stream();
      Dict d = *s.dict;
      d.set("Length", Value(static_cast<double>(s.length)));
      writeValue(out, Value(std::make_shared<Dict>(std::move(d))));
      out += "\nstream\n";
      auto data = s.data();
      out.append(reinterpret_cast<const char*>(data.data()), data.size());
      out += "\nendstream\nendobj\n";
    } else {
      writeValue(out, v);
      out += "\nendobj\n";
    }
  }
  size_t xrefAt = out.size();
  out += "xref\n0 " + std::to_string(slots_.size()) + "\n0000000000 65535 f \n";
  for (size_t n = 1; n < slots_.size(); ++n) {
    if (offsets[n] < 0) {
      out += "0000000000 65535 f \n";
    } else {
      // Ten zero-padded digits without printf, which is slow in the wasm build.
      char row[] = "0000000000 00000 n \n";
      auto offset = static_cast<uint64_t>(offsets[n]);
      for (int i = 9; i >= 0; --i, offset /= 10) row[i] = static_cast<char>('0' + offset % 10);
      out.append(row, 20);
    }
  }
  std::string id = givenId;
  if (!id.empty() && (id.size() != 32 || id.find_first_not_of("0123456789abcdef") != std::string::npos))
    throw std::invalid_argument("document identifier must be 32 lowercase hex digits");
  if (id.empty()) {
    std::random_device rd;
    static const char* hex = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
      unsigned byte = rd() & 0xFF;
      id += hex[byte >> 4];
      id += hex[byte & 15];
    }
  }
  out += "trailer\n<< /Size " + std::to_string(slots_.size()) + " /Root " + std::to_string(root.num) + " 0 R";
  if (info) out += " /Info " + std::to_string(info->num) + " 0 R";
  out += " /ID [<" + id + "> <" + id + ">] >>\nstartxref\n" + std::to_string(xrefAt) + "\n%%EOF\n";
  return Bytes(out.begin(), out.end());
}

}  // namespace orvane::pdf
