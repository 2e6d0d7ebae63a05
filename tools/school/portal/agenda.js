// The classic agenda: one week of a student's, a teacher's or a room's calendar, as a grid of hours by days.
import { demand, demandFields, page } from '../web/answers.js';
import { html, plainDocument } from '../web/html.js';
import { addDays, isDate, mondayOf, today } from '../world/dates.js';
import { weekOfRoom, weekOfStudent, weekOfTeacher } from '../world/events.js';
import { teachers } from '../world/people.js';
import { roomById } from '../world/rooms.js';
import { portalPage } from './layout.js';
import { bridged } from './sessions.js';
import { portal } from './site.js';

const dayNames = ['Lundi', 'Mardi', 'Mercredi', 'Jeudi', 'Vendredi', 'Samedi', 'Dimanche'];
const hours = Array.from({ length: 14 }, (_, index) => String(7 + index).padStart(2, '0'));

/** The calendar `name` as a function from a day to its week's events. Other students' calendars are private. */
export function calendarOf(name, user) {
  const [, kind, id] = demand(/^(USR|RES)(\d+)$/.exec(name), 'NomCal names no calendar');
  if (kind === 'RES') return (date) => (roomById(id) ? weekOfRoom(roomById(id), date) : []);
  if (id === user.id) return (date) => weekOfStudent(user, date);
  const teacher = teachers.find((person) => person.id === id);
  demand(teacher, 'this calendar is private', 403);
  return (date) => weekOfTeacher(teacher, date);
}

function eventCell({ id, date, title, subtitle, type, color }, calendar) {
  return html`<TD bgcolor="${color}" valign=top class=Eve><IMG src="/Eplug/Images/loupe.gif" align=right
  alt="Détail : ${type}" onMouseOver="DetEve('${id}','${calendar}','${date}');return true" onmouseout="CacDet()">
  <font size=1><B> ${title}${subtitle && html` - ${subtitle}`}&nbsp;</B></font></TD>`;
}

function hourCell(events, date, hour, calendar) {
  if (events.length === 1) return eventCell(events[0], calendar);
  if (events.length > 1) {
    return html`<TD><table width="100%"><tr>${events.map((event) => eventCell(event, calendar))}</table></TD>`;
  }
  return html`<TD bgcolor="#EDEDED" width="13%" class=Lib onDblClick="NouEve('${date}','${hour}00')"><img
  src="/images/pixel.gif" height=38 width=1 alt=""></TD>`;
}

function grid(events, monday, calendar) {
  const dates = dayNames.map((_, index) => addDays(monday, index));
  const heading = (date, index) => html`<TD bgcolor="#DDDDDD" align=center><b>${dayNames[index]} ${date.slice(6)}</b>`;
  const starting = (date, hour) => events.filter((event) => event.date === date && event.start.startsWith(hour));
  const row = (hour) => html`<TR><TD bgcolor="#DDDDDD" nowrap><font size=1> ${hour}h00 </font></TD>
${dates.map((date) => hourCell(starting(date, hour), date, hour, calendar))}</TR>
`;
  return html`<TABLE border=0 cellspacing=1 width="100%">
<TR><TD bgcolor="#DDDDDD">&nbsp;${dates.map(heading)}
${hours.map(row)}</TABLE>`;
}

function weekPage({ query, form }, { user }) {
  demandFields(query, { IdApplication: '190', TypeAcces: 'Utilisateur', groupe: '31' });
  demandFields(form, { TypVis: 'Vis-Sem.xsl', DebHor: '07', FinHor: '20', ValGra: '60', NumLng: '1' });
  const calendar = form.get('NomCal') ?? `USR${user.id}`;
  const date = isDate(form.get('NumDat')) ? form.get('NumDat') : today();
  return portalPage('Agenda', grid(calendarOf(calendar, user)(date), mondayOf(date), calendar));
}

// Over a lapsed bridge this page does not complain: it is just very short.
const stub = () => page(plainDocument('Agenda', html`<table><tr><td bgcolor="#DDDDDD">&nbsp;</td></tr></table>`));

portal.post('/Eplug/Agenda/Agenda.asp', bridged(weekPage, { needsToken: true, lapsed: stub }));
