// Form fields: listing them with their on-states, and filling them in an
// export. A check box or radio button is on in the state its own widget
// names in its appearance dictionary ("Yes", "Ja", "1", "Choice1" …), so
// that state is what is written, never a fixed name.
#include <algorithm>
#include <cmath>
#include <set>

#include "orvane/pdfworkshop/workshop.h"
#include "strings.h"

namespace orvane::pdfworkshop {

using detail::trimmed;

using pdf::Dict;
using pdf::DictP;
using pdf::PStr;
using pdf::Value;

namespace {

std::string valueText(PdfDoc& doc, const Value& v) {
  Value r = doc.resolve(v);
  if (r.isStr()) return r.str().toText();
  if (r.isName()) return r.name();
  if (r.isNum()) {
    std::string s;
    pdf::writeNumber(s, r.num());
    return s;
  }
  if (r.isArray() && !r.array()->empty()) return valueText(doc, r.array()->front());
  return {};
}

// A terminal field (the node carrying the name) and its widgets.
struct Node {
  size_t source;
  std::string name, type;
  uint32_t num;  // 0 for a direct field object
  DictP dict;
  std::vector<std::pair<uint32_t, DictP>> widgets;  // the node itself when it has no widget kids
};

bool hasFieldKids(PdfDoc& doc, const Dict& d) {
  Value kids = doc.resolve(d.get("Kids"));
  if (!kids.isArray()) return false;
  for (const Value& k : *kids.array()) {
    Value kd = doc.resolve(k);
    if (kd.isDict() && kd.dict()->has("T")) return true;
  }
  return false;
}

void walk(PdfDoc& doc, size_t source, const Value& v, const std::string& parent, const std::string& type,
          size_t depth, std::set<uint32_t>& seen, std::vector<Node>& out) {
  if (depth > kMaxFieldDepth) return;
  uint32_t num = v.isRef() ? v.ref().num : 0;
  if (num && !seen.insert(num).second) return;
  Value r = doc.resolve(v);
  if (!r.isDict()) return;
  const Dict& d = *r.dict();
  Value t = doc.resolve(d.get("T"));
  std::string own = t.isStr() ? trimmed(t.str().toText()) : std::string();
  std::string name = own.empty() ? parent : parent.empty() ? own : parent + "." + own;
  Value ft = doc.resolve(d.get("FT"));
  std::string ty = ft.isName() ? ft.name() : type;
  Value kids = doc.resolve(d.get("Kids"));
  if (kids.isArray() && hasFieldKids(doc, d)) {
    for (const Value& k : *kids.array()) walk(doc, source, k, name, ty, depth + 1, seen, out);
    return;
  }
  if (name.empty()) return;
  Node n{source, name, ty, num, r.dict(), {}};
  if (kids.isArray()) {
    for (const Value& k : *kids.array()) {
      Value kd = doc.resolve(k);
      if (kd.isDict()) n.widgets.emplace_back(k.isRef() ? k.ref().num : 0, kd.dict());
    }
  }
  if (n.widgets.empty()) n.widgets.emplace_back(num, r.dict());
  out.push_back(std::move(n));
}

std::vector<Node> terminalFields(PdfDoc& doc, size_t source) {
  std::vector<Node> out;
  DictP cat = doc.catalog();
  if (!cat) return out;
  Value form = doc.resolve(cat->get("AcroForm"));
  if (!form.isDict()) return out;
  Value fields = doc.resolve(form.dict()->get("Fields"));
  if (!fields.isArray()) return out;
  std::set<uint32_t> seen;
  for (const Value& f : *fields.array()) walk(doc, source, f, "", "", 0, seen, out);
  return out;
}

// A widget's on-state: the first name of its normal (or else down)
// appearance dictionary other than Off.
std::string onState(PdfDoc& doc, const Dict& widget) {
  Value ap = doc.resolve(widget.get("AP"));
  if (!ap.isDict()) return {};
  for (const char* which : {"N", "D"}) {
    Value states = doc.resolve(ap.dict()->get(which));
    if (!states.isDict()) continue;
    for (const auto& [k, _] : states.dict()->items)
      if (k != "Off") return k;
  }
  return {};
}

// The field's value; for a check box or radio group, the state it shows:
// the state of its widget that is on, else `V` when it names one of the
// widgets' states, else Off (LibreOffice writes /Yes in `V` of a box whose
// state is "Choice1", and /Off in `V` of a radio group whose "Mail" is on).
std::string fieldValue(PdfDoc& doc, const Node& n) {
  std::string v = valueText(doc, n.dict->get("V"));
  if (n.type != "Btn") return v;
  std::vector<std::string> states;
  for (const auto& [_, w] : n.widgets) {
    std::string on = onState(doc, *w);
    if (!on.empty()) states.push_back(on);
  }
  if (states.empty()) return v;  // a push button
  for (const auto& [_, w] : n.widgets) {
    std::string as = valueText(doc, w->get("AS"));
    if (as != "Off" && std::find(states.begin(), states.end(), as) != states.end()) return as;
  }
  if (std::find(states.begin(), states.end(), v) != states.end()) return v;
  // Meant on, in a state its appearances do not name: shown as its own on-state.
  std::string as = valueText(doc, n.widgets.front().second->get("AS"));
  return (!v.empty() && v != "Off") || (!as.empty() && as != "Off") ? states.front() : "Off";
}

std::vector<std::string> choiceOptions(PdfDoc& doc, const Dict& d) {
  std::vector<std::string> out;
  Value opt = doc.resolve(d.get("Opt"));
  if (!opt.isArray()) return out;
  for (const Value& o : *opt.array()) {
    Value r = doc.resolve(o);
    std::string s;
    if (r.isArray() && r.array()->size() >= 2) {
      s = valueText(doc, r.array()->at(0));
      if (s.empty()) s = valueText(doc, r.array()->at(1));
    } else {
      s = valueText(doc, r);
    }
    if (std::find(out.begin(), out.end(), s) == out.end()) out.push_back(s);
  }
  return out;
}


bool truthy(const json& v) {
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number()) return v.get<double>() != 0;
  if (!v.is_string()) return false;
  std::string s = trimmed(v.get<std::string>());
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const char* yes : {"1", "true", "on", "yes", "oui", "actif", "checked"})
    if (s == yes) return true;
  return false;
}

}  // namespace

