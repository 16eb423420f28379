// deadline-calc: a table of deadlines, each from a start date, a typed
// duration and unit and the start-day convention, computed by the engine's
// deadline arithmetic and shown with its rule sentence and clamping warning.
import { el, root, row, tr } from "/tools/_ui?v=1";
import { adminEngine } from "/tools/_admin?v=1";
import { docPanel, legalValuesNote, liveRoot, numOf, privacyNote, repeater } from "/tools/_adminui?v=1";

export const FR = /* libellés */ {
  "fLabel": "Échéance",
  "fStart": "Date de départ",
  "fAmount": "Durée",
  "fUnit": "Unité",
  "fCounts": "Jour de départ",
  "fCounts_no": "non compté",
  "fCounts_yes": "compté",
  "fUnit_days": "jours calendaires",
  "fUnit_working": "jours ouvrés",
  "fUnit_weeks": "semaines",
  "fUnit_months": "mois",
  "fUnit_years": "ans",
  "fAdd": "Ajouter une échéance"
};

const T = tr("deadline-calc", FR);
export const UNITS = ["days", "working", "weeks", "months", "years"];

export function stateOf(rows) {
  let invitation;
  const state = {
    rows: rows.rows().map((r) => {
      const amount = numOf(r.amount);
      invitation ??= amount.invitation;
      return { label: r.label.value.trim(), start: r.start.value, amount: amount.value, unit: r.unit.value, counts: r.counts.value === "yes" };
    }),
  };
  if (invitation) state.invitation = invitation;
  return state;
}

export function buildForm(host, engine) {
  let panel;
  const rows = repeater({
    cols: [
      { key: "label", label: T("fLabel"), w: 2 },
      { key: "start", label: T("fStart"), type: "date", w: 1.4 },
      { key: "amount", label: T("fAmount"), type: "number" },
      { key: "unit", label: T("fUnit"), type: "select", options: UNITS.map((u) => [u, T("fUnit_" + u)]), value: "days", w: 1.4 },
      { key: "counts", label: T("fCounts"), type: "select", options: [["no", T("fCounts_no")], ["yes", T("fCounts_yes")]], value: "no", w: 1.2 },
    ],
    start: 2,
    addLabel: T("fAdd"),
    onChange: () => panel.refresh(),
  });
  panel = docPanel({ engine, tool: "deadline-calc", state: () => stateOf(rows) });
  const form = el("div", { class: "admin-form" }, [privacyNote(), legalValuesNote(), rows.node]);
  liveRoot(form, () => panel.refresh());
  host.append(form, panel.node);
  panel.refresh();
  return { rows, panel };
}

if (typeof document !== "undefined" && document.getElementById("tool")) {
  const host = root();
  buildForm(host, await adminEngine());
}
