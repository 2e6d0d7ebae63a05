// The detail of one event. The page is a script that hands a fragment of markup to the agenda's window.
import { demand, page } from '../web/answers.js';
import { html, plainDocument, raw } from '../web/html.js';
import { eventById } from '../world/events.js';
import { calendarOf } from './agenda.js';
import { bridged } from './sessions.js';
import { portal } from './site.js';

const personLink = ({ id, firstName, lastName }, name = `${lastName}\u00a0${firstName}`) =>
  html`<A href="#" onClick="VisUser(${id});return false"> ${name} </A><br>\n`;

const roomLink = ({ id, label }) => html`<a href="#" onclick="VisRes('${id}');"><img src="/images/salle.gif"></a>
<a href="#" onclick="VisRes('${id}');">${label}</a>`;

function fragment({ title, type, start, end, room, teachers, group }) {
  return html`<TABLE class="Det" width=280>
<TR><TD colspan=2 class="Tit"><B>${title}</B> (${type})
<TR><TD>Début : ${start}</TD><TD>Fin : <font color="#333333">${end}</font> </TD></TR>
${room && html`<TR><TD valign=top>Ressources :<TD>${roomLink(room)}`}
${teachers.length > 0 && html`<TR><TD>Formateur(s) :<TD>${teachers.map((teacher) => personLink(teacher, teacher.name))}`}
<TR><TD valign=top>Apprenant(s) :</TD>
<TD><table><tr><td><font size=1>${group.students.map((student) => personLink(student))}</td></tr></table></TD></TR>
</TABLE>`;
}

const scriptText = (markup) => raw(String(markup).replace(/[/'"]/g, '\\$&').replaceAll('\n', '\\n'));

function detailPage({ query }, { user }) {
  calendarOf(query.get('NomCal'), user);
  demand(/^\d{8}$/.test(query.get('DatSrc')), 'DatSrc must be a date');
  const event = eventById(demand(query.get('NumEve'), 'NumEve is missing'));
  const script = event ? html`parent.MajDet('${scriptText(fragment(event))}');` : html`parent.CacDet();`;
  return page(plainDocument('Détail', html`<script language="JavaScript">\n${script}\n</script>`));
}

portal.get('/Eplug/Agenda/Eve-Det.asp', bridged(detailPage));
