// timesheet: a monthly timesheet, one row per day of the chosen month with
// arrival, departure and break; the engine counts each day (a night shift
// crosses midnight), the totals, the weekend hours, the amount at a typed
// hourly rate and the hours beyond a typed threshold (never called overtime).
import { el, field, replace, root, row, tr } from "/tools/_ui?v=1";
import { adminEngine, todayISO } from "/tools/_admin?v=1";
import { countrySelect, docPanel, liveRoot, numInput, numOf, prefillFromProfile, privacyNote, section, text, val, nameFields } from "/tools/_adminui?v=1";

export const FR = /* libellés */ {
  "fCountry": "Pays",
  "fMonth": "Mois",
  "fPerson": "Salarié ou intervenant",
  "fEmployer": "Employeur ou client",
  "fEmployerAddress": "Adresse de l'employeur ou du client",
  "fRate": "Taux horaire (facultatif)",
  "fThreshold": "Seuil d'heures à signaler (facultatif)",
  "fDays": "Les journées",
  "fArrival": "Arrivée",
  "fDeparture": "Départ",
  "fBreak": "Pause (min)",
  "fNote": "Remarque"
};

const T = tr("timesheet", FR);

/** The days of a month "YYYY-MM": [{ iso, label }], none for another text. */
export function daysOf(month) {
  const match = /^(\d{4})-(\d{2})$/.exec(month);
  if (!match) return [];
  const [year, number] = [Number(match[1]), Number(match[2])];
  if (number < 1 || number > 12) return [];
  const count = new Date(year, number, 0, 12).getDate();
  return Array.from({ length: count }, (_, i) => `${match[1]}-${match[2]}-${String(i + 1).padStart(2, "0")}`);
}

export function stateOf(f, dayRows) {
  let invitation;
  const read = (input) => {
    const reading = numOf(input);
    invitation ??= reading.invitation;
    return reading.value;
  };
  const state = {
    country: f.country.value,
    month: f.month.value,
    person: val(f.person),
    employer: val(f.employer),
    employerAddress: val(f.employerAddress),
    rate: read(f.rate),
    threshold: read(f.threshold),
    days: dayRows.map((r) => ({ arrival: val(r.arrival), departure: val(r.departure), break: read(r.break), note: val(r.note) })),
  };
  if (invitation) state.invitation = invitation;
  return state;
}

export function buildForm(host, engine, { today = todayISO(), loadProfile } = {}) {
  const f = {
    country: countrySelect(),
    month: el("input", { type: "month" }),
    person: text(),
    employer: text(),
    employerAddress: text(),
    rate: numInput(),
    threshold: numInput(),
  };
  nameFields(f);
  f.month.value = today.slice(0, 7);
  let dayRows = [];
  const grid = el("div", { class: "timesheet-days" });
  const timeInput = () => el("input", { type: "time" });
  const layoutDays = () => {
    dayRows = daysOf(f.month.value).map((iso) => {
      const r = { iso, arrival: timeInput(), departure: timeInput(), break: numInput(), note: text() };
      const label = `${iso.slice(8)}/${iso.slice(5, 7)}`;
      r.arrival.setAttribute("aria-label", `${T("fArrival")}, ${label}`);
      r.departure.setAttribute("aria-label", `${T("fDeparture")}, ${label}`);
      r.break.setAttribute("aria-label", `${T("fBreak")}, ${label}`);
      r.note.setAttribute("aria-label", `${T("fNote")}, ${label}`);
      r.node = row([el("span", { class: "note" }, label), r.arrival, r.departure, r.break, r.note], true);
      return r;
    });
    replace(grid, row([T("fArrival"), T("fDeparture"), T("fBreak"), T("fNote")].map((t) => el("span", { class: "note" }, t)), true),
      ...dayRows.map((r) => r.node));
  };
  const panel = docPanel({ engine, tool: "timesheet", state: () => stateOf(f, dayRows) });
  f.month.addEventListener("change", layoutDays);
  const form = el("div", { class: "admin-form" }, [
    privacyNote(),
    row([field(T("fCountry"), f.country), field(T("fMonth"), f.month)]),
    row([field(T("fPerson"), f.person), field(T("fEmployer"), f.employer), field(T("fEmployerAddress"), f.employerAddress)]),
    row([field(T("fRate"), f.rate), field(T("fThreshold"), f.threshold)]),
    section(T("fDays")),
    grid,
  ]);
  layoutDays();
  liveRoot(form, () => panel.refresh());
  host.append(form, panel.node);
  panel.refresh();
  const prefilled = prefillFromProfile({ company: f.employer, address: f.employerAddress }, loadProfile).then((keys) => {
    if (keys.length) panel.refresh();
    return keys;
  });
  return { fields: f, days: () => dayRows, panel, prefilled };
}

if (typeof document !== "undefined" && document.getElementById("tool")) {
  const host = root();
  buildForm(host, await adminEngine());
}