std::vector<FormField> listFields(const std::vector<PdfDoc*>& sources) {
  std::vector<FormField> out;
  for (size_t s = 0; s < sources.size(); ++s) {
    PdfDoc& doc = *sources[s];
    for (const Node& n : terminalFields(doc, s)) {
      FormField f;
      f.source = s;
      f.name = n.name;
      f.key = std::to_string(s) + ":" + n.name;
      f.type = n.type == "Tx" || n.type == "Ch" || n.type == "Btn" || n.type == "Sig" ? n.type : "unknown";
      f.value = fieldValue(doc, n);
      f.refNum = n.num;
      if (f.type == "Ch") f.options = choiceOptions(doc, *n.dict);
      if (f.type == "Btn")
        for (const auto& [_, w] : n.widgets) {
          std::string on = onState(doc, *w);
          if (!on.empty() && std::find(f.onStates.begin(), f.onStates.end(), on) == f.onStates.end())
            f.onStates.push_back(on);
        }
      out.push_back(std::move(f));
    }
  }
  return out;
}

json fieldsJson(const std::vector<FormField>& fields) {
  json list = json::array();
  for (const FormField& f : fields) {
    json e = {{"key", f.key}, {"source", f.source}, {"name", f.name}, {"type", f.type}, {"value", f.value},
              {"refNum", f.refNum}};
    if (f.type == "Ch") e["options"] = f.options;
    if (f.type == "Btn") e["onStates"] = f.onStates;
    list.push_back(std::move(e));
  }
  return list;
}

size_t WorkshopBuild::fillForms(const json& values) {
  pdf::PdfBuilder& b = *build_.builder;
  // Each source's form copied first, so that every field already has its
  // copy (the assembly's structure pass reuses these copies).
  for (PdfDoc* doc : plan_.sources) {
    DictP cat = doc->catalog();
    if (!cat || !cat->has("AcroForm")) continue;
    Value copy = b.importer->importValue(*doc, cat->get("AcroForm"), pdf::ImportOptions{});
    if (!formCopy_ && copy.isRef()) formCopy_ = copy.ref();
  }
  if (!values.is_object()) return 0;
  size_t written = 0;
  for (size_t s = 0; s < plan_.sources.size(); ++s) {
    PdfDoc& doc = *plan_.sources[s];
    for (const Node& n : terminalFields(doc, s)) {
      auto it = values.find(std::to_string(s) + ":" + n.name);
      if (it == values.end() || !n.num) continue;
      auto copyRef = b.importer->refPour(doc, n.num);
      if (!copyRef) continue;
      Value copy = b.get(Value(*copyRef));
      if (!copy.isDict()) continue;
      Dict& field = *copy.dict();
      const json& v = *it;
      const std::string before = fieldValue(doc, n);  // only a change is written
      if (n.type == "Tx") {
        std::string t = v.is_string() ? v.get<std::string>() : v.is_number() ? v.dump() : std::string();
        if (t == before) continue;
        field.set("V", Value(PStr::fromText(t)));
        field.set("DV", Value(PStr::fromText(t)));
      } else if (n.type == "Ch") {
        std::vector<std::string> options = choiceOptions(doc, *n.dict);
        std::string chosen;
        auto pick = [&](double d) {
          if (d == std::floor(d) && d >= 0 && d < static_cast<double>(options.size()))
            chosen = options[static_cast<size_t>(d)];
        };
        if (v.is_number()) {
          pick(v.get<double>());
        } else if (v.is_string()) {
          std::string t = v.get<std::string>();
          if (std::find(options.begin(), options.end(), t) != options.end()) chosen = t;
          else {
            try {
              size_t used = 0;
              double d = std::stod(t, &used);
              if (used == t.size()) pick(d);
            } catch (const std::exception&) {
            }
          }
        }
        if (chosen == before) continue;
        field.set("V", Value(PStr::fromText(chosen)));
      } else if (n.type == "Btn") {
        // The state chosen: a widget's own on-state named by the value (a
        // radio group picks one), else the first widget's on-state when the
        // value reads as on, else Off.
        std::vector<std::string> states;
        for (const auto& [_, w] : n.widgets) states.push_back(onState(doc, *w));
        std::string chosen = "Off";
        if (v.is_string() && std::find(states.begin(), states.end(), v.get<std::string>()) != states.end() &&
            v.get<std::string>() != "")
          chosen = v.get<std::string>();
        else if (truthy(v))
          for (const std::string& state : states)
            if (!state.empty()) {
              chosen = state;
              break;
            }
        // Written unless the field says so already (a box LibreOffice left
        // at /Yes with a "Choice1" appearance is written again).
        if (valueText(doc, n.dict->get("V")) == chosen && before == chosen) continue;
        field.set("V", pdf::name(chosen));
        for (size_t w = 0; w < n.widgets.size(); ++w) {
          uint32_t wnum = n.widgets[w].first;
          Value wcopy;
          if (wnum == n.num) {
            wcopy = copy;
          } else if (wnum) {
            if (auto r = b.importer->refPour(doc, wnum)) wcopy = b.get(Value(*r));
          } else {
            // A widget written inline in Kids: reached through the copy's own Kids.
            Value kids = b.deref(field.get("Kids"));
            if (kids.isArray() && w < kids.array()->size()) wcopy = b.deref(kids.array()->at(w));
          }
          if (wcopy.isDict()) wcopy.dict()->set("AS", pdf::name(states[w] == chosen ? chosen : "Off"));
        }
      } else {
        continue;
      }
      ++written;
    }
  }
  if (written && formCopy_) {
    Value form = b.get(Value(*formCopy_));
    if (form.isDict()) form.dict()->set("NeedAppearances", Value(true));
  }
  return written;
}

}  // namespace orvane::pdfworkshop
